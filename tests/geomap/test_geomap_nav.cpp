// TGeoMap navigation: conversions between control and map-image pixels, the
// view setters, fitting, centring, confining the view, and the zoom history.
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/geomap/geomap_view_test_util.h"

namespace zyl::test {
namespace {

// Exposes the history recording the mouse handlers use.
class TRecordingMap : public TGeoMap {
 public:
  using TGeoMap::TGeoMap;
  using TGeoMap::ZoomStateOnStack;
};

void ShowMap(TGeoMap& Map, int32_t Width, int32_t Height) {
  auto bmp = MakeTwoToneBitmap(Width, Height);
  Map.SetMapBitmap(bmp.get());
}

// ControlToMapImage gives TopLeft + control / Magnification per axis, rounded half to even. For
// example, with magnification 2, TopLeft (100, 50) and control (10, 11), 10 / 2 = 5 and 11 / 2 =
// 5.5 round to 6, so the result is (105, 56).
TEST(GeoMapNav, ControlToMapImageRoundsHalfToEven) {
  struct Case {
    double mag;
    TPoint topLeft, control, image;
  };
  const Case cases[] = {
      {2, {100, 50}, {10, 11}, {105, 56}},  // 5.5 -> 6
      {0.5, {0, 0}, {5, 7}, {10, 14}},
      {2, {0, 0}, {5, 3}, {2, 2}},  // 2.5 -> 2, 1.5 -> 2
      {2, {0, 0}, {-5, -3}, {-2, -2}},
      {1, {-30, 40}, {0, 0}, {-30, 40}},
      // Far beyond the 32-bit range: limited, never wrapped.
      {1e-300, {INT32_MAX, INT32_MIN}, {1000, -1000}, {INT32_MAX, INT32_MIN}},
  };
  for (const Case& c : cases) {
    TGeoMap map(nullptr);
    map.SetMagnification(c.mag);
    map.SetTopLeft(c.topLeft);
    EXPECT_EQ(map.ControlToMapImage(c.control), c.image)
        << c.mag << " (" << c.control.X << ", " << c.control.Y << ")";
  }
}

// MapImageToControl is the inverse: (image - TopLeft) × Magnification, rounded half to even. With
// magnification 2 and TopLeft (100, 50), image (105, 56) gives (5 × 2, 6 × 2) = (10, 12). Results
// past the 32-bit range stop at INT32_MAX or INT32_MIN.
TEST(GeoMapNav, MapImageToControlRoundsHalfToEven) {
  struct Case {
    double mag;
    TPoint topLeft, image, control;
  };
  const Case cases[] = {
      {2, {100, 50}, {105, 56}, {10, 12}},
      {1.5, {1, 1}, {2, 4}, {2, 4}},      // 1.5 -> 2, 4.5 -> 4
      {0.5, {10, 10}, {5, 15}, {-2, 2}},  // -2.5 -> -2, 2.5 -> 2
      {1e300, {0, 0}, {1, -1}, {INT32_MAX, INT32_MIN}},
  };
  for (const Case& c : cases) {
    TGeoMap map(nullptr);
    map.SetMagnification(c.mag);
    map.SetTopLeft(c.topLeft);
    EXPECT_EQ(map.MapImageToControl(c.image), c.control)
        << c.mag << " (" << c.image.X << ", " << c.image.Y << ")";
  }
}

// Only finite, positive magnifications are accepted. Each rejected value leaves the old one in
// place and triggers no repaint. A plain setter call also adds no entry to the zoom history.
TEST(GeoMapNav, MagnificationKeepsTopLeftAndIgnoresNonPositiveValues) {
  TGeoMap map(nullptr);
  ShowMap(map, 40, 30);
  map.SetTopLeft(TPoint{7, 9});
  auto repaints = CountRepaints(map);
  map.SetMagnification(1.5);
  EXPECT_EQ(map.Magnification(), 1.5);
  EXPECT_EQ(map.TopLeft(), (TPoint{7, 9}));
  EXPECT_EQ(*repaints, 1);
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0, -1.0, -0.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
    map.SetMagnification(v);
    EXPECT_EQ(map.Magnification(), 1.5) << v;
  }
  EXPECT_EQ(*repaints, 1);
  // A history slot whose MagF is 0 is read here as empty.
  EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);  // no history entry
}

// TopLeft may lie far outside the 40 by 30 map. The setter stores it unchanged, repaints once, and
// neither fires OnZoomPan nor records history.
TEST(GeoMapNav, TopLeftIsStoredUnclampedWithoutEventOrHistory) {
  TGeoMap map(nullptr);
  ShowMap(map, 40, 30);
  auto repaints = CountRepaints(map);
  int zoomPans = 0;
  map.SetOnZoomPan([&zoomPans](TObject*) { ++zoomPans; });
  map.SetTopLeft(TPoint{-20, 5000});
  EXPECT_EQ(map.TopLeft(), (TPoint{-20, 5000}));
  EXPECT_EQ(*repaints, 1);
  EXPECT_EQ(zoomPans, 0);
  EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);
}

