// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
void TGeoMap::CreateEmptyMapInMemory(double, double, double, double, double, double, int32_t,
                                     int32_t, bool, TOnDrawMapDataEvent) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TGeoMap::CreateAndLoadEmptyMap(const String&, double, double, double, double, double, double,
                                    int32_t, int32_t, TOnDrawMapDataEvent) {
  throw EZYLGeoMapError(u"not implemented yet");
}
}  // namespace zyl
