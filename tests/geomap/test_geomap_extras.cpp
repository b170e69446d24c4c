// The opt-in navigation aids: wheel zoom about the cursor, keyboard panning
// and zooming, and the scale bar.
#include <cmath>
#include <cstdint>

#include "geomap_view_test_util.h"

namespace zyl {
namespace {

using test::HeadlessApp;
using test::MakeTwoToneBitmap;
using test::TextDrawnAt;

// Both tones of the map are this grey, so any pixel of the aux bitmap outside the scale bar and
// its label reads back as exactly this colour.
constexpr TColor kMapGrey = 0x808080;

// A 500 by 400 control showing a 1000 by 800 grey map at TopLeft (200, 200),
// counting OnZoomPan.
class GeoMapExtras : public ::testing::Test {
 protected:
  // The history is cleared last, so the setup's own view changes leave no entries; afterwards
  // ZoomStack(0) is the view set here and older slots read back with MagF 0.
  void SetUp() override {
    HeadlessApp();
    auto bmp = MakeTwoToneBitmap(1000, 800, kMapGrey, kMapGrey);
    map.SetMapBitmap(bmp.get());
    map.SetTopLeft(TPoint{200, 200});
    // Capturing this is fine because map is a member and cannot outlive the fixture; every
    // OnZoomPan the view raises bumps zoomPans.
    map.SetOnZoomPan([this](TObject*) { ++zoomPans; });
    map.ClearZoomHistory();
  }
  // The newest zoom history entry is the current view.
  void ExpectViewRecorded() {
    // Index 0 is the newest entry, and negative indexes step back through the history, as
    // ZoomStack(-1) and ZoomStack(-5) do below.
    const TgmZoomStackEntry e = map.ZoomStack(0);
    EXPECT_EQ(e.Left, map.TopLeft().X);
    EXPECT_EQ(e.Top, map.TopLeft().Y);
    EXPECT_EQ(e.MagF, map.Magnification());
  }
  TGeoMap map{nullptr};
  int32_t zoomPans = 0;
};

// With all three aids off, wheel and keys still reach the user handlers, yet the view, the history
// and the keys themselves are left as they were.
TEST_F(GeoMapExtras, AidsAreOffByDefault) {
  int32_t wheelEvents = 0, keyEvents = 0;
  map.SetOnMouseWheel([&](TObject*, TShiftState, int32_t, TPoint, bool&) { ++wheelEvents; });
  map.SetOnKeyDown([&](TObject*, TKey&, TShiftState) { ++keyEvents; });
  EXPECT_FALSE(map.WheelZoom());
  EXPECT_FALSE(map.KeyboardNavigation());
  EXPECT_FALSE(map.ShowScaleBar());
  // False because neither a handler nor wheel zoom took the wheel.
  EXPECT_FALSE(map.DoMouseWheel(0, 120, TPoint{100, 100}));
  for (TKey k : {vkLeft, vkPageUp, vkHome}) {
    TKey key = k;
    map.KeyDown(key, 0);
    EXPECT_EQ(key, k);
  }
  EXPECT_EQ(wheelEvents, 1);
  EXPECT_EQ(keyEvents, 3);
  EXPECT_EQ(map.Magnification(), 1.0);
  EXPECT_EQ(map.TopLeft(), (TPoint{200, 200}));
  EXPECT_EQ(zoomPans, 0);
  EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);  // only the entry of ClearZoomHistory
}

// Each 120 of delta multiplies the magnification by 1.25, so 240 gives 1.25² = 1.5625, -360 gives
// 0.8³ = 0.512 and 60 gives √1.25. TopLeft then shifts so the cursor's map pixel stays put: for
// the first case x0 = 330, and at 1.25 TopLeft.X is about 330 - 130 / 1.25 = 226.
TEST_F(GeoMapExtras, WheelZoomKeepsTheMapPixelUnderTheCursor) {
  struct TCase {
    int32_t Delta;
    TPoint Cursor;
    double Magnification;
  };
  const TCase cases[] = {
      {120, {130, 70}, 1.25},
      {-120, {130, 70}, 0.8},
      {240, {0, 0}, 1.5625},
      {-360, {499, 399}, 0.512},
      {60, {250, 200}, std::sqrt(1.25)},
  };
  map.SetWheelZoom(true);
  int32_t wheelEvents = 0;
  map.SetOnMouseWheel([&](TObject*, TShiftState, int32_t, TPoint, bool&) { ++wheelEvents; });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Delta);
    map.SetMagnification(1);
    map.SetTopLeft(TPoint{200, 200});
    const int32_t before = zoomPans;
    // The exact map position under the cursor, before and after.
    const double x0 = 200 + c.Cursor.X / 1.0, y0 = 200 + c.Cursor.Y / 1.0;
    EXPECT_TRUE(map.DoMouseWheel(0, c.Delta, c.Cursor));
    EXPECT_DOUBLE_EQ(map.Magnification(), c.Magnification);
    // TopLeft is whole pixels, so the kept position can be off by up to half a map pixel.
    EXPECT_NEAR(map.TopLeft().X + c.Cursor.X / map.Magnification(), x0, 0.5);
    EXPECT_NEAR(map.TopLeft().Y + c.Cursor.Y / map.Magnification(), y0, 0.5);
    EXPECT_EQ(zoomPans, before + 1);
    ExpectViewRecorded();
  }
  // The user wheel handler still runs once per event even though it does not set Handled and wheel
  // zoom acts.
  EXPECT_EQ(wheelEvents, static_cast<int32_t>(std::size(cases)));
  // Five entries back is the one ClearZoomHistory left (Left 200, magnification 1). This also
  // shows that the SetMagnification and SetTopLeft resets in the loop added no entries.
  EXPECT_EQ(map.ZoomStack(-5).Left, 200);  // each zoom made one entry
  EXPECT_EQ(map.ZoomStack(-5).MagF, 1.0);
}

