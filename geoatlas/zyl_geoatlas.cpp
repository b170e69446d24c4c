// TGeoAtlas: the map table, map selection and zoom switching, the command
// panel and the outlines of the other maps. Drawing and loading of a single
// map are the view's (TGeoMap); this file only decides which map it shows.
#include "geoatlas/zyl_geoatlas.h"

#include <algorithm>

#include "geomap/zyl_caldata.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

namespace {

bool SameNameIgnoringAsciiCase(const String& A, const String& B) noexcept {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(),
                    [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); });
}

// The glyph pair of a speed button from a bitmap resource of the library.
void LoadGlyphs(TSpeedButton& Button, const String& Resource) {
  TBitmap glyphs;
  glyphs.LoadFromResourceName(Resource);
  Button.SetGlyph(&glyphs);
  Button.SetNumGlyphs(2);
}

}  // namespace

TGeoAtlas::TGeoAtlas(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(100, 50, 480, 320);

  FCPanel = new TPanel(this);
  FCPanel->SetParent(this);
  FCPanel->SetHeight(33);
  FCPanel->SetAlign(alTop);

  const auto buttonClick = [this](TObject* Sender) { ButtonClicked(Sender); };
  FSBPoint = new TSpeedButton(this);
  FSBPoint->SetParent(FCPanel);
  FSBPoint->SetBounds(3, 3, 26, 26);
  FSBPoint->SetFlat(true);
  FSBPoint->SetGroupIndex(999);
  LoadGlyphs(*FSBPoint, u"POINTR");
  FSBPoint->SetDown(true);
  FSBPoint->SetOnClick(buttonClick);

  FSBZoom = new TSpeedButton(this);
  FSBZoom->SetParent(FCPanel);
  FSBZoom->SetBounds(FSBPoint->Left() + FSBPoint->Width() + 3, 3, 26, 26);
  FSBZoom->SetFlat(true);
  FSBZoom->SetGroupIndex(999);
  LoadGlyphs(*FSBZoom, u"ZOOMIN");
  FSBZoom->SetDown(false);
  FSBZoom->SetOnClick(buttonClick);

  FCboxMaps = new TComboBox(this);
  FCboxMaps->SetParent(FCPanel);
  FCboxMaps->SetBounds(FSBZoom->Left() + FSBZoom->Width() + 10, 5, 300, FCboxMaps->Height());
  FCboxMaps->SetOnChange([this](TObject*) { SelectorChanged(); });

  FGeoMap = new TGeoMap(this);
  FGeoMap->SetParent(this);
  FGeoMap->SetAlign(alClient);
  FGeoMap->SetOnMouseDown([this](TObject*, TMouseButton Button, TShiftState Shift, int32_t X,
                                 int32_t Y) { ViewMouseDown(Button, Shift, X, Y); });
  FGeoMap->SetOnMouseUp([this](TObject*, TMouseButton Button, TShiftState Shift, int32_t X,
                               int32_t Y) { MouseUp(Button, Shift, X, Y); });
  FGeoMap->SetOnMouseMove(
      [this](TObject*, TShiftState Shift, int32_t X, int32_t Y) { MouseMove(Shift, X, Y); });
  FGeoMap->SetOnClick([this](TObject*) { Click(); });
  FGeoMap->SetOnDblClick([this](TObject*) { DblClick(); });
  FGeoMap->SetOnDataRendered([this](TObject*, TCanvas* Canvas) { DrawOutlines(Canvas); });
  FGeoMap->SetOnMapImageRequest(
      [this](TObject*, String& FileName) { RedirectImageRequest(FileName); });

  Screen->SetCursors(crGeoZoom, LoadCursorResource(u"CURGEOZOOM"));
  Screen->SetCursors(crGeoHand, LoadCursorResource(u"CURGEOHAND"));
}

TGeoAtlas::~TGeoAtlas() {
  // The parts go while the atlas is still whole, the view (whose handlers
  // reach the atlas) first.
  delete FGeoMap;
  delete FCboxMaps;
  delete FSBZoom;
  delete FSBPoint;
  delete FCPanel;
}

void TGeoAtlas::CreateWnd() { FGeoMap->SetEmptyMsg(u"TGeoAtlas: Empty"); }

bool TGeoAtlas::CmdPanelVisible() const noexcept { return FCPanel->Visible(); }

