// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
void TGeoMap::MouseDown(TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(B, S, X, Y);
}
void TGeoMap::MouseMove(TShiftState S, int32_t X, int32_t Y) { TCustomControl::MouseMove(S, X, Y); }
void TGeoMap::MouseUp(TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(B, S, X, Y);
}
bool TGeoMap::MouseBox(int32_t&, int32_t&, int32_t&, int32_t&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
}  // namespace zyl