// A handler that sets Handled stops the zoom, yet DoMouseWheel still reports the wheel as taken.
TEST_F(GeoMapExtras, WheelHandlerThatTakesTheWheelWins) {
  map.SetWheelZoom(true);
  map.SetOnMouseWheel(
      [](TObject*, TShiftState, int32_t, TPoint, bool& Handled) { Handled = true; });
  EXPECT_TRUE(map.DoMouseWheel(0, 120, TPoint{10, 10}));
  EXPECT_EQ(map.Magnification(), 1.0);
  EXPECT_EQ(zoomPans, 0);
}

// At the upper limit of 1024 a wheel-up is taken but changes nothing and raises no OnZoomPan; only
// the zoom out to 1024 / 1.25 counts.
TEST_F(GeoMapExtras, WheelZoomStopsAtItsLimitsAndNeedsAMap) {
  map.SetWheelZoom(true);
  map.SetMagnification(1024);
  EXPECT_TRUE(map.DoMouseWheel(0, 120, TPoint{10, 10}));
  EXPECT_EQ(map.Magnification(), 1024.0);
  EXPECT_EQ(zoomPans, 0);
  EXPECT_TRUE(map.DoMouseWheel(0, -120, TPoint{10, 10}));
  EXPECT_EQ(map.Magnification(), 1024 / 1.25);
  // A magnification set beyond the limit in code is not pulled back by a
  // zoom towards it.
  map.SetMagnification(5000);
  EXPECT_TRUE(map.DoMouseWheel(0, 120, TPoint{10, 10}));
  EXPECT_EQ(map.Magnification(), 5000.0);
  map.SetMagnification(1.0 / 1024);
  EXPECT_TRUE(map.DoMouseWheel(0, -120, TPoint{10, 10}));
  EXPECT_EQ(map.Magnification(), 1.0 / 1024);
  EXPECT_EQ(zoomPans, 1);

  TGeoMap empty(nullptr);
  empty.SetWheelZoom(true);
  // Without a map image the wheel is not taken at all, so it is left for others.
  EXPECT_FALSE(empty.DoMouseWheel(0, 120, TPoint{10, 10}));
  EXPECT_EQ(empty.Magnification(), 1.0);
}

// Arrows pan by a tenth of the view. PageUp and vkAdd zoom by 1.25 about the view centre (450,
// 400): 400 by 320 map pixels remain, giving TopLeft (250, 240). PageDown gives 625 by 500, so 450
// - 312.5 rounds to 138. Home fits the whole 1000 by 800 map at 0.5.
TEST_F(GeoMapExtras, KeysPanAndZoom) {
  // View 500 by 400 map pixels at magnification 1: a tenth is 50 by 40.
  struct TCase {
    TKey Key;
    TPoint TopLeft;
    double Magnification;
  };
  const TCase cases[] = {
      {vkLeft, {150, 200}, 1},       {vkRight, {250, 200}, 1},      {vkUp, {200, 160}, 1},
      {vkDown, {200, 240}, 1},       {vkPageUp, {250, 240}, 1.25},  {vkAdd, {250, 240}, 1.25},
      {vkPageDown, {138, 150}, 0.8}, {vkSubtract, {138, 150}, 0.8}, {vkHome, {0, 0}, 0.5},
  };
  map.SetKeyboardNavigation(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    map.SetMagnification(1);
    map.SetTopLeft(TPoint{200, 200});
    const int32_t before = zoomPans;
    TKey key = c.Key;
    // Shift does not stop navigation, unlike Ctrl and Alt further on.
    map.KeyDown(key, ssShift);
    // A key used for navigation is set to 0 so nothing else acts on it.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(map.TopLeft(), c.TopLeft);
    EXPECT_EQ(map.Magnification(), c.Magnification);
    EXPECT_EQ(zoomPans, before + 1);
    ExpectViewRecorded();
  }
}