void TGeoAtlas::SetCmdPanelVisible(bool Value) { FCPanel->SetVisible(Value); }

void TGeoAtlas::SetMapOutlineColor(TColor Value) {
  FMapOLColor = Value;
  FGeoMap->Repaint();
}

void TGeoAtlas::SetMapOutlineVisible(bool Value) {
  FMapOLVisible = Value;
  FGeoMap->Repaint();
}

TMapDefinition TGeoAtlas::GetMapDef(int32_t ix) const {
  if (ix < 1 || ix > MaxRegMaps) return TMapDefinition{};
  return FRegMaps[ix];
}

int32_t TGeoAtlas::IndexOfMap(const String& FName) const {
  for (int32_t i = 1; i <= FNumRegMaps; ++i)
    if (SameNameIgnoringAsciiCase(FRegMaps[i].MapFName, FName)) return i;
  return 0;
}

void TGeoAtlas::RefillSelector() {
  TComboItems* items = FCboxMaps->Items();
  items->Clear();
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    const TMapDefinition& m = FRegMaps[i];
    items->Add(m.Caption.empty() ? m.MapFName : m.Caption);
  }
  FCboxMaps->SetItemIndex(-1);
}

bool TGeoAtlas::RegisterMap(const String& MapFName) {
  TCalibData set;
  TCalibModel model = cmUndefined;
  if (!ParseCalibData(MapFName, u"", set, model)) return false;
  int32_t ix = IndexOfMap(MapFName);
  if (ix == 0) {
    // A full table takes no new map: nothing may be stored beyond it.
    if (FNumRegMaps >= MaxRegMaps) return false;
    ix = ++FNumRegMaps;
  }
  FRegMaps[ix] = TMapDefinition{MapFName, set.Caption, set.Resolution, set.Corners};
  RefillSelector();
  return true;
}

void TGeoAtlas::UnregisterMap(int32_t index) {
  if (index < 1 || index > FNumRegMaps) return;
  const bool wasSelected = FCboxMaps->ItemIndex() == index - 1;
  for (int32_t i = index; i < FNumRegMaps; ++i) FRegMaps[i] = FRegMaps[i + 1];
  --FNumRegMaps;
  RefillSelector();
  if (wasSelected)
    SelectMap(index);
  else
    FGeoMap->Repaint();
}

bool TGeoAtlas::LoadMap(int32_t Index, bool SelectEntry) {
  FCurrentMapIdx = Index;
  // The loader paints before it refits and the selection follows it: one
  // repaint at the end shows the refitted map with the right outlines.
  const bool held = FGeoMap->SuppressPaint();
  FGeoMap->SetSuppressPaint(true);
  bool loaded = false;
  try {
    // The loader reports false for sets of the point-based models although
    // it read them: what counts here is that the set was read.
    FGeoMap->LoadCalDataFromXML(FRegMaps[Index].MapFName, u"");
    loaded = FGeoMap->LastReadFoundSet();
    if (loaded && SelectEntry) FCboxMaps->SetItemIndex(Index - 1);
  } catch (...) {
    FGeoMap->SetSuppressPaint(held);
    throw;
  }
  FGeoMap->SetSuppressPaint(held);
  return loaded;
}

bool TGeoAtlas::SelectMap(int32_t Index) {
  if (Index < 1 || Index > FNumRegMaps) return false;
  return LoadMap(Index, true);
}

bool TGeoAtlas::ZoomIn(double CurrentLat, double CurrentLong, double CurrentResolution) {
  if (!(CurrentResolution > 0)) return false;
  int32_t candidate = 0;
  double best = 0;
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    const TMapDefinition& m = FRegMaps[i];
    if (PositionInMap(CurrentLat, CurrentLong, m.Corners) &&
        (CurrentResolution - m.Resolution) / CurrentResolution > FMinResDiff / 100 &&
        m.Resolution > best) {
      candidate = i;
      best = m.Resolution;
    }
  }
  if (candidate == 0 || !SelectMap(candidate)) return false;
  // Kept at a fitted overview's magnification, the detailed map would show
  // as a small picture in the view's corner, and the position could not be
  // centred: the magnification rises to the map's own scale or to where the
  // map fills the view.
  TGeoMap& view = *FGeoMap;
  double mag = std::max(1.0, view.Magnification());
  if (view.MapImgWidth() > 0 && view.MapImgHeight() > 0) {
    mag = std::max({mag, static_cast<double>(view.Width()) / view.MapImgWidth(),
                    static_cast<double>(view.Height()) / view.MapImgHeight()});
  }
  const bool suppressed = view.SuppressPaint();
  view.SetSuppressPaint(true);  // one repaint for both changes
  try {
    view.SetMagnification(mag);
    view.BringLocationToCenter(CurrentLat, CurrentLong);
  } catch (...) {
    view.SetSuppressPaint(suppressed);
    throw;
  }
  view.SetSuppressPaint(suppressed);
  return true;
}

