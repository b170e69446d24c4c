// An outside program on the GUI-free core: one UTM conversion. It also
// reports how the package's libraries were built, as the compile definitions
// the package hands to its users say (ZYL_STATIC for static libraries).
#include <cstdio>

#include "geobasics/zyl_geobasics.h"
#include "platform/rtl/zyl_export.h"

int main() {
  int32_t zone = 0;
  double easting = 0, northing = 0;
  zyl::LatLongToUTM(52.5, 13.4, zyl::gelWGS84, zone, easting, northing);
#ifdef ZYL_STATIC
  const char* kind = "static";
#else
  const char* kind = "shared";
#endif
  std::printf("%d %.3f %.3f %s\n", static_cast<int>(zone), easting, northing, kind);
  return zone == 33 ? 0 : 1;
}
