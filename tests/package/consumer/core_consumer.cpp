// An outside program on the GUI-free core: one UTM conversion.
#include <cstdio>

#include "geobasics/zyl_geobasics.h"

int main() {
  int32_t zone = 0;
  double easting = 0, northing = 0;
  zyl::LatLongToUTM(52.5, 13.4, zyl::gelWGS84, zone, easting, northing);
  std::printf("%d %.3f %.3f\n", static_cast<int>(zone), easting, northing);
  return zone == 33 ? 0 : 1;
}
