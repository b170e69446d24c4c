// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
void DrawLandMarkSymbolOnCanvas(TCanvas*, int32_t, int32_t, TLandMarkElement, TColor, TColor,
                                int32_t, int32_t, int32_t, bool) {
  throw EZYLGeoMapError(u"not implemented yet");
}
}  // namespace zyl