TEST(GeoMapNav, ZoomFitPageFitsTheWholeMap) {
  struct Case {
    int32_t width, height;
    double mag;
  };
  // ZoomFitPage takes the smaller of window / map width and window / map height, with the window
  // 500 by 400. For 2000 by 1000 that is min(0.25, 0.4) = 0.25, for 100 by 400 min(5, 1) = 1, and
  // for 250 by 100 min(2, 4) = 2. TopLeft returns to (0, 0).
  const Case cases[] = {{2000, 1000, 0.25}, {100, 400, 1.0}, {250, 100, 2.0}};
  for (const Case& c : cases) {
    TGeoMap map(nullptr);  // 500 by 400
    ShowMap(map, c.width, c.height);
    map.SetTopLeft(TPoint{30, 30});
    map.ZoomFitPage();
    EXPECT_EQ(map.Magnification(), c.mag) << c.width << " x " << c.height;
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);
  }
}

// With no map image, fitting has no size to work from, so magnification and TopLeft stay as they
// were.
TEST(GeoMapNav, ZoomFitPageWithoutMapDoesNothing) {
  TGeoMap map(nullptr);
  map.SetMagnification(3);
  map.SetTopLeft(TPoint{30, 40});
  map.ZoomFitPage();
  EXPECT_EQ(map.Magnification(), 3.0);
  EXPECT_EQ(map.TopLeft(), (TPoint{30, 40}));
}

TEST(GeoMapNav, PanMapToFillWindowKeepsTheViewInsideTheMap) {
  struct Case {
    int32_t width, height;
    double mag;
    TPoint topLeft, expected;
  };
  // Each axis of TopLeft is limited to 0 .. map size - window / Magnification. At magnification 3
  // that is 1000 - 500 / 3 = 833.33 and 800 - 400 / 3 = 666.67, which round to (833, 667). A map
  // smaller than the window snaps to (0, 0). None of these cases repaints.
  const Case cases[] = {
      {1000, 800, 1, {700, -20}, {500, 0}},
      {300, 200, 1, {700, -20}, {0, 0}},  // smaller than the window: top-left
      {1000, 800, 2, {900, 700}, {750, 600}},
      {1000, 800, 3, {900, 700}, {833, 667}},  // Round(833.33), Round(666.67)
      {1000, 800, 1, {-5, 17}, {0, 17}},
  };
  for (const Case& c : cases) {
    TGeoMap map(nullptr);
    ShowMap(map, c.width, c.height);
    map.SetMagnification(c.mag);
    map.SetTopLeft(c.topLeft);
    auto repaints = CountRepaints(map);
    map.PanMapToFillWindow();
    EXPECT_EQ(map.TopLeft(), c.expected) << c.width << " mag " << c.mag;
    EXPECT_EQ(*repaints, 0);
  }
}

TEST(GeoMapNav, BringMapPixelToCenterAlwaysStaysInsideTheMap) {
  struct Case {
    double mag;
    TPoint pixel, topLeft;
  };
  // TopLeft becomes pixel - window / (2 × Magnification), then is limited to the map. At
  // magnification 1, pixel (600, 300) gives (600 - 250, 300 - 200) = (350, 100). At magnification
  // 2 it gives (600 - 125, 300 - 100) = (475, 200).
  const Case cases[] = {
      {1, {600, 300}, {350, 100}}, {2, {600, 300}, {475, 200}},         {1, {990, 790}, {500, 400}},
      {1, {10, 10}, {0, 0}},       {1, {INT32_MIN, INT32_MIN}, {0, 0}},  // limited, never wrapped
  };
  for (const Case& c : cases) {
    TGeoMap map(nullptr);
    ShowMap(map, 1000, 800);
    map.SetConfinePanToMapImage(false);  // confined whatever this says
    map.SetMagnification(c.mag);
    auto repaints = CountRepaints(map);
    map.BringMapPixelToCenter(c.pixel);
    EXPECT_EQ(map.TopLeft(), c.topLeft) << c.pixel.X << ", " << c.pixel.Y << " mag " << c.mag;
    EXPECT_EQ(*repaints, 1);
  }
}