bool TGeoAtlas::ZoomOut(double CurrentLat, double CurrentLong, double CurrentResolution) {
  int32_t candidate = 0;
  double best = 1e10;
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    const TMapDefinition& m = FRegMaps[i];
    if (PositionInMap(CurrentLat, CurrentLong, m.Corners) && m.Resolution > CurrentResolution &&
        m.Resolution < best) {
      candidate = i;
      best = m.Resolution;
    }
  }
  if (candidate == 0 || !SelectMap(candidate)) return false;
  FGeoMap->BringLocationToCenter(CurrentLat, CurrentLong);
  return true;
}

void TGeoAtlas::ButtonClicked(TObject* Sender) {
  if (FSBZoom->Down()) {
    SetCursor(crGeoZoom);
    FGeoMap->SetAllowPan(false);
  } else {
    SetCursor(crHandPoint);
    FGeoMap->SetAllowPan(true);
  }
  Click();
  if (Sender == FSBZoom) {
    if (FOnZoomButClick) FOnZoomButClick(this);
  } else if (FOnPoiButClick) {
    FOnPoiButClick(this);
  }
}

void TGeoAtlas::SelectorChanged() {
  const int32_t position = FCboxMaps->ItemIndex();
  if (position >= 0 && position < FNumRegMaps) LoadMap(position + 1, false);
  if (FOnCBxMapsChg) FOnCBxMapsChg(this);
}

void TGeoAtlas::ViewMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  MouseDown(Button, Shift, X, Y);
  if (!FSBZoom->Down()) return;
  // A press where the view cannot convert has no position: its latitude and
  // longitude would read 0, 0 and could pick a map there.
  bool validLat = false, validLong = false;
  const TPoint p{FGeoMap->LastClickPosX(), FGeoMap->LastClickPosY()};
  FGeoMap->CalcLatitude(p, validLat);
  FGeoMap->CalcLongitude(p, validLong);
  if (!validLat || !validLong) return;
  const double lat = FGeoMap->LastClickLatitude(), lon = FGeoMap->LastClickLongitude();
  const double resolution = FGeoMap->CalibData().Resolution;
  if (Button == mbLeft)
    ZoomIn(lat, lon, resolution);
  else
    ZoomOut(lat, lon, resolution);
}

void TGeoAtlas::DrawOutlines(TCanvas* Canvas) {
  if (!FMapOLVisible || Canvas == nullptr) return;
  Canvas->Pen()->SetColor(FMapOLColor);
  const int32_t shown = FCboxMaps->ItemIndex() + 1;
  // From the top-right corner round to it again; a corner that cannot be
  // converted is left out, and the first convertible one starts the path.
  static constexpr TCorners kPath[] = {gcoTopRight, gcoTopLeft, gcoBottomLeft, gcoBottomRight,
                                       gcoTopRight};
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    if (i == shown) continue;
    bool started = false;
    for (const TCorners c : kPath) {
      const TCoords& corner = FRegMaps[i].Corners[c];
      TPoint pixel;
      if (!FGeoMap->CalcPixelCoords(corner.Latit, corner.Longit, pixel.X, pixel.Y)) continue;
      const TPoint at = FGeoMap->MapImageToControl(pixel);
      if (started) {
        Canvas->LineTo(at.X, at.Y);
      } else {
        Canvas->MoveTo(at.X, at.Y);
        started = true;
      }
    }
  }
}

void TGeoAtlas::RedirectImageRequest(String& FileName) const {
  if (FileName.empty() || FCurrentMapIdx < 1 || FCurrentMapIdx > FNumRegMaps) return;
  FileName = ExtractFilePath(FRegMaps[FCurrentMapIdx].MapFName) + ExtractFileName(FileName);
}

}  // namespace zyl