// With panning confined to the image, Left at the edge is used but moves nothing, raises no
// OnZoomPan and adds no history entry.
TEST_F(GeoMapExtras, KeysRespectConfinementHandlersAndShortcuts) {
  map.SetKeyboardNavigation(true);
  map.SetTopLeft(TPoint{0, 0});
  TKey key = vkLeft;
  map.KeyDown(key, 0);  // at the edge: used, but nothing moves
  EXPECT_EQ(key, 0);
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(zoomPans, 0);
  EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);

  // Unconfined, the same key pans a tenth (50 pixels) beyond the map's left edge.
  map.SetConfinePanToMapImage(false);
  key = vkLeft;
  map.KeyDown(key, 0);
  EXPECT_EQ(map.TopLeft(), (TPoint{-50, 0}));
  EXPECT_EQ(zoomPans, 1);

  // Ctrl and Alt combinations are left for shortcuts: the key comes back unchanged.
  for (TShiftState s : {TShiftState(ssCtrl), TShiftState(ssAlt)}) {
    key = vkRight;
    map.KeyDown(key, s);
    EXPECT_EQ(key, vkRight);
  }
  // A user handler that clears the key takes it first, so the view does not pan right.
  map.SetOnKeyDown([](TObject*, TKey& Key, TShiftState) { Key = 0; });
  key = vkRight;
  map.KeyDown(key, 0);
  key = vkDelete;  // not a navigation key
  map.SetOnKeyDown(nullptr);
  map.KeyDown(key, 0);
  EXPECT_EQ(key, vkDelete);
  EXPECT_EQ(map.TopLeft(), (TPoint{-50, 0}));
  EXPECT_EQ(zoomPans, 1);
}

// The bar lies on rows 384..389 from column 10, split into four segments
// (black, white, black, white) inside a black outline; the label sits on it.
TEST_F(GeoMapExtras, ScaleBarShowsARoundLength) {
  // Pixels is the bar length in screen pixels and Label its text.
  struct TCase {
    double Resolution, Magnification;
    int32_t Pixels;
    const char16_t* Label;
  };
  // Resolution over magnification gives metres per screen pixel, and the bar takes the largest
  // round length within a quarter of 500 pixels. At 2 that limit is 625 m, giving 500 m; at 0.5 it
  // is 2500 m, giving 2 km; at 3 it is 375 m, giving 200 m, which is 66.7 rounded to 67 pixels.
  const TCase cases[] = {
      {10, 1, 100, u"1 km"},  // a quarter of 500 pixels is 1250 m
      {10, 2, 100, u"500 m"},    {10, 0.5, 100, u"2 km"}, {3, 1, 67, u"200 m"},  // 375 m at most
      {0.004, 1, 125, u"0.5 m"},
  };
  TCalibData cd = map.CalibData();
  map.SetTopLeft(TPoint{0, 0});
  map.SetShowScaleBar(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Resolution / c.Magnification);
    cd.Resolution = c.Resolution;
    map.SetCalibData(cd);
    map.SetMagnification(c.Magnification);
    // The const_cast only gives access to the canvas for reading pixels.
    TCanvas* aux = const_cast<TBitmap*>(map.AuxBmp())->Canvas();
    const int32_t right = 10 + c.Pixels;
    // Samples at 1/8, 3/8, 5/8 and 7/8 of the length hit the middle of each of the four segments.
    EXPECT_EQ(aux->Pixels(10, 387), clBlack);
    EXPECT_EQ(aux->Pixels(10 + c.Pixels / 8, 387), clBlack);
    EXPECT_EQ(aux->Pixels(10 + 3 * c.Pixels / 8, 387), clWhite);
    EXPECT_EQ(aux->Pixels(10 + 5 * c.Pixels / 8, 387), clBlack);
    EXPECT_EQ(aux->Pixels(10 + 7 * c.Pixels / 8, 387), clWhite);
    EXPECT_EQ(aux->Pixels(10 + 7 * c.Pixels / 8, 384), clBlack);  // outline
    EXPECT_EQ(aux->Pixels(right, 387), clBlack);
    // The bar ends exactly at column 10 + Pixels, and the map shows beside and below it.
    EXPECT_EQ(aux->Pixels(right + 1, 387), kMapGrey);
    EXPECT_EQ(aux->Pixels(right - 1, 390), kMapGrey);
    TBitmap measure;
    // Measuring on a fresh bitmap's canvas gives the label height; the label's top then lies th +
    // 2 rows above the bar's top row 384.
    const int32_t th = measure.Canvas()->TextHeight(c.Label);
    EXPECT_TRUE(TextDrawnAt(aux, 10, 384 - 2 - th, c.Label));
  }
}

// The bar needs both the switch and a nonzero resolution; sampling every 5 columns from 10 to 110
// covers where a 100-pixel bar would lie.
TEST_F(GeoMapExtras, ScaleBarNeedsTheSwitchAndAResolution) {
  TCalibData cd = map.CalibData();
  cd.Resolution = 10;
  map.SetCalibData(cd);
  map.SetShowScaleBar(false);
  TCanvas* aux = const_cast<TBitmap*>(map.AuxBmp())->Canvas();
  for (int32_t x = 10; x <= 110; x += 5) EXPECT_EQ(aux->Pixels(x, 387), kMapGrey);
  cd.Resolution = 0;
  map.SetCalibData(cd);
  map.SetShowScaleBar(true);
  for (int32_t x = 10; x <= 110; x += 5) EXPECT_EQ(aux->Pixels(x, 387), kMapGrey);
}

}  // namespace
}  // namespace zyl
