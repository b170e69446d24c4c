// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_landmarks.h"

namespace zyl {

TLandMarkList::TLandMarkList() : FLandMarks(1000) {
  FLMClassVisible.fill(true);
  FDefaultLM.SymbolProps.Kind = lmCross;
  FDefaultLM.SymbolProps.Size = 7;
  FDefaultLM.SymbolProps.FGColor = 0xFF0000;
  FDefaultLM.SymbolProps.BGColor = 0xFFFFFF;
  FDefaultLM.SymbolProps.Length = 10;
  FDefaultLM.Caption.Size = 8;
  FDefaultLM.Caption.FontName = u"MS Sans Serif";
  FDefaultLM.Caption.BGColor = 0xFFFFFF;
  FDefaultLM.Caption.Transparent = true;
  FDefaultLM.Caption.dy = 8;
  FDefaultLM.Caption.HAlignment = taCenter;
  FDefaultLM.Caption.VAlignment = vaTop;
}
void TLandMarkList::Assign(const TLandMarkList&) { throw EZYLGeoMapError(u"not implemented yet"); }
TLandMark TLandMarkList::LandMarkData(int32_t) const {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::SetLandMarkData(int32_t, const TLandMark&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
bool TLandMarkList::LMClassVisible(int32_t Class) const noexcept {
  return Class >= 0 && Class <= 255 && FLMClassVisible[static_cast<size_t>(Class)];
}
void TLandMarkList::SetLMClassVisible(int32_t, bool) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::SetLMRandomDisplayThreshold(int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::SetHighLightLandMark(int32_t) { throw EZYLGeoMapError(u"not implemented yet"); }
void TLandMarkList::SetHighLightProperties(TColor, TColor, bool) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::AddLandMark(double, double, double) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::AddLandMark(double, double, double, const TLMIdentifier&, TDateTime) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::AddLandMark(double, double, double, const String&, int32_t, TColor) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::AddLandMark(double, double, double, const TLMIdentifier&, TDateTime,
                                const String&, int32_t, TColor) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::AddLandMark(double, double, double, TLandMarkElement, int32_t,
                                const TLMIdentifier&, TDateTime, int32_t, TColor, TColor, int32_t,
                                bool, int32_t, int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::AddLandMark(const TLandMark&) { throw EZYLGeoMapError(u"not implemented yet"); }
int32_t TLandMarkList::FindLandMark(double, double, int32_t) const {
  throw EZYLGeoMapError(u"not implemented yet");
}
int32_t TLandMarkList::RemoveLandMark(double, double, int32_t, double) {
  throw EZYLGeoMapError(u"not implemented yet");
}
int32_t TLandMarkList::RemoveLandMark(const TRectDouble&, int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
int32_t TLandMarkList::RemoveLandMark(double, double, int32_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
int32_t TLandMarkList::RemoveLandMark(int32_t) { throw EZYLGeoMapError(u"not implemented yet"); }
void TLandMarkList::RemoveLastLandMark() { throw EZYLGeoMapError(u"not implemented yet"); }
int32_t TLandMarkList::RemoveAllLandMarks(uint8_t) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::RemoveAllLandMarks() { throw EZYLGeoMapError(u"not implemented yet"); }
void TLandMarkList::Error(const String& Text) const {
  throw EZYLGeoMapError(u"Component \"" + FName + u"\": " + Text);
}
void TLandMarkList::Repaint() const {
  if (FOnRepaint) FOnRepaint();
}
bool TLandMarkList::Allowed(TLandMarkAction, const TLandMark&) const {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TLandMarkList::Append(const TLandMark&) { throw EZYLGeoMapError(u"not implemented yet"); }
void TLandMarkList::ShrinkIfEmpty() { throw EZYLGeoMapError(u"not implemented yet"); }

}  // namespace zyl
