// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_landmarks.h"

namespace zyl {
bool TLandMarkList::LoadLandMarks(const String&, const String&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
bool TLandMarkList::ReadLandMarksFromOpenXMLFile(TTextFile&, const String&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::SaveLandmarks(const String&, const String&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::WriteLandMarksToOpenXMLFile(TTextFile&, bool, const String&) const {
  throw EZYLGeoMapError(u"not implemented yet");
}
}  // namespace zyl
