// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
void TGeoMap::Paint() {}
void TGeoMap::ConstructInternalMapImg() { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::DrawLandmarkLayer(TCanvas*) { throw EZYLGeoMapError(u"not implemented yet"); }
}  // namespace zyl
