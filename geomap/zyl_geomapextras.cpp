// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
bool TGeoMap::DoMouseWheel(TShiftState S, int32_t D, TPoint P) {
  return TCustomControl::DoMouseWheel(S, D, P);
}
void TGeoMap::KeyDown(TKey& K, TShiftState S) { TCustomControl::KeyDown(K, S); }
void TGeoMap::DrawScaleBar(TCanvas*) {}
}  // namespace zyl
