// TGeoMap: construction, the simple properties and the ties to the
// calibration engine. Images, rendering, navigation, mouse, synthetic maps
// and export live in their own zyl_geomap*.cpp files.
#include "geomap/zyl_geomap.h"

namespace zyl {

TGeoMap::TGeoMap(TComponent* AOwner)
    : TCustomControl(AOwner),
      FAuxBmp(std::make_unique<TBitmap>()),
      FImgCache(std::make_unique<TBitmap>()),
      GrafBmp(std::make_unique<TBitmap>()) {
  SetBounds(Left(), Top(), 500, 400);
  FAuxBmp->SetPixelFormat(pf15bit);
  FImgCache->SetPixelFormat(pf15bit);
  FCalib.SetName(Name());
  FCalib.SetMapImageProvider([this] {
    return TGeoCalibration::TMapImageInfo{FMapImgWidth, FMapImgHeight, FMapImgName};
  });
  FCalib.SetOnRepaint([this] { Paint(); });
  FCalib.SetOnMapImageRequest([this](const String& FileName) { SetMapImgFile(FileName); });
  ClearZoomHistory();
}

TGeoMap::~TGeoMap() = default;

void TGeoMap::SetName(const String& Value) {
  TCustomControl::SetName(Value);
  FCalib.SetName(Value);
}

void TGeoMap::Error(const String& Text) const {
  throw EZYLGeoMapError(u"Component \"" + Name() + u"\": " + Text);
}

void TGeoMap::SetAntiAlias(bool Value) {
  FAntiAlias = Value;
  Paint();
}

void TGeoMap::SetCacheMagLimit(double Value) {
  constexpr double kMaxLimit = 2.0 / 3.0;
  if (!(Value >= 0)) Value = 0;  // NaN too
  if (Value > kMaxLimit) Value = kMaxLimit;
  FCacheMagLimit = Value;
  if (FMagnify < kMaxLimit) Paint();
}

void TGeoMap::SetColorBackGnd(TColor Value) {
  FColorBakGnd = Value;
  Paint();
}

void TGeoMap::SetColorGraticule(TColor Value) {
  FColorGratLine = Value;
  Paint();
}

void TGeoMap::SetColorCalibPoints(TColor Value) {
  FColorGratPoints = Value;
  Paint();
}

void TGeoMap::SetColorFrame(TColor Value) {
  FFrameColor = Value;
  Paint();
}

void TGeoMap::SetConfinePanToMapImage(bool Value) {
  FConfinePan = Value;
  if (Value) PanMapToFillWindow();
}

void TGeoMap::SetEmptyMsg(const String& Value) {
  FEmptyMsg = Value;
  Paint();
}

void TGeoMap::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Paint();
}

void TGeoMap::SetGratLineDist(double Value) {
  if (!(Value >= 0)) Value = 0;  // NaN too
  if (Value > 60) Value = 60;
  FGratLineDist = Value;
  Paint();
}

void TGeoMap::SetUTMGridDist(int32_t Value) {
  FUTMGridDist = Value < 0 ? 0 : (Value > 10000000 ? 10000000 : Value);
  Paint();
}

void TGeoMap::SetShowGraticule(TShowGrat Value) {
  if (Value == FShowGrat) return;
  FShowGrat = Value;
  Paint();
}

void TGeoMap::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) Paint();
}

void TGeoMap::SetShowScaleBar(bool Value) {
  FShowScaleBar = Value;
  Paint();
}

double TGeoMap::LastClickLatitude() const {
  bool valid = false;
  const double v = FCalib.CalcLatitude(FLastMClickPosX, FLastMClickPosY, valid);
  return valid ? v : 0;
}

double TGeoMap::LastClickLongitude() const {
  bool valid = false;
  const double v = FCalib.CalcLongitude(FLastMClickPosX, FLastMClickPosY, valid);
  return valid ? v : 0;
}

}  // namespace zyl
