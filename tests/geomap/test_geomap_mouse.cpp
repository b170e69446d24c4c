// Mouse interaction of the map view, driven through its handlers: panning,
// zoom rectangle, drag zoom, rubber band, select rectangle, the zoom history
// at releases, exclusive-or feedback that leaves the surface as it was, and
// the modal mouse box with posted input.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/geomap/calib_test_util.h"
#include "tests/geomap/geomap_view_test_util.h"

namespace zyl {
namespace {

using test::HeadlessApp;

// One step of scripted input: 'd'own, 'm'ove or 'u'p; moves carry Shift as
// given, presses and releases add their button's flag.
struct Ev {
  // 'd', 'm' or 'u'. Play and Post treat any other value as a release.
  char Kind;
  TMouseButton Button;
  int32_t X, Y;
  TShiftState Shift = 0;
};
// A press defaults to the left button. Play and Post add the button's own flag to the given Shift.
Ev Down(int32_t x, int32_t y, TMouseButton b = mbLeft, TShiftState s = 0) {
  return Ev{'d', b, x, y, s};
}
// A move defaults to ssLeft, meaning the left button is held. Pass 0 for a move with no button
// down.
Ev Move(int32_t x, int32_t y, TShiftState s = ssLeft) { return Ev{'m', mbLeft, x, y, s}; }
Ev Up(int32_t x, int32_t y, TMouseButton b = mbLeft) { return Ev{'u', b, x, y, 0}; }

// Any button other than left or right maps to ssMiddle.
TShiftState FlagOf(TMouseButton b) {
  return b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
}

// Formats a point as "x,y", as it appears in the logged event lines.
std::string Str(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// A 500 by 400 map view whose repaints are held back (so feedback figures on
// its surface stay visible to the test), with every mouse event logged.
struct TMouseView {
  TGeoMap map{nullptr};
  int zoomPans = 0;
  std::vector<std::string> log;  // rubber-band and select-rectangle events
  std::vector<TPoint> moves;     // coordinates OnMouseMove received

  TMouseView() {
    // With painting held back, exclusive-or figures drawn during a drag stay on the surface until
    // the test reads it.
    map.SetSuppressPaint(true);
    map.SetOnZoomPan([this](TObject*) { ++zoomPans; });
    map.SetOnBeginRubberBand([this](TObject*, TPoint& p) { log.push_back("begin " + Str(p)); });
    map.SetOnContinueRubberBand(
        [this](TObject*, TPoint& p) { log.push_back("continue " + Str(p)); });
    map.SetOnEndRubberBand([this](TObject*, TPoint& p) { log.push_back("end " + Str(p)); });
    map.SetOnSelectRect([this](TObject*, int32_t kind, double a, double b, double c, double d) {
      log.push_back("select " + std::to_string(kind) + " " + std::to_string(a) + " " +
                    std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
    });
    map.SetOnMouseMove([this](TObject*, TShiftState, int32_t x, int32_t y) {
      moves.push_back(TPoint{x, y});
    });
  }

  // Magnification is set first, then TopLeft.
  void View(double mag, TPoint topLeft) {
    map.SetMagnification(mag);
    map.SetTopLeft(topLeft);
  }

  void Play(std::initializer_list<Ev> evs) {
    for (const Ev& e : evs) Play(e);
  }
  void Play(const std::vector<Ev>& evs) {
    for (const Ev& e : evs) Play(e);
  }
  // Calls the map's mouse handlers directly and synchronously, bypassing the event queue.
  void Play(const Ev& e) {
    switch (e.Kind) {
      case 'd':
        map.MouseDown(e.Button, e.Shift | FlagOf(e.Button), e.X, e.Y);
        break;
      case 'm':
        map.MouseMove(e.Shift, e.X, e.Y);
        break;
      default:
        map.MouseUp(e.Button, e.Shift, e.X, e.Y);
        break;
    }
  }

  // Queues the events with the application instead of calling handlers. They arrive only when an
  // event loop runs, such as MouseBox's own loop or ProcessMessages.
  void Post(const std::vector<Ev>& evs) {
    for (const Ev& e : evs) {
      const auto kind = e.Kind == 'd'   ? TApplication::pmkDown
                        : e.Kind == 'm' ? TApplication::pmkMove
                                        : TApplication::pmkUp;
      // This uses the same rule as Play: presses gain their button's flag, other kinds pass Shift
      // unchanged.
      const TShiftState s = e.Kind == 'd' ? TShiftState(e.Shift | FlagOf(e.Button)) : e.Shift;
      Application->PostMouseEvent(&map, kind, e.Button, s, e.X, e.Y);
    }
  }

  // Fills the surface with a picture where every pixel differs from its
  // neighbours, so a misplaced or missing exclusive-or pixel shows.
  void FillSurface() {
    TBitmap noise;
    noise.SetPixelFormat(pf24bit);
    noise.SetSize(map.Width(), map.Height());
    test::FillNoise(noise, 7);
    // The noise picture is drawn over the whole control, so any pixel the feedback touches
    // changes.
    map.Canvas()->Draw(0, 0, &noise);
  }
  std::vector<TColor> Surface() { return test::PixelsOf(*map.Surface()); }
};

// Pixels of After that differ from Before, each checked to be the
// exclusive-or with white and to lie on the outline of Box (right and bottom
// exclusive); returns how many differ.
int CheckFigure(const std::vector<TColor>& Before, const std::vector<TColor>& After, int32_t Width,
                const TRect& Box) {
  int changed = 0;
  for (size_t i = 0; i < Before.size(); ++i) {
    if (Before[i] == After[i]) continue;
    ++changed;
    // Pixel index i is taken as row-major with rows of Width pixels.
    const int32_t x = static_cast<int32_t>(i) % Width, y = static_cast<int32_t>(i) / Width;
    // XOR with 0xFFFFFF inverts all three colour channels, which is how a pixel drawn by
    // exclusive-or with white appears.
    EXPECT_EQ(After[i], Before[i] ^ 0xFFFFFFu) << x << "," << y;
    const bool inBox = x >= Box.Left && x < Box.Right && y >= Box.Top && y < Box.Bottom;
    const bool onOutline =
        x == Box.Left || x == Box.Right - 1 || y == Box.Top || y == Box.Bottom - 1;
    EXPECT_TRUE(inBox && onOutline) << "stray pixel " << x << "," << y;
  }
  return changed;
}

// ---- panning -------------------------------------------------------------

struct PanCase {
  const char* Name;
  TMouseActMode Mode;
  bool Confine;
  TPoint SecondMove;
  TPoint TopLeft;
  // This counts OnZoomPan calls over the whole drag.
  int ZoomPans;
};

TEST(GeoMapMouseTest, PanDragMovesTopLeftByTheMouseOffset) {
  // Magnification 2, TopLeft (100, 100); the first move with the left button
  // held anchors the drag at (200, 200), two more moves follow.
  const PanCase cases[] = {
      {"both axes", maPan, false, {150, 260}, {125, 70}, 2},
      {"horizontal only", maPanHoriz, false, {150, 260}, {125, 100}, 2},
      {"vertical only", maPanVert, false, {150, 260}, {100, 70}, 2},
      {"no mode", maNone, false, {150, 260}, {100, 100}, 0},
      {"reserved ordinal", maReserved4, false, {150, 260}, {100, 100}, 0},
      {"move outside the control", maPan, false, {150, 401}, {100, 100}, 0},
      // Without a map, confining puts the view at the image's top-left.
      {"confined to the map", maPan, true, {150, 260}, {0, 0}, 2},
      // Halves round to even: (200 - 197) / 2 = 1.5 -> 2, (200 - 195) / 2 = 2.5 -> 2.
      {"half pixels to even", maPan, false, {197, 195}, {102, 102}, 2},
  };
  // At magnification 2, a mouse offset of (-50, +60) moves TopLeft by (+25, -30): from (100, 100)
  // to (125, 70). The repeated move lands on the same view, yet the count shows two OnZoomPan
  // calls. A move to y = 401 is past the 400-pixel height and pans nothing.
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseView v;
    v.View(2, TPoint{100, 100});
    v.map.SetConfinePanToMapImage(c.Confine);
    v.map.SetMouseAction(c.Mode);
    // This move at the press point sets the drag's anchor.
    v.Play({Down(200, 200), Move(200, 200)});
    EXPECT_EQ(v.zoomPans, 0);  // the anchoring move pans nothing
    v.Play({Move(c.SecondMove.X, c.SecondMove.Y), Move(c.SecondMove.X, c.SecondMove.Y),
            Up(c.SecondMove.X, c.SecondMove.Y)});
    EXPECT_EQ(v.map.TopLeft(), c.TopLeft);
    EXPECT_EQ(v.zoomPans, c.ZoomPans);
    EXPECT_EQ(v.map.Magnification(), 2.0);
  }
}

TEST(GeoMapMouseTest, EachDragTakesItsOwnAnchors) {
  TMouseView v;
  v.View(2, TPoint{100, 100});
  v.map.SetConfinePanToMapImage(false);
  v.Play({Down(200, 200), Move(200, 200), Move(150, 260), Up(150, 260)});
  ASSERT_EQ(v.map.TopLeft(), (TPoint{125, 70}));
  // A new press without a move in between (touch input, scripted input):
  // its first move anchors again instead of jumping by the old anchor.
  v.Play({Down(10, 10), Move(10, 10)});
  EXPECT_EQ(v.map.TopLeft(), (TPoint{125, 70}));
  // An offset of (+10, +20) at magnification 2 is (5, 10) image pixels, so TopLeft goes from (125,
  // 70) to (120, 60).
  v.Play({Move(20, 30), Up(20, 30)});
  EXPECT_EQ(v.map.TopLeft(), (TPoint{120, 60}));
  // A move without the button ends the drag as well.
  v.Play({Down(300, 300), Move(300, 300), Move(310, 300, 0), Move(100, 100), Move(110, 100)});
  // 120 - 5 = 115. The earlier press at (300, 300) has no effect on this result.
  EXPECT_EQ(v.map.TopLeft(), (TPoint{115, 60}));
}

// ---- zoom rectangle ------------------------------------------------------

struct ZoomWindowCase {
  const char* Name;
  double Mag0;
  TPoint From, To;
  // Mouse buttons differ at release time: left zooms, right cancels, middle leaves the rectangle
  // open.
  TMouseButton Release;
  double Mag;
  TPoint TopLeft;
  TZoomState After;
};

// In the "downwards" case, 200 by 100 control pixels at magnification 1 give min(500/200, 400/100)
// = 2.5. The selection's centre (200, 150) then needs a 200 by 160 view, hence TopLeft (100, 70).
// In "relatively taller", 400/190 leaves 237.5 columns around x = 200, giving 81.25, rounded to
// 81. A flat or zero-size selection, or one inside a single image column, leaves the view as it
// was.
TEST(GeoMapMouseTest, ZoomRectangleFitsTheSelectionIntoTheWindow) {
  const ZoomWindowCase cases[] = {
      {"downwards", 1, {100, 100}, {300, 200}, mbLeft, 2.5, {100, 70}, zsIdle},
      {"upwards", 1, {300, 200}, {100, 100}, mbLeft, 2.5, {100, 70}, zsIdle},
      // 200 by 190 pixels: the height limits, so all of it stays visible.
      {"relatively taller", 1, {100, 100}, {300, 290}, mbLeft, 400.0 / 190, {81, 100}, zsIdle},
      {"no move", 1, {100, 100}, {100, 100}, mbLeft, 1, {0, 0}, zsIdle},
      {"flat", 1, {100, 100}, {300, 100}, mbLeft, 1, {0, 0}, zsIdle},
      // At magnification 10 both x corners lie in map-image column 10.
      {"one image column", 10, {100, 100}, {104, 300}, mbLeft, 10, {0, 0}, zsIdle},
      {"right release cancels", 1, {100, 100}, {300, 200}, mbRight, 1, {0, 0}, zsIdle},
      {"middle release keeps it", 1, {100, 100}, {300, 200}, mbMiddle, 1, {0, 0}, zsDragging},
      {"press outside", 1, {-1, 100}, {300, 200}, mbLeft, 1, {0, 0}, zsIdle},
  };
  for (const ZoomWindowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseView v;
    v.map.SetMouseAction(maZoomWindow);
    v.View(c.Mag0, TPoint{0, 0});
    v.Play({Down(c.From.X, c.From.Y), Move(c.To.X, c.To.Y), Up(c.To.X, c.To.Y, c.Release)});
    EXPECT_DOUBLE_EQ(v.map.Magnification(), c.Mag);
    EXPECT_EQ(v.map.TopLeft(), c.TopLeft);
    EXPECT_EQ(v.map.ZoomState(), c.After);
    // OnZoomPan fires once only when the magnification actually changed.
    EXPECT_EQ(v.zoomPans, c.Mag != c.Mag0 ? 1 : 0);
    // Only the entry from construction is present: the newest has Left 0, and nothing older exists
    // (MagF 0).
    EXPECT_EQ(v.map.ZoomStack(0).Left, 0) << "the zoom rectangle records no history";
    EXPECT_EQ(v.map.ZoomStack(-1).MagF, 0.0);
  }
}

TEST(GeoMapMouseTest, ZoomRectangleSurvivesAMiddleRelease) {
  TMouseView v;
  v.map.SetMouseAction(maZoomWindow);
  v.Play({Down(100, 100), Move(300, 200), Up(300, 200, mbMiddle)});
  ASSERT_EQ(v.map.ZoomState(), zsDragging);
  // The rectangle left open by the middle release still runs from (100, 100). The release at (300,
  // 200) therefore gives the same 2.5 and (100, 70) as the "downwards" case.
  v.Play({Down(120, 120), Move(300, 200), Up(300, 200)});  // a second press starts nothing new
  EXPECT_DOUBLE_EQ(v.map.Magnification(), 2.5);
  EXPECT_EQ(v.map.TopLeft(), (TPoint{100, 70}));
  EXPECT_EQ(v.map.ZoomState(), zsIdle);
}

TEST(GeoMapMouseTest, RectangleModesReportClampedMovesAndRecordPositions) {
  struct Case {
    TMouseActMode Mode;
    TPoint Move, Reported, MapImagePos;
  };
  // Magnification 2, TopLeft (100, 50); -7 / 2 = -3.5 rounds to -4.
  const Case cases[] = {
      {maZoomWindow, {600, -20}, {500, 0}, {400, 40}},
      {maSelectRect, {-7, 450}, {0, 400}, {96, 275}},
      {maPan, {600, -20}, {600, -20}, {400, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    TMouseView v;
    v.map.SetConfinePanToMapImage(false);
    v.map.SetMouseAction(c.Mode);
    v.View(2, TPoint{100, 50});
    v.Play({Down(10, 11), Move(c.Move.X, c.Move.Y)});
    // For the press at (10, 11), 100 + 10 / 2 = 105.
    EXPECT_EQ(v.map.LastClickPosX(), 105);
    EXPECT_EQ(v.map.LastClickPosY(), 56);  // 11 / 2 = 5.5 rounds to 6
    // The recorded mouse position is the unclamped one.
    EXPECT_EQ(v.map.LastMousePosX(), c.MapImagePos.X);
    EXPECT_EQ(v.map.LastMousePosY(), c.MapImagePos.Y);
    ASSERT_EQ(v.moves.size(), 1u);
    // In both rectangle modes the point given to OnMouseMove is clamped to the 500 by 400 control.
    // In pan mode it is passed unchanged.
    EXPECT_EQ(v.moves[0], c.Reported);
  }
}

// ---- drag zoom -----------------------------------------------------------

TEST(GeoMapMouseTest, DragZoomScalesAboutTheWindowCentre) {
  struct Case {
    const char* Name;
    TPoint Anchor, Move;
    int Moves;
    double Mag;
  };
  const Case cases[] = {
      {"a tenth of the height up", {250, 200}, {250, 160}, 1, 1.1},
      {"applied per move event", {250, 200}, {250, 160}, 2, 1.21},
      {"full width left", {500, 200}, {0, 200}, 1, 0.95},
      {"full width right", {0, 200}, {500, 200}, 1, 1.05},
      {"unmoved", {250, 200}, {250, 200}, 3, 1},
      // Factor 0 (and below) is held at the smallest step, 0.1.
      {"full height down", {250, 0}, {250, 400}, 1, 0.1},
      {"repeated full height down", {250, 0}, {250, 400}, 3, 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseView v;
    v.map.SetMouseAction(maZoomDrag);
    v.View(1, TPoint{1000, 800});
    v.Play({Down(c.Anchor.X, c.Anchor.Y), Move(c.Anchor.X, c.Anchor.Y)});
    for (int i = 0; i < c.Moves; ++i) v.Play(Move(c.Move.X, c.Move.Y));
    v.Play(Up(c.Move.X, c.Move.Y));
    EXPECT_NEAR(v.map.Magnification(), c.Mag, 1e-12);
    // Every move after the anchor reports a zoom/pan, including the unmoved ones where the factor
    // is 1.
    EXPECT_EQ(v.zoomPans, c.Moves);
    // The map-image pixel at the window centre stays there (exactly, for a
    // control of even width and height).
    EXPECT_EQ(v.map.ControlToMapImage(TPoint{250, 200}), (TPoint{1250, 1000}));
    // Releasing in drag-zoom mode records the final view as the newest history entry.
    EXPECT_EQ(v.map.ZoomStack(0).MagF, v.map.Magnification());
  }
  // 1.1: TopLeft = centre - (Round(500 / 1.1 / 2), Round(400 / 1.1 / 2)).
  TMouseView v;
  v.map.SetMouseAction(maZoomDrag);
  v.Play({Down(250, 200), Move(250, 200), Move(250, 160)});
  EXPECT_EQ(v.map.TopLeft(), (TPoint{250 - 227, 200 - 182}));
}

// ---- rubber band and select rectangle ------------------------------------

TEST(GeoMapMouseTest, RubberBandEventsCarryTheClickedImagePixel) {
  TMouseView v;
  v.map.SetMouseAction(maRubberBand);
  v.View(2, TPoint{10, 20});
  v.FillSurface();
  const auto before = v.Surface();
  // At magnification 2 from TopLeft (10, 20), the sequence runs as follows. The press at (50, 50)
  // begins at image (35, 45). The ctrl-click at (150, 50) continues at (85, 45). The right press
  // is ignored. The plain left press at (150, 120) ends at (85, 80).
  v.Play({Down(50, 50), Up(50, 50), Move(150, 50, 0), Move(160, 50, 0),
          Down(150, 50, mbLeft, ssCtrl), Up(150, 50), Move(150, 120, 0), Down(150, 50, mbRight),
          Down(150, 120), Up(150, 120)});
  EXPECT_EQ(v.log, (std::vector<std::string>{"begin 35,45", "continue 85,45", "end 85,80"}));
  // The continued segment stays on the screen, ending at the ctrl-click;
  // the last one is erased.
  EXPECT_EQ(CheckFigure(before, v.Surface(), v.map.Width(), TRect{50, 50, 150, 51}), 100);
  // A right click does nothing; a new left click starts a new band.
  v.Play({Down(5, 5, mbRight), Down(20, 30)});
  // (20, 30) at magnification 2 from (10, 20) is image pixel (20, 35).
  EXPECT_EQ(v.log.back(), "begin 20,35");
}

TEST(GeoMapMouseTest, SelectRectangleReportsAnchorThenReleasePoint) {
  {
    SCOPED_TRACE("uncalibrated: map-image pixels");
    TMouseView v;
    v.map.SetMouseAction(maSelectRect);
    v.View(2, TPoint{10, 20});
    // The press logs "begin" at (10 + 50, 20 + 25). The right release is ignored. The left release
    // reports kind 0 with the anchor first, then (10 + 20, 20 + 15).
    v.Play({Down(100, 50), Move(40, 30), Up(40, 30, mbRight), Up(40, 30)});
    EXPECT_EQ(v.log, (std::vector<std::string>{
                         "begin 60,45", "select 0 60.000000 45.000000 30.000000 35.000000"}));
  }
  {
    SCOPED_TRACE("calibrated: longitude and latitude");
    TMouseView v;
    testing::AddAffinePoints(v.map.Calibration());  // lat = 50 - y / 100, lon = 10 + x / 100
    double got[5] = {};
    v.map.SetOnSelectRect([&](TObject*, int32_t kind, double a, double b, double c, double d) {
      got[0] = kind, got[1] = a, got[2] = b, got[3] = c, got[4] = d;
    });
    v.map.SetMouseAction(maSelectRect);
    v.Play({Down(300, 250), Move(100, 50), Up(100, 50)});
    // Kind 1 marks calibrated values, given as longitude then latitude. The press (300, 250) maps
    // to (13, 47.5) and the release (100, 50) to (11, 49.5).
    EXPECT_EQ(got[0], 1);
    EXPECT_NEAR(got[1], 13.0, 1e-9);
    EXPECT_NEAR(got[2], 47.5, 1e-9);
    EXPECT_NEAR(got[3], 11.0, 1e-9);
    EXPECT_NEAR(got[4], 49.5, 1e-9);
  }
  {
    SCOPED_TRACE("release without a press in this mode reports nothing");
    TMouseView v;
    v.map.SetMouseAction(maPan);
    v.Play(Down(100, 50));
    v.map.SetMouseAction(maSelectRect);
    // The press happened in pan mode, so this release in select mode has no anchor and reports
    // nothing.
    v.Play(Up(40, 30));
    EXPECT_TRUE(v.log.empty());
  }
}

// ---- zoom history, inherited handlers ------------------------------------

TEST(GeoMapMouseTest, ReleasesInPanAndDragZoomModesRecordTheView) {
  struct Case {
    TMouseActMode Mode;
    bool Records;
  };
  const Case cases[] = {{maPan, true},         {maPanHoriz, true},    {maPanVert, true},
                        {maZoomDrag, true},    {maZoomWindow, false}, {maSelectRect, false},
                        {maRubberBand, false}, {maNone, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    TMouseView v;
    v.map.SetMouseAction(c.Mode);
    v.map.SetTopLeft(TPoint{7, 9});
    // A right click at TopLeft (7, 9) pushes that view in the recording modes. The other modes
    // leave the constructor's entry (0, 0) as the newest.
    v.Play({Down(5, 5, mbRight), Up(5, 5, mbRight)});  // a click pans nothing
    const TgmZoomStackEntry newest = v.map.ZoomStack(0);
    EXPECT_EQ(newest.Left, c.Records ? 7 : 0);
    EXPECT_EQ(newest.Top, c.Records ? 9 : 0);
    EXPECT_EQ(newest.MagF, 1.0);
  }
  // Three releases in maPan, each after a change of view: the newest three
  // entries are those views, the one before them the constructor's.
  TMouseView v;
  for (int i = 1; i <= 3; ++i) {
    v.map.SetTopLeft(TPoint{i, 10 * i});
    v.Play({Down(5, 5, mbMiddle), Up(5, 5, mbMiddle)});
  }
  // ZoomStack(0) is the newest entry and negative indices go back in time: -1 and -2 hold the
  // second and first clicks' views.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v.map.ZoomStack(-k).Left, 3 - k);
  EXPECT_EQ(v.map.ZoomStack(-3).MagF, 1.0);
  // Nothing exists before the constructor's entry, so this read gives MagF 0.
  EXPECT_EQ(v.map.ZoomStack(-4).MagF, 0.0);
}

TEST(GeoMapMouseTest, InheritedHandlersRunAtTheirMoments) {
  TMouseView v;
  v.map.SetMouseAction(maZoomWindow);
  std::vector<std::string> seen;
  v.map.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    seen.push_back("down, zoom state " + std::to_string(v.map.ZoomState()));
  });
  v.map.SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    seen.push_back("up, zoom state " + std::to_string(v.map.ZoomState()) + " mag " +
                   std::to_string(v.map.Magnification()));
  });
  v.Play({Down(100, 100), Move(300, 200), Up(300, 200)});
  // Press: after the handler's work; release: before it.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"down, zoom state 1", "up, zoom state 1 mag 1.000000"}));
  EXPECT_DOUBLE_EQ(v.map.Magnification(), 2.5);

  // A pan move reports after TopLeft changed.
  v.map.SetMouseAction(maPan);
  v.map.SetConfinePanToMapImage(false);
  std::vector<TPoint> topLefts;
  v.map.SetOnMouseMove(
      [&](TObject*, TShiftState, int32_t, int32_t) { topLefts.push_back(v.map.TopLeft()); });
  // The anchoring move reports first. The second move, -50 pixels at magnification 2.5, moves
  // TopLeft.X by +20 before OnMouseMove runs.
  v.Play({Down(200, 200), Move(200, 200), Move(150, 200)});
  ASSERT_EQ(topLefts.size(), 2u);
  EXPECT_EQ(topLefts[1].X, topLefts[0].X + 20);
}

// ---- exclusive-or feedback ----------------------------------------------

struct XorCase {
  const char* Name;
  TMouseActMode Mode;
  double Mag;
  std::vector<Ev> Drag;  // leaves a figure on the surface
  TRect Figure;          // its box
  std::vector<Ev> Finish;
};

TEST(GeoMapMouseTest, FeedbackFiguresLeaveTheSurfaceAsItWas) {
  // Each drag's last figure must be the only one left, because earlier ones were erased by drawing
  // them again. For example, the move to (400, 300) is undone once the drag returns to (200, 150).
  // A drag past the control draws its box clamped to (100, 0, 500, 100). A rectangle inside one
  // image pixel is still drawn.
  const XorCase cases[] = {
      {"zoom rectangle",
       maZoomWindow,
       1,
       {Down(100, 100), Move(400, 300), Move(200, 150)},
       {100, 100, 200, 150},
       {Up(200, 150)}},
      {"zoom rectangle cancelled",
       maZoomWindow,
       1,
       {Down(100, 100), Move(40, 30)},
       {40, 30, 100, 100},
       {Up(40, 30, mbMiddle), Move(60, 60), Up(60, 60, mbRight)}},
      {"zoom rectangle beyond the control",
       maZoomWindow,
       1,
       {Down(100, 100), Move(700, -50)},
       {100, 0, 500, 100},
       {Up(700, -50)}},
      {"zoom rectangle within one image pixel",
       maZoomWindow,
       10,
       {Down(100, 100), Move(104, 300)},
       {100, 100, 104, 300},
       {Up(104, 300)}},
      {"select rectangle",
       maSelectRect,
       1,
       {Down(100, 100), Move(300, 250), Move(220, 180)},
       {100, 100, 220, 180},
       {Up(220, 180)}},
      {"rubber band",
       maRubberBand,
       1,
       {Down(50, 50), Up(50, 50), Move(200, 50, 0), Move(120, 50, 0)},
       {50, 50, 120, 51},
       {Down(120, 50), Up(120, 50)}},
  };
  for (const XorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseView v;
    v.map.SetMouseAction(c.Mode);
    v.View(c.Mag, TPoint{0, 0});
    v.FillSurface();
    const auto before = v.Surface();
    v.Play(c.Drag);
    EXPECT_GT(CheckFigure(before, v.Surface(), v.map.Width(), c.Figure), 0);
    // After drawing its feedback, the control hands the canvas back with copy pen mode and solid
    // pen and brush styles.
    EXPECT_EQ(v.map.Canvas()->Pen()->Mode(), pmCopy);
    EXPECT_EQ(v.map.Canvas()->Pen()->Style(), psSolid);
    EXPECT_EQ(v.map.Canvas()->Brush()->Style(), bsSolid);
    v.Play(c.Finish);
    // The finishing input erases the figure, leaving the surface exactly as the noise fill left
    // it.
    EXPECT_TRUE(v.Surface() == before);
  }
}

// ---- the mouse box --------------------------------------------------------

constexpr int32_t kUnset = -99;

struct BoxResult {
  bool Ok;
  int32_t Box[4];
};
BoxResult RunBox(TGeoMap& m) {
  // The outputs are preset to kUnset so a call that does not write them can be detected.
  BoxResult r{false, {kUnset, kUnset, kUnset, kUnset}};
  r.Ok = m.MouseBox(r.Box[0], r.Box[1], r.Box[2], r.Box[3]);
  return r;
}

TEST(GeoMapMouseTest, MouseBoxReturnsTheDraggedRectangleSorted) {
  struct Case {
    const char* Name;
    std::vector<Ev> Input;
    bool Ok;
    int32_t Box[4];
  };
  // Corners come back sorted as left, top, right, bottom. A release outside the control is not
  // clamped. A right press or right release ends the box with false and leaves the outputs
  // untouched. The leading button-less move is ignored.
  const Case cases[] = {
      {"bottom-right to top-left",
       {Move(10, 10, 0), Down(300, 250), Move(200, 150), Move(100, 120), Up(100, 120)},
       true,
       {100, 120, 300, 250}},
      {"middle button", {Down(50, 60, mbMiddle), Up(80, 20, mbMiddle)}, true, {50, 20, 80, 60}},
      {"release outside, unclamped",
       {Down(50, 60), Move(-30, 450), Up(-30, 450)},
       true,
       {-30, 60, 50, 450}},
      {"right press",
       {Down(50, 60, mbRight), Down(10, 10), Up(20, 20)},
       false,
       {kUnset, kUnset, kUnset, kUnset}},
      {"right release",
       {Down(50, 60), Move(80, 90), Up(80, 90, mbRight)},
       false,
       {kUnset, kUnset, kUnset, kUnset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseView v;
    v.map.SetMouseAction(maZoomWindow);
    v.FillSurface();
    const auto before = v.Surface();
    std::vector<TMouseActMode> modes;
    v.map.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
      modes.push_back(v.map.MouseAction());
    });
    v.Post(c.Input);
    const BoxResult r = RunBox(v.map);
    // Input queued after the box ended, such as the presses after a right press, is delivered here
    // in zoom-rectangle mode.
    Application->ProcessMessages();  // input left over after the box ended
    EXPECT_EQ(r.Ok, c.Ok);
    EXPECT_EQ(std::vector<int32_t>(r.Box, r.Box + 4), std::vector<int32_t>(c.Box, c.Box + 4));
    ASSERT_FALSE(modes.empty());
    // While the box runs, the mouse action reads maNone. Afterwards the previous mode is restored.
    EXPECT_EQ(modes[0], maNone);
    EXPECT_EQ(v.map.MouseAction(), maZoomWindow);
    EXPECT_EQ(v.map.ZoomState(), zsIdle);  // the box's press started no zoom rectangle
    EXPECT_TRUE(v.Surface() == before);
  }
}

TEST(GeoMapMouseTest, MouseBoxDrawsAClampedRectangleWhileDragging) {
  TMouseView v;
  v.FillSurface();
  const auto before = v.Surface();
  int figurePixels = -1;
  v.map.SetOnMouseMove([&](TObject*, TShiftState, int32_t x, int32_t y) {
    v.moves.push_back(TPoint{x, y});
    // While the handler runs, the dragged rectangle is already on the surface, clamped to the box
    // (1, 30, 40, 400).
    figurePixels = CheckFigure(before, v.Surface(), v.map.Width(), TRect{1, 30, 40, 400});
  });
  v.Post({Down(40, 30), Move(-5, 900), Up(-5, 900)});
  EXPECT_TRUE(RunBox(v.map).Ok);
  // The move to (-5, 900) reaches OnMouseMove clamped to (1, 400).
  EXPECT_EQ(v.moves, (std::vector<TPoint>{{1, 400}}));
  EXPECT_GT(figurePixels, 0);
  EXPECT_TRUE(v.Surface() == before);
}

TEST(GeoMapMouseTest, MouseBoxAbortRefusalAndHandlerErrors) {
  {
    SCOPED_TRACE("aborted mid-drag: false, the rectangle erased");
    TMouseView v;
    v.FillSurface();
    const auto before = v.Surface();
    // Calling abort from inside the box's own loop ends it at the next move.
    v.map.SetOnMouseMove([&](TObject*, TShiftState, int32_t, int32_t) { v.map.MouseBoxAbort(); });
    v.Post({Down(40, 30), Move(200, 100), Up(200, 100)});
    const BoxResult r = RunBox(v.map);
    Application->ProcessMessages();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Box[0], kUnset);
    EXPECT_TRUE(v.Surface() == before);
    // maPan is the mode TMouseView starts in, and it is restored after the abort.
    EXPECT_EQ(v.map.MouseAction(), maPan);
  }
  {
    SCOPED_TRACE("a second call from inside the loop is refused at once");
    TMouseView v;
    std::vector<BoxResult> inner;
    v.map.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
      // This nested call runs while the outer box is active, so it returns false at once without
      // writing its outputs.
      inner.push_back(RunBox(v.map));
      EXPECT_EQ(v.map.MouseAction(), maNone);
    });
    v.Post({Down(10, 20), Up(30, 40)});
    const BoxResult r = RunBox(v.map);
    EXPECT_TRUE(r.Ok);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_FALSE(inner[0].Ok);
    EXPECT_EQ(inner[0].Box[0], kUnset);
    EXPECT_EQ(v.map.MouseAction(), maPan);
  }
  {
    SCOPED_TRACE("a handler's exception goes to the application, the box goes on");
    TMouseView v;
    v.FillSurface();
    const auto before = v.Surface();
    std::vector<std::string> errors;
    const auto previous = Application->OnException();
    Application->SetOnException(
        [&](TObject*, const std::exception& e) { errors.push_back(e.what()); });
    v.map.SetOnMouseMove(
        [](TObject*, TShiftState, int32_t, int32_t) { throw std::runtime_error("handler"); });
    v.Post({Down(40, 30), Move(200, 100), Up(200, 100)});
    const BoxResult r = RunBox(v.map);
    // The previous handler is restored before any check, so a failing expectation cannot leave
    // this test's handler installed.
    Application->SetOnException(previous);
    EXPECT_TRUE(r.Ok);
    // The exception did not stop the drag: the box still reports (40, 30) to (200, 100).
    EXPECT_EQ(std::vector<int32_t>(r.Box, r.Box + 4), (std::vector<int32_t>{40, 30, 200, 100}));
    EXPECT_EQ(errors, std::vector<std::string>{"handler"});
    EXPECT_EQ(v.map.MouseAction(), maPan);
    EXPECT_TRUE(v.Surface() == before);
  }
}

