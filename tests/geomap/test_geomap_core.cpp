// TGeoMap as a component: initial state, the simple setters (clamping and
// which of them repaint), SuppressPaint, copying with Assign/AssignTo, and
// Clear.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/geomap/geomap_view_test_util.h"

namespace zyl::test {
namespace {

// A component made without an owner starts at these values; later tests that expect a repaint or
// its absence depend on the defaults checked here, such as magnification 1, TopLeft (0, 0) and
// ConfinePanToMapImage on.
TEST(GeoMapCore, FreshComponentState) {
  TGeoMap map(nullptr);
  EXPECT_EQ(map.Width(), 500);
  EXPECT_EQ(map.Height(), 400);
  EXPECT_EQ(map.Magnification(), 1.0);
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.MouseAction(), maPan);
  EXPECT_TRUE(map.AllowPan());
  EXPECT_TRUE(map.AntiAlias());
  EXPECT_EQ(map.ShowGraticule(), sgNone);
  EXPECT_EQ(map.CalibModel(), cmUndefined);
  EXPECT_EQ(map.EmptyMsg(), u"GeoMap: empty");
  EXPECT_EQ(map.CacheMagLimit(), 0.6666666666666666);
  EXPECT_EQ(map.CacheMag(), 0.0);
  EXPECT_EQ(map.ColorBackGnd(), 0xC0C0C0u);
  EXPECT_EQ(map.ColorGraticule(), 0xFF0000u);
  EXPECT_EQ(map.ColorCalibPoints(), 0x0000FFu);
  EXPECT_EQ(map.ColorFrame(), 0x000000u);
  EXPECT_EQ(map.FrameStyle(), fsSimple);
  EXPECT_TRUE(map.ConfinePanToMapImage());
  EXPECT_FALSE(map.SuppressPaint());
  EXPECT_EQ(map.GratLineDist(), 0.0);
  EXPECT_EQ(map.UTMGridDist(), 0);
  EXPECT_TRUE(map.MapImgFile().empty());
  EXPECT_EQ(map.MapImgWidth(), 0);
  EXPECT_EQ(map.MapImgHeight(), 0);
  EXPECT_EQ(map.ZoomState(), zsIdle);
  EXPECT_EQ(map.MaxMapImagePixels(), 3000000);
  EXPECT_EQ(map.AuxBmp()->PixelFormat(), pf15bit);
  EXPECT_EQ(map.ImgCache()->PixelFormat(), pf15bit);
  // The constructor records the initial view as the only zoom history entry.
  const TgmZoomStackEntry newest = map.ZoomStack(0);
  EXPECT_EQ(newest.Left, 0);
  EXPECT_EQ(newest.Top, 0);
  EXPECT_EQ(newest.MagF, 1.0);
  // Index -1 reaches past the single entry and yields an entry with magnification 0, which is how
  // the test shows that no older view was recorded.
  EXPECT_EQ(map.ZoomStack(-1).MagF, 0.0);
}

// A shown map, so that every repaint raises OnBeforeRenderData.
struct ShownMap {
  TGeoMap map{nullptr};
  std::shared_ptr<int> repaints;
  ShownMap() {
    auto bmp = MakeTwoToneBitmap(40, 30);
    map.SetMapBitmap(bmp.get());
    // The counter is shared, so the handler installed on the map and this struct read the same
    // int; each test sets it back to zero right before the step whose repaints it counts.
    repaints = CountRepaints(map);
  }
};

// One row of the setter table: on a fresh shown map at the given magnification, call set, read the
// value back through get as a double, and expect the stored value and the exact number of
// repaints.
struct SetterCase {
  const char* name;
  double magnification;  // view magnification while setting
  std::function<void(TGeoMap&)> set;
  std::function<double(const TGeoMap&)> get;
  // Compared with EXPECT_EQ, so it must be the exact clamped value; enums and colours are compared
  // through their double value.
  double stored;
  int repaints;
};

TEST(GeoMapCore, SettersClampAndRepaintAsDocumented) {
  const auto grat = [](double v) { return [v](TGeoMap& m) { m.SetGratLineDist(v); }; };
  const auto gratGet = [](const TGeoMap& m) { return m.GratLineDist(); };
  const auto utm = [](int32_t v) { return [v](TGeoMap& m) { m.SetUTMGridDist(v); }; };
  const auto utmGet = [](const TGeoMap& m) { return double(m.UTMGridDist()); };
  const auto lim = [](double v) { return [v](TGeoMap& m) { m.SetCacheMagLimit(v); }; };
  const auto limGet = [](const TGeoMap& m) { return m.CacheMagLimit(); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Ranges shown here: GratLineDist is held to 0..60 with NaN giving 0, UTMGridDist to
  // 0..10000000, and CacheMagLimit to 0 up to its default with NaN giving 0. A CacheMagLimit
  // change repaints at magnification 0.5 but not at 1. AntiAlias and ColorBackGnd repaint even
  // when set to their present value, while FrameStyle and ShowGraticule repaint only on a change.
  // MouseAction and Caption never repaint.
  const std::vector<SetterCase> cases = {
      {"GratLineDist below 0", 1, grat(-5), gratGet, 0, 1},
      {"GratLineDist above 60", 1, grat(75), gratGet, 60, 1},
      {"GratLineDist inside", 1, grat(0.25), gratGet, 0.25, 1},
      {"GratLineDist NaN", 1, grat(nan), gratGet, 0, 1},
      {"UTMGridDist above", 1, utm(20000000), utmGet, 10000000, 1},
      {"UTMGridDist below", 1, utm(-1), utmGet, 0, 1},
      {"UTMGridDist inside", 1, utm(5000), utmGet, 5000, 1},
      {"CacheMagLimit above, zoomed in", 1, lim(0.9), limGet, 0.6666666666666666, 0},
      {"CacheMagLimit below, zoomed in", 1, lim(-1), limGet, 0, 0},
      {"CacheMagLimit inside, zoomed out", 0.5, lim(0.3), limGet, 0.3, 1},
      {"CacheMagLimit NaN, zoomed out", 0.5, lim(nan), limGet, 0, 1},
      {"AntiAlias unchanged", 1, [](TGeoMap& m) { m.SetAntiAlias(true); },
       [](const TGeoMap& m) { return double(m.AntiAlias()); }, 1, 1},
      {"ColorBackGnd unchanged", 1, [](TGeoMap& m) { m.SetColorBackGnd(0xC0C0C0); },
       [](const TGeoMap& m) { return double(m.ColorBackGnd()); }, 0xC0C0C0, 1},
      {"ColorFrame", 1, [](TGeoMap& m) { m.SetColorFrame(0x123456); },
       [](const TGeoMap& m) { return double(m.ColorFrame()); }, 0x123456, 1},
      {"EmptyMsg", 1, [](TGeoMap& m) { m.SetEmptyMsg(u"none"); },
       [](const TGeoMap& m) { return double(m.EmptyMsg() == u"none"); }, 1, 1},
      {"FrameStyle unchanged", 1, [](TGeoMap& m) { m.SetFrameStyle(fsSimple); },
       [](const TGeoMap& m) { return double(m.FrameStyle()); }, fsSimple, 0},
      {"FrameStyle changed", 1, [](TGeoMap& m) { m.SetFrameStyle(fsRaised); },
       [](const TGeoMap& m) { return double(m.FrameStyle()); }, fsRaised, 1},
      {"ShowGraticule unchanged", 1, [](TGeoMap& m) { m.SetShowGraticule(sgNone); },
       [](const TGeoMap& m) { return double(m.ShowGraticule()); }, sgNone, 0},
      {"ShowGraticule changed", 1, [](TGeoMap& m) { m.SetShowGraticule(sgLines); },
       [](const TGeoMap& m) { return double(m.ShowGraticule()); }, sgLines, 1},
      {"MouseAction", 1, [](TGeoMap& m) { m.SetMouseAction(maZoomDrag); },
       [](const TGeoMap& m) { return double(m.MouseAction()); }, maZoomDrag, 0},
      {"Caption", 1, [](TGeoMap& m) { m.SetCaption(u"Alps"); },
       [](const TGeoMap& m) { return double(m.CalibData().Caption == u"Alps"); }, 1, 0},
  };
  // Each case gets its own ShownMap, so no clamped value or magnification from one case carries
  // into the next.
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShownMap s;
    // Set before the counter is reset, so any repaint caused by the magnification change itself is
    // not counted against the case.
    s.map.SetMagnification(c.magnification);
    *s.repaints = 0;
    c.set(s.map);
    EXPECT_EQ(c.get(s.map), c.stored);
    EXPECT_EQ(*s.repaints, c.repaints);
  }
}

// AllowPan is true only while MouseAction is maPan: a zoom-window action already reads as false.
// SetAllowPan(false) turns the action into maNone, SetAllowPan(true) turns it into maPan, and
// neither repaints.
TEST(GeoMapCore, AllowPanSwitchesBetweenPanAndNone) {
  ShownMap s;
  s.map.SetMouseAction(maZoomWindow);
  EXPECT_FALSE(s.map.AllowPan());
  s.map.SetAllowPan(false);
  EXPECT_EQ(s.map.MouseAction(), maNone);
  EXPECT_FALSE(s.map.AllowPan());
  s.map.SetAllowPan(true);
  EXPECT_EQ(s.map.MouseAction(), maPan);
  EXPECT_TRUE(s.map.AllowPan());
  EXPECT_EQ(*s.repaints, 0);
}

// Setter calls and an explicit Paint while suppressed raise no repaint. Clearing the flag raises
// exactly one repaint for all of them, and setting the flag to the value it already has does
// nothing either way.
TEST(GeoMapCore, SuppressPaintHoldsRepaintsUntilReleased) {
  ShownMap s;
  s.map.SetSuppressPaint(true);
  s.map.SetColorBackGnd(0x00FF00);
  s.map.SetColorGraticule(0x00FFFF);
  s.map.SetMagnification(2);
  s.map.Paint();
  EXPECT_EQ(*s.repaints, 0);
  s.map.SetSuppressPaint(true);  // unchanged: nothing
  EXPECT_EQ(*s.repaints, 0);
  s.map.SetSuppressPaint(false);
  EXPECT_EQ(*s.repaints, 1);
  s.map.SetSuppressPaint(false);  // unchanged: no second repaint
  EXPECT_EQ(*s.repaints, 1);
}

// With confinement off the view may sit at (25, -7), outside the 40 by 30 image. Turning
// confinement on moves TopLeft to (0, 0), because the image is smaller than the 500 by 400
// control, and it does so without a repaint.
TEST(GeoMapCore, ConfinePanTrueMovesTheViewIntoTheMapWithoutRepaint) {
  ShownMap s;  // 40 by 30 image in a 500 by 400 control
  s.map.SetConfinePanToMapImage(false);
  s.map.SetTopLeft(TPoint{25, -7});
  *s.repaints = 0;
  // Setting confinement off while it is already off must leave the out-of-image position as it is.
  s.map.SetConfinePanToMapImage(false);
  EXPECT_EQ(s.map.TopLeft(), (TPoint{25, -7}));
  s.map.SetConfinePanToMapImage(true);
  EXPECT_EQ(s.map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(*s.repaints, 0);
}

// A source view with state in every group Assign copies.
struct AssignSource {
  TGeoMap map{nullptr};
  // Counts calls of the source's own OnZoomPan handler; the Assign test expects it to stay 0,
  // which shows the destination did not take this handler.
  int zoomPans = 0;
  AssignSource() {
    map.SetName(u"Source");
    auto bmp = MakeTwoToneBitmap(60, 40, 0x00FF00, 0x0000FF);
    map.SetMapBitmap(bmp.get());
    map.SetCalibModel(cmEquiRect);
    map.AddCalibPoint(50.0, 10.0, 0, 0);
    map.AddCalibPoint(50.0, 11.0, 60, 0);
    map.AddCalibPoint(49.0, 10.0, 0, 40);
    map.SetCaption(u"Source caption");
    map.SetMagnification(0.5);  // builds the cache once Paint renders
    map.SetTopLeft(TPoint{3, 4});
    map.SetColorBackGnd(0x010203);
    map.SetColorGraticule(0x040506);
    map.SetColorCalibPoints(0x070809);
    map.SetColorFrame(0x0A0B0C);
    map.SetFrameStyle(fsLowered);
    map.SetEmptyMsg(u"nothing here");
    map.SetShowGraticule(sgPointsAndLines);
    map.SetAntiAlias(false);
    map.SetGratLineDist(2.5);
    map.SetUTMGridDist(1000);
    map.SetCacheMagLimit(0.6);
    map.SetConfinePanToMapImage(false);
    map.SetMouseAction(maRubberBand);
    map.SetMaxMapImagePixels(5000);
    map.SetWheelZoom(true);
    map.SetKeyboardNavigation(true);
    map.SetShowScaleBar(true);
    // Clearing here leaves a zoom history that ExpectSameState compares entry by entry with the
    // destination's.
    map.ClearZoomHistory();
    map.SetOnZoomPan([this](TObject*) { ++zoomPans; });
    // Set last, so every setter above has already run its repaint; a copy must carry the flag over
    // (checked in ExpectSameState).
    map.SetSuppressPaint(true);
  }
};

// Checks the destination against an AssignSource; the fixed 60 by 40, 0.5 and colour values are
// the ones that constructor sets.
void ExpectSameState(TGeoMap& dest, TGeoMap& src) {
  EXPECT_EQ(dest.MapImgFile(), src.MapImgFile());
  EXPECT_EQ(dest.MapImgWidth(), 60);
  EXPECT_EQ(dest.MapImgHeight(), 40);
  EXPECT_EQ(PixelsOf(*dest.MapBitmap()), PixelsOf(*src.MapBitmap()));
  EXPECT_EQ(dest.MapBitmap()->PixelFormat(), src.MapBitmap()->PixelFormat());
  // The composition bitmap (the surface) keeps the control's size and takes
  // the source's picture where the two overlap.
  EXPECT_EQ(dest.AuxBmp()->Width(), dest.Width());
  EXPECT_EQ(dest.AuxBmp()->Height(), dest.Height());
  // AuxBmp returns a const pointer, but Canvas() is needed to read pixels, hence the casts.
  auto* destAux = const_cast<TBitmap*>(dest.AuxBmp());
  auto* srcAux = const_cast<TBitmap*>(src.AuxBmp());
  // The last sample lies at column dest.Width() - 1, which is 319 for the 320-wide destination and
  // so still inside the source's 500-wide surface, where the two pictures overlap.
  for (const TPoint p : {TPoint{0, 0}, TPoint{20, 15}, TPoint{dest.Width() - 1, 30}})
    EXPECT_EQ(destAux->Canvas()->Pixels(p.X, p.Y), srcAux->Canvas()->Pixels(p.X, p.Y));
  EXPECT_EQ(dest.ImgCache()->Width(), src.ImgCache()->Width());
  EXPECT_EQ(dest.CacheMag(), 0.5);  // the source built its cache at 0.5
  EXPECT_EQ(dest.CalibModel(), cmEquiRect);
  EXPECT_EQ(dest.CalibData(), src.CalibData());
  EXPECT_EQ(dest.Calibration().EquRectPLSP(), src.Calibration().EquRectPLSP());
  EXPECT_EQ(dest.Magnification(), 0.5);
  EXPECT_EQ(dest.TopLeft(), (TPoint{3, 4}));
  EXPECT_EQ(dest.ColorBackGnd(), 0x010203u);
  EXPECT_EQ(dest.ColorGraticule(), 0x040506u);
  EXPECT_EQ(dest.ColorCalibPoints(), 0x070809u);
  EXPECT_EQ(dest.ColorFrame(), 0x0A0B0Cu);
  EXPECT_EQ(dest.FrameStyle(), fsLowered);
  EXPECT_EQ(dest.EmptyMsg(), u"nothing here");
  EXPECT_EQ(dest.ShowGraticule(), sgPointsAndLines);
  EXPECT_FALSE(dest.AntiAlias());
  EXPECT_EQ(dest.GratLineDist(), 2.5);
  EXPECT_EQ(dest.UTMGridDist(), 1000);
  EXPECT_EQ(dest.CacheMagLimit(), 0.6);
  EXPECT_FALSE(dest.ConfinePanToMapImage());
  EXPECT_EQ(dest.MouseAction(), maRubberBand);
  EXPECT_TRUE(dest.SuppressPaint());
  EXPECT_EQ(dest.MaxMapImagePixels(), 5000);
  EXPECT_TRUE(dest.WheelZoom());
  EXPECT_TRUE(dest.KeyboardNavigation());
  EXPECT_TRUE(dest.ShowScaleBar());
  // Offsets from -15 up to 0 (the newest entry) compare sixteen history entries on each side.
  for (int32_t k = -15; k <= 0; ++k) {
    EXPECT_EQ(dest.ZoomStack(k).Left, src.ZoomStack(k).Left);
    EXPECT_EQ(dest.ZoomStack(k).Top, src.ZoomStack(k).Top);
    EXPECT_EQ(dest.ZoomStack(k).MagF, src.ZoomStack(k).MagF);
  }
}

// Runs the same checks for Assign on the destination and AssignTo on the source. The destination
// keeps its bounds, name, OnZoomPan handler and repaint counter, and no repaint happens during the
// copy.
TEST(GeoMapCore, AssignCopiesTheStateButNoHandlerSizeOrRepaint) {
  AssignSource src;
  using Copy = std::function<void(TGeoMap & dest, TGeoMap & source)>;
  const std::vector<std::pair<const char*, Copy>> ways = {
      {"Assign", [](TGeoMap& d, TGeoMap& s) { d.Assign(&s); }},
      {"AssignTo", [](TGeoMap& d, TGeoMap& s) { s.AssignTo(&d); }},
  };
  for (const auto& [name, copy] : ways) {
    SCOPED_TRACE(name);
    TGeoMap dest(nullptr);
    dest.SetName(u"Dest");
    // Bounds differ from the source's 500 by 400, so the test can tell kept values from copied
    // ones.
    dest.SetBounds(7, 8, 320, 200);
    // Captured before the copy; afterwards the destination must still use this same bitmap object,
    // now holding the source's pixels.
    TBitmap* const image = dest.MapBitmap();
    auto bmp = MakeTwoToneBitmap(10, 10);
    dest.SetMapBitmap(bmp.get());
    auto repaints = CountRepaints(dest);
    int destZoomPans = 0;
    dest.SetOnZoomPan([&destZoomPans](TObject*) { ++destZoomPans; });

    copy(dest, src.map);

    ExpectSameState(dest, src.map);
    EXPECT_EQ(dest.MapBitmap(), image);  // the same bitmap object, new pixels
    EXPECT_EQ(*repaints, 0);
    EXPECT_EQ(dest.Left(), 7);
    EXPECT_EQ(dest.Top(), 8);
    EXPECT_EQ(dest.Width(), 320);
    EXPECT_EQ(dest.Height(), 200);
    EXPECT_EQ(dest.Name(), u"Dest");
    ASSERT_TRUE(dest.OnZoomPan());  // its own handler, not the source's
    dest.OnZoomPan()(&dest);
    EXPECT_EQ(destZoomPans, 1);
    EXPECT_EQ(src.zoomPans, 0);
    EXPECT_FALSE(dest.OnBeforeRenderData() == nullptr);  // the counter stays
    // The calibration engine keeps the destination's name in its messages.
    try {
      // Passing gtlMeridian as a latitude is refused under cmEquiRect; the point of the call is
      // the message prefix, which must name "Dest" and not "Source".
      dest.AddCalibPoint(gtlMeridian, 10.0, 1, 1);
      ADD_FAILURE() << "no error under cmEquiRect";
    } catch (const EZYLGeoMapError& e) {
      // rfind with position 0 returns 0 only when the message starts with the prefix.
      EXPECT_EQ(e.Message().rfind(u"Component \"Dest\"", 0), 0u);
    }
  }
}

// Assigning a map to itself must leave its calibration record, image size and view position as
// they were.
TEST(GeoMapCore, AssignFromItselfChangesNothing) {
  AssignSource src;
  const TCalibData before = src.map.CalibData();
  src.map.Assign(&src.map);
  EXPECT_EQ(src.map.CalibData(), before);
  EXPECT_EQ(src.map.MapImgWidth(), 60);
  EXPECT_EQ(src.map.TopLeft(), (TPoint{3, 4}));
}

// Any argument that is not a TGeoMap, nullptr included, throws EConvertError in both directions;
// the bitmap's width staying 0 shows that AssignTo did not write into it.
TEST(GeoMapCore, AssignWithOtherClassesRaisesConvertError) {
  TGeoMap map(nullptr);
  TBitmap bmp;
  EXPECT_THROW(map.Assign(&bmp), EConvertError);
  EXPECT_THROW(map.Assign(nullptr), EConvertError);
  EXPECT_THROW(map.AssignTo(&bmp), EConvertError);
  EXPECT_THROW(map.AssignTo(nullptr), EConvertError);
  EXPECT_EQ(bmp.Width(), 0);
}

// A view class of an application's own.
class TOwnMap : public TGeoMap {
 public:
  using TGeoMap::TGeoMap;
};

// AssignTo succeeds when the source is of the destination's class or of a class derived from it. A
// plain view copied into TOwnMap throws, and the destination keeps its GratLineDist of 0.
TEST(GeoMapCore, AssignToNeedsThisControlToBeAnInstanceOfTheDestinationsClass) {
  struct Case {
    const char* name;
    bool sourceOwn, destOwn;
    bool assigned;
  };
  const Case cases[] = {
      {"view into view", false, false, true},
      {"subclass into view", true, false, true},
      {"subclass into subclass", true, true, true},
      {"view into subclass", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All four maps are built in every iteration; the references then pick the pair the case
    // needs.
    TOwnMap ownSource(nullptr), ownDest(nullptr);
    TGeoMap plainSource(nullptr), plainDest(nullptr);
    TGeoMap& source = c.sourceOwn ? ownSource : plainSource;
    TGeoMap& dest = c.destOwn ? ownDest : plainDest;
    source.SetGratLineDist(5);
    if (c.assigned) {
      source.AssignTo(&dest);
      EXPECT_EQ(dest.GratLineDist(), 5);
    } else {
      EXPECT_THROW(source.AssignTo(&dest), EConvertError);
      EXPECT_EQ(dest.GratLineDist(), 0);
    }
  }
}

TEST(GeoMapCore, ClearForgetsMapAndCalibrationKeepsViewAndSettings) {
  AssignSource s;
  TGeoMap& map = s.map;
  // The flag left on by AssignSource is cleared, so Clear repaints the canvas and the pixel check
  // after it can see the background.
  map.SetSuppressPaint(false);
  TCalibData record = map.CalibData();
  record.MapFName = u"area.jpg";
  // Gives the record a file name, so that Clear emptying MapFName can be observed.
  map.SetCalibData(record);
  // Clear must leave the bitmap's pixels untouched while it resets the image file and size values;
  // this snapshot is compared afterwards.
  const std::vector<TColor> pixels = PixelsOf(*map.MapBitmap());
  // (5, 5) of the control shows the map image (green) before, the
  // background of the empty display after.
  EXPECT_EQ(map.Canvas()->Pixels(5, 5), 0x00FF00u);

  map.Clear();

  EXPECT_EQ(map.Canvas()->Pixels(5, 5), 0x010203u);

  EXPECT_EQ(map.CalibModel(), cmUndefined);
  EXPECT_EQ(map.CalibData().NumCalQuads, 0);
  EXPECT_TRUE(map.CalibData().MapFName.empty());
  EXPECT_TRUE(map.CalibData().Caption.empty());
  EXPECT_TRUE(map.MapImgFile().empty());
  EXPECT_EQ(map.MapImgWidth(), 0);
  EXPECT_EQ(map.MapImgHeight(), 0);
  EXPECT_EQ(PixelsOf(*map.MapBitmap()), pixels);
  EXPECT_EQ(map.Magnification(), 0.5);
  EXPECT_EQ(map.TopLeft(), (TPoint{3, 4}));
  EXPECT_EQ(map.ColorBackGnd(), 0x010203u);
  EXPECT_EQ(map.ShowGraticule(), sgPointsAndLines);
  bool valid = true;
  // After Clear there is no calibration, so the conversion reports valid as false.
  map.CalcLatitude(0, 0, valid);
  EXPECT_FALSE(valid);
}

}  // namespace
}  // namespace zyl::test
