// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
void TGeoMap::CopyToClipboard() { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::CopyEntireMapToClipboard() { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::CopyToBMP(TBitmap*, TPoint, double, int32_t, int32_t, int32_t, int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TGeoMap::PrintIt(double) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::CopyToOpenPrinter(int32_t&, int32_t&, double) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TGeoMap::CopyToOpenPrinter(const TRect&, int32_t, int32_t, int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TGeoMap::CopyToOpenPrinter(TPoint, int32_t, int32_t, int32_t, int32_t, int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TGeoMap::CalcExtentsOfPrint(const TRect&, int32_t, int32_t&, int32_t&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
}  // namespace zyl