// The calibration first turns latitude and longitude into a map pixel, and the view is then
// centred and limited as for a pixel. An uncalibrated map keeps its view and does not repaint.
TEST(GeoMapNav, BringLocationToCenterUsesTheCalibration) {
  struct Case {
    double lat, lon;
    TPoint topLeft;
  };
  // 1000 by 800 pixels for longitude 0..10 and latitude 48..40: 0.01° a pixel.
  const Case cases[] = {
      {44.0, 5.0, {250, 200}},  // pixel (500, 400)
      {47.9, 9.9, {500, 0}},    // pixel (990, 10): limited right, top
      {40.5, 0.5, {0, 400}},    // pixel (50, 750): limited left, bottom
  };
  for (const Case& c : cases) {
    TGeoMap map(nullptr);
    ShowMap(map, 1000, 800);
    map.SetCalibModel(cmEquiRect);
    map.AddCalibPoint(48.0, 0.0, 0, 0);
    map.AddCalibPoint(48.0, 10.0, 1000, 0);
    map.AddCalibPoint(40.0, 0.0, 0, 800);
    auto repaints = CountRepaints(map);
    map.BringLocationToCenter(c.lat, c.lon);
    EXPECT_EQ(map.TopLeft(), c.topLeft) << c.lat << ", " << c.lon;
    EXPECT_EQ(*repaints, 1);
  }
  TGeoMap uncalibrated(nullptr);
  ShowMap(uncalibrated, 1000, 800);
  uncalibrated.SetTopLeft(TPoint{12, 34});
  auto repaints = CountRepaints(uncalibrated);
  uncalibrated.BringLocationToCenter(44.0, 5.0);
  EXPECT_EQ(uncalibrated.TopLeft(), (TPoint{12, 34}));
  EXPECT_EQ(*repaints, 0);
}

// Records view number i (TopLeft (i, 2i), Magnification i).
void RecordView(TRecordingMap& Map, int32_t i) {
  Map.SetTopLeft(TPoint{i, 2 * i});
  Map.SetMagnification(i);
  // Pushes the current TopLeft and Magnification onto the zoom history as the newest entry.
  Map.ZoomStateOnStack();
}

void ExpectView(const TGeoMap& Map, int32_t i) {
  EXPECT_EQ(Map.TopLeft(), (TPoint{i, 2 * i}));
  EXPECT_EQ(Map.Magnification(), double(i));
}

// ClearZoomHistory keeps the current view as the only entry, so views 1 to 4 sit at offsets -3 to
// 0. ZoomHistory(k) restores entry k without removing any entry. Offsets that are positive, below
// -3 or far out of range change nothing and trigger no repaint. Stepping through history never
// fires OnZoomPan.
TEST(GeoMapNav, ZoomHistoryStepsBackWithinItsRange) {
  TRecordingMap map(nullptr);
  ShowMap(map, 40, 30);
  map.SetTopLeft(TPoint{1, 2});
  map.SetMagnification(1);
  map.ClearZoomHistory();  // view 1
  for (int32_t i = 2; i <= 4; ++i) RecordView(map, i);
  map.SetTopLeft(TPoint{99, 99});
  auto repaints = CountRepaints(map);
  int zoomPans = 0;
  map.SetOnZoomPan([&zoomPans](TObject*) { ++zoomPans; });

  map.ZoomHistory(0);
  ExpectView(map, 4);
  map.ZoomHistory(-3);
  ExpectView(map, 1);
  map.ZoomHistory(-1);  // the history is kept: -1 is still view 3
  ExpectView(map, 3);
  EXPECT_EQ(*repaints, 3);
  for (int32_t ignored : {-4, 1, -16, INT32_MIN, INT32_MAX}) {
    map.ZoomHistory(ignored);
    ExpectView(map, 3);
  }
  EXPECT_EQ(*repaints, 3);
  EXPECT_EQ(zoomPans, 0);
  EXPECT_EQ(map.ZoomStack(0).MagF, 4.0);
  EXPECT_EQ(map.ZoomStack(-4).MagF, 0.0);
  EXPECT_EQ(map.ZoomStack(1).MagF, 0.0);
  EXPECT_EQ(map.ZoomStack(-16).MagF, 0.0);
}

// The history holds 16 entries in a ring. After views 1 to 17, offsets 0 to -15 hold views 17 down
// to 2, and view 1 has been overwritten.
TEST(GeoMapNav, ZoomHistoryRingWrapsAfterSixteenViews) {
  TRecordingMap map(nullptr);
  map.SetTopLeft(TPoint{1, 2});
  map.SetMagnification(1);
  map.ClearZoomHistory();  // view 1
  for (int32_t i = 2; i <= 17; ++i) RecordView(map, i);
  for (int32_t k = 0; k >= -15; --k) {
    const TgmZoomStackEntry e = map.ZoomStack(k);
    EXPECT_EQ(e.MagF, double(17 + k)) << k;
    EXPECT_EQ(e.Left, 17 + k);
    EXPECT_EQ(e.Top, 2 * (17 + k));
  }
  map.ZoomHistory(-15);
  ExpectView(map, 2);  // view 1 is gone
}

// While the state includes csLoading, clearing empties every slot and recording adds nothing. Once
// the state is reset to 0, recording resumes from an empty history.
TEST(GeoMapNav, ClearZoomHistoryRecordsNothingWhileLoading) {
  TRecordingMap map(nullptr);
  RecordView(map, 5);
  map.SetComponentState(csLoading);
  map.ClearZoomHistory();
  RecordView(map, 6);
  for (int32_t k = 0; k >= -15; --k) EXPECT_EQ(map.ZoomStack(k).MagF, 0.0) << k;
  map.SetComponentState(0);
  RecordView(map, 7);
  EXPECT_EQ(map.ZoomStack(0).MagF, 7.0);
  EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);
}

}  // namespace
}  // namespace zyl::test
