// An outside program on the whole library: the ellipsoid catalogue and the runtime.
#include <cstdio>

#include "geobasics/zyl_geobasics.h"
#include "platform/rtl/zyl_rtl.h"

int main() {
  std::printf("%s\n", zyl::StringToUtf8(zyl::GeoEllipsoidName[zyl::gelWGS84]).c_str());
  return 0;
}
