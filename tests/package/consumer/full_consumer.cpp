// An outside program on the whole library: the ellipsoid catalogue, the
// runtime and a map view control (no window needed).
#include <cstdio>

#include "geobasics/zyl_geobasics.h"
#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_rtl.h"

int main() {
  zyl::TGeoMap map(nullptr);
  std::printf("%s; %s\n", zyl::StringToUtf8(zyl::GeoEllipsoidName[zyl::gelWGS84]).c_str(),
              zyl::StringToUtf8(map.EmptyMsg()).c_str());
  return map.Width() == 500 ? 0 : 1;
}