TEST(GeoMapMouseTest, MouseBoxWaitsForInputFromTheEventLoop) {
  HeadlessApp();
  {
    SCOPED_TRACE("input posted by timers while the box sleeps");
    TMouseView v;
    // The box sleeps in its loop while these timers post the press, move and release 20 ms apart.
    QTimer::singleShot(20, [&] { v.Post({Down(300, 250)}); });
    QTimer::singleShot(40, [&] { v.Post({Move(120, 80)}); });
    QTimer::singleShot(60, [&] { v.Post({Up(100, 70)}); });
    const BoxResult r = RunBox(v.map);
    EXPECT_TRUE(r.Ok);
    // The move point (120, 80) plays no part. The box spans the press (300, 250) and the release
    // (100, 70), sorted.
    EXPECT_EQ(std::vector<int32_t>(r.Box, r.Box + 4), (std::vector<int32_t>{100, 70, 300, 250}));
  }
  {
    SCOPED_TRACE("aborted by a timer with no input at all");
    TMouseView v;
    // The abort arrives before any input has been posted.
    QTimer::singleShot(20, [&] { v.map.MouseBoxAbort(); });
    EXPECT_FALSE(RunBox(v.map).Ok);
    EXPECT_EQ(v.map.MouseAction(), maPan);
  }
}

TEST(GeoMapMouseDeathTest, MouseBoxWithoutAnyPossibleInputReturnsFalse) {
  // In a fresh process, so that no QApplication exists; the alarm turns a
  // hang into a failure.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 3 means an application already existed. Exit code 1 means the box returned true,
  // wrote its outputs, or changed the mouse action. If the process hangs, the alarm kills it and
  // the test fails.
  EXPECT_EXIT(
      {
        alarm(20);
        if (QCoreApplication::instance() != nullptr) std::_Exit(3);
        TGeoMap m(nullptr);
        m.SetMouseAction(maSelectRect);
        const BoxResult r = RunBox(m);
        const bool ok = !r.Ok && r.Box[0] == kUnset && m.MouseAction() == maSelectRect;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zyl
