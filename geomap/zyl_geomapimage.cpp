// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {
void TGeoMap::SetMapImgFile(const String&) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::SetMapBitmap(TBitmap*) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::SaveMap(const String&, const String&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
bool TGeoMap::RenameMapImg(const String&) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::ResizeMap(double) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::ResizeMap(int32_t) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::ImageReplaced() { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::PixelLimitError(int32_t, int32_t) const {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TGeoMap::Assign(TPersistent*) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::AssignTo(TPersistent*) { throw EZYLGeoMapError(u"not implemented yet"); }
void TGeoMap::Clear() { throw EZYLGeoMapError(u"not implemented yet"); }
}  // namespace zyl
