// TGeoMap: construction, copying (Assign), Clear, the simple properties and
// the ties to the calibration engine. Images, rendering, navigation, mouse,
// synthetic maps and export live in their own zyl_geomap*.cpp files.
#include "geomap/zyl_geomap.h"

#include <algorithm>
#include <new>
#include <typeinfo>

namespace zyl {

TGeoMap::TGeoMap(TComponent* AOwner)
    : TCustomControl(AOwner),
      FImgCache(std::make_unique<TBitmap>()),
      GrafBmp(std::make_unique<TBitmap>()) {
  SetBounds(Left(), Top(), 500, 400);
  Surface()->SetPixelFormat(pf15bit);
  FImgCache->SetPixelFormat(pf15bit);
  FCalib.SetName(Name());
  FCalib.SetMapImageProvider([this] {
    return TGeoCalibration::TMapImageInfo{FMapImgWidth, FMapImgHeight, FMapImgName};
  });
  FCalib.SetOnRepaint([this] { Paint(); });
  FCalib.SetOnMapImageRequest([this](const String& FileName) { SetMapImgFile(FileName); });
  FLandMarkList.SetName(Name());
  FLandMarkList.SetSender(this);
  FLandMarkList.SetOnRepaint([this] { Paint(); });
  ClearZoomHistory();
}

TGeoMap::~TGeoMap() = default;

void TGeoMap::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TGeoMap*>(Source);
  if (src == nullptr) {
    TCustomControl::Assign(Source);
    return;
  }
  if (src == this) return;
  try {
    // The copies that allocate come first, into temporaries, so that running
    // out of memory there leaves this view as it was.
    auto cache = std::make_unique<TBitmap>();
    cache->Assign(src->FImgCache.get());
    String emptyMsg = src->FEmptyMsg;
    String mapImgName = src->FMapImgName;
    // The map image keeps its identity: MapBitmap() pointers stay valid.
    GrafBmp->Assign(src->GrafBmp.get());
    FCalib.Assign(src->FCalib);
    // The landmarks, their default, class visibilities, display threshold and
    // highlight; the list keeps this view's name, sender and handlers.
    FLandMarkList.Assign(src->FLandMarkList);

    // The composition bitmap is the surface, which keeps this control's
    // size: the source's picture is copied where the two overlap.
    Canvas()->SetCopyMode(cmSrcCopy);
    Canvas()->CopyRect(
        Rect(0, 0, std::min(Width(), src->Width()), std::min(Height(), src->Height())),
        src->Canvas(),
        Rect(0, 0, std::min(Width(), src->Width()), std::min(Height(), src->Height())));
    FImgCache = std::move(cache);
    FCacheMag = src->FCacheMag;
    FCacheAA = src->FCacheAA;
    FCacheMagLimit = src->FCacheMagLimit;
    FColorBakGnd = src->FColorBakGnd;
    FFrameStyle = src->FFrameStyle;
    FFrameColor = src->FFrameColor;
    FColorGratLine = src->FColorGratLine;
    FColorGratPoints = src->FColorGratPoints;
    FColBlackLine = src->FColBlackLine;
    FColGrayLine = src->FColGrayLine;
    FColWhiteLine = src->FColWhiteLine;
    FEmptyMsg = std::move(emptyMsg);
    FLButtonWasDown = src->FLButtonWasDown;
    FMapImgName = std::move(mapImgName);
    FMapImgWidth = src->FMapImgWidth;
    FMapImgHeight = src->FMapImgHeight;
    FMagnify = src->FMagnify;
    FZoomState = src->FZoomState;
    FMouseBoxState = src->FMouseBoxState;
    FMouseBoxX1 = src->FMouseBoxX1;
    FMouseBoxX2 = src->FMouseBoxX2;
    FMouseBoxY1 = src->FMouseBoxY1;
    FMouseBoxY2 = src->FMouseBoxY2;
    FWindOldCornerX = src->FWindOldCornerX;
    FWindOldCornerY = src->FWindOldCornerY;
    FWindAnchorX = src->FWindAnchorX;
    FWindAnchorY = src->FWindAnchorY;
    FShowGrat = src->FShowGrat;
    FTopLeft = src->FTopLeft;
    FSuppressPaint = src->FSuppressPaint;
    FConfinePan = src->FConfinePan;
    FMouseAction = src->FMouseAction;
    FRubberBandOn = src->FRubberBandOn;
    FSelectRectOn = src->FSelectRectOn;
    FRubberBAnchorX = src->FRubberBAnchorX;
    FRubberBAnchorY = src->FRubberBAnchorY;
    FRubberBandOldX = src->FRubberBandOldX;
    FRubberBandOldY = src->FRubberBandOldY;
    FAntiAlias = src->FAntiAlias;
    FGratLineDist = src->FGratLineDist;
    FUTMGridDist = src->FUTMGridDist;
    FTopLeftXAnchor = src->FTopLeftXAnchor;
    FTopLeftYAnchor = src->FTopLeftYAnchor;
    FZoomStack = src->FZoomStack;
    FZStackPoi = src->FZStackPoi;
    MouseAnchorX = src->MouseAnchorX;
    MouseAnchorY = src->MouseAnchorY;
    FLastMClickPosX = src->FLastMClickPosX;
    FLastMClickPosY = src->FLastMClickPosY;
    FLastMMousePosX = src->FLastMMousePosX;
    FLastMMousePosY = src->FLastMMousePosY;
    FMaxMapImagePixels = src->FMaxMapImagePixels;
    FWheelZoom = src->FWheelZoom;
    FKeyboardNavigation = src->FKeyboardNavigation;
    FShowScaleBar = src->FShowScaleBar;
  } catch (const std::bad_alloc&) {
    Error(u"insufficient memory");
  }
}

void TGeoMap::AssignTo(TPersistent* Dest) {
  // This control must be an instance of Dest's class: a subclass's Assign
  // may rely on state a plain view lacks. C++ can tell that for Dest's class
  // being TGeoMap itself or this control's own class.
  auto* dest = dynamic_cast<TGeoMap*>(Dest);
  if (dest != nullptr && (typeid(*dest) == typeid(TGeoMap) || typeid(*dest) == typeid(*this))) {
    dest->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

void TGeoMap::Clear() {
  TCalibData record = FCalib.CalibData();
  record.MapFName.clear();
  record.Caption.clear();
  FCalib.SetCalibData(record);
  FMapImgName.clear();
  FMapImgWidth = 0;
  FMapImgHeight = 0;
  // The model first: clearing the calibration keeps it and repaints, so that
  // repaint is the last one and shows the finished state.
  FCalib.SetCalibModel(cmUndefined);
  FCalib.ClearCalibData();
}

void TGeoMap::SetName(const String& Value) {
  TCustomControl::SetName(Value);
  FCalib.SetName(Value);
  FLandMarkList.SetName(Value);
}

String TGeoMap::ComponentMessage(const String& Text) const {
  return ComponentPrefix(Name()) + Text;
}

void TGeoMap::Error(const String& Text) const { throw EZYLGeoMapError(ComponentMessage(Text)); }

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
