// The atlas control, headless: the map table, selection, zoom switching by
// resolution, mouse and button handling, outlines and image look-up. The
// calibration files are written with the library's own writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geoatlas/zyl_geoatlas.h"
#include "tests/geomap/geomap_view_test_util.h"

namespace zyl {
namespace {

namespace fs = std::filesystem;

/// A map over the latitude/longitude rectangle: its corners, resolution and
/// (under cmEquiRect) calibration points that tie a 200 by 200 image to the
/// image rectangle (the corners themselves may lie inside it).
struct TTestMap {
  std::string File;     ///< file name inside the test folder
  std::string Caption;  ///< caption of the set
  double LatLo, LonLo, LatHi, LonHi;
  double Resolution;
  std::string Image;  ///< map name written into the set ("" none)
};

constexpr double kImgLatLo = 40, kImgLonLo = 0, kImgLatHi = 50, kImgLonHi = 10;
constexpr int32_t kImgSize = 200;  // 20 pixels per degree on both axes

TRect BoundsOf(const TControl* C) { return Bounds(C->Left(), C->Top(), C->Width(), C->Height()); }

class GeoAtlasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::HeadlessApp(); }

  void SetUp() override {
    dir = test::TempDir(std::string("geoatlas-") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    atlas = std::make_unique<TGeoAtlas>(nullptr);
  }

  String PathOf(const std::string& Name) const { return (dir / Name).u16string(); }

  /// Writes the calibration file of Map (first and only set) and returns its name.
  String WriteMap(const TTestMap& Map) const {
    TCalibData d;
    d.MapFName = test::U16(Map.Image);
    d.Caption = test::U16(Map.Caption);
    d.Corners = {TCoords{Map.LatHi, Map.LonLo}, TCoords{Map.LatLo, Map.LonLo},
                 TCoords{Map.LatLo, Map.LonHi}, TCoords{Map.LatHi, Map.LonHi}};
    d.Resolution = Map.Resolution;
    const TCalQuad quads[] = {{kImgLatHi, kImgLonLo, 0, 0},
                              {kImgLatHi, kImgLonHi, kImgSize, 0},
                              {kImgLatLo, kImgLonLo, 0, kImgSize},
                              {kImgLatLo, kImgLonHi, kImgSize, kImgSize}};
    for (const TCalQuad& q : quads) d.CalQuads[++d.NumCalQuads] = q;
    const String name = PathOf(Map.File);
    TTextFile f;
    f.Rewrite(name);
    WriteRawCalDataToOpenXMLFile(f, true, u"", d, cmEquiRect);
    f.Close();
    return name;
  }

  /// A white kImgSize square bitmap file.
  void WriteImage(const fs::path& Path) const {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(kImgSize, kImgSize);
    b.Canvas()->Brush()->SetColor(0xFFFFFF);
    b.Canvas()->FillRect(Rect(0, 0, kImgSize, kImgSize));
    b.SaveToFile(Path.u16string());
  }

  void RegisterAll(const std::vector<TTestMap>& Maps) {
    for (const TTestMap& s : Maps) ASSERT_TRUE(atlas->RegisterMap(WriteMap(s))) << s.File;
  }

  /// Posts a press and release of Button at view pixel (X, Y) and delivers them.
  void ClickView(TMouseButton Button, int32_t X, int32_t Y, TShiftState Shift = 0) {
    const TShiftState held = Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
    Application->PostMouseEvent(atlas->CurrentMap(), TApplication::pmkDown, Button, Shift | held, X,
                                Y);
    Application->PostMouseEvent(atlas->CurrentMap(), TApplication::pmkUp, Button, Shift, X, Y);
    Application->ProcessMessages();
  }

  String ShownCaption() const { return atlas->CurrentMap()->Caption(); }

  fs::path dir;
  std::unique_ptr<TGeoAtlas> atlas;
};

TEST_F(GeoAtlasTest, CreatesPanelButtonsSelectorViewAndCursors) {
  EXPECT_EQ(BoundsOf(atlas.get()), Bounds(100, 50, 480, 320));
  TPanel* panel = atlas->CmdPanel();
  EXPECT_EQ(panel->Parent(), atlas.get());
  EXPECT_EQ(panel->Align(), alTop);
  EXPECT_EQ(panel->Height(), 33);
  struct {
    TSpeedButton* Button;
    int32_t Left;
    bool Down;
  } buttons[] = {{atlas->PointerButton(), 3, true}, {atlas->ZoomButton(), 32, false}};
  for (const auto& b : buttons) {
    EXPECT_EQ(b.Button->Parent(), panel);
    EXPECT_EQ(BoundsOf(b.Button), Bounds(b.Left, 3, 26, 26));
    EXPECT_TRUE(b.Button->Flat());
    EXPECT_EQ(b.Button->GroupIndex(), 999);
    EXPECT_EQ(b.Button->Down(), b.Down);
    EXPECT_EQ(b.Button->NumGlyphs(), 2);
    EXPECT_EQ(b.Button->Glyph()->Width(), 40);
    EXPECT_EQ(b.Button->Glyph()->Height(), 20);
  }
  TComboBox* selector = atlas->MapSelector();
  EXPECT_EQ(selector->Parent(), panel);
  EXPECT_EQ((TPoint{selector->Left(), selector->Top()}), (TPoint{68, 5}));
  EXPECT_EQ(selector->Width(), 300);

  TGeoMap* view = atlas->CurrentMap();
  EXPECT_EQ(view->Parent(), atlas.get());
  EXPECT_EQ(BoundsOf(view), Bounds(0, 33, 480, 320 - 33));
  atlas->SetCmdPanelVisible(false);
  EXPECT_FALSE(atlas->CmdPanelVisible());
  EXPECT_EQ((TPoint{view->Top(), view->Height()}), (TPoint{0, 320}));

  const struct {
    TCursor Number;
    TPoint HotSpot;
  } cursors[] = {{1000, {6, 6}}, {1001, {0, 0}}};
  for (const auto& c : cursors) {
    const TCursorImage* image = Screen->Cursors(c.Number);
    ASSERT_NE(image, nullptr) << c.Number;
    EXPECT_EQ(image->HotSpot, c.HotSpot);
    EXPECT_EQ((TPoint{image->Image->Width(), image->Image->Height()}), (TPoint{32, 32}));
  }

  EXPECT_NE(view->EmptyMsg(), u"TGeoAtlas: Empty");
  atlas->HandleNeeded();
  ASSERT_TRUE(atlas->HandleAllocated());
  EXPECT_EQ(view->EmptyMsg(), u"TGeoAtlas: Empty");
}

TEST_F(GeoAtlasTest, RegisteringTheSameFileInOtherCaseRefreshesOneEntry) {
  RegisterAll({{"Area.xml", "old", 40, 0, 50, 10, 10, ""}});
  // Another spelling of the same name (its own file on a case-sensitive
  // system), with new contents.
  const String other = WriteMap({"area.XML", "new", 41, 1, 49, 9, 7, ""});
  const String third = WriteMap({"third.xml", "", 40, 0, 50, 10, 3, ""});
  ASSERT_TRUE(atlas->RegisterMap(other));
  ASSERT_TRUE(atlas->RegisterMap(third));
  EXPECT_FALSE(atlas->RegisterMap(PathOf("missing.xml")));
  std::ofstream(dir / "noset.xml") << "<?xml version=\"1.0\"?>\n<other/>\n";
  EXPECT_FALSE(atlas->RegisterMap(PathOf("noset.xml")));

  ASSERT_EQ(atlas->NumRegMaps(), 2);
  const TMapDefinition first = atlas->Maps(1);
  EXPECT_EQ(first.MapFName, other);  // the latest spelling, as given
  EXPECT_EQ(first.Caption, u"new");
  EXPECT_DOUBLE_EQ(first.Resolution, 7);
  EXPECT_EQ(first.Corners[gcoTopLeft], (TCoords{49, 1}));
  EXPECT_EQ(first.Corners[gcoBottomRight], (TCoords{41, 9}));
  EXPECT_EQ(atlas->Maps(2).MapFName, third);

  // Captions fill the selector, file names stand in for empty ones.
  TComboItems* items = atlas->MapSelector()->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Strings(0), u"new");
  EXPECT_EQ(items->Strings(1), third);
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), -1);
}

TEST_F(GeoAtlasTest, FullTableRefusesANewFileButRefreshesARegisteredOne) {
  const String source = WriteMap({"m.xml", "m", 40, 0, 50, 10, 10, ""});
  for (int32_t i = 1; i <= TGeoAtlas::MaxRegMaps; ++i) {
    const fs::path p = dir / ("m" + std::to_string(i) + ".xml");
    fs::copy_file(fs::path(source), p);
    ASSERT_TRUE(atlas->RegisterMap(p.u16string())) << i;
  }
  const fs::path extra = dir / "extra.xml";
  fs::copy_file(fs::path(source), extra);
  EXPECT_FALSE(atlas->RegisterMap(extra.u16string()));
  EXPECT_EQ(atlas->NumRegMaps(), TGeoAtlas::MaxRegMaps);
  EXPECT_EQ(atlas->MapSelector()->Items()->Count(), TGeoAtlas::MaxRegMaps);
  EXPECT_EQ(atlas->Maps(TGeoAtlas::MaxRegMaps).MapFName, (dir / "m200.xml").u16string());
  EXPECT_EQ(atlas->Maps(TGeoAtlas::MaxRegMaps + 1), TMapDefinition{});

  const String respelt = (dir / "M7.XML").u16string();
  WriteMap({"M7.XML", "seven", 40, 0, 50, 10, 10, ""});
  EXPECT_TRUE(atlas->RegisterMap(respelt));
  EXPECT_EQ(atlas->NumRegMaps(), TGeoAtlas::MaxRegMaps);
  EXPECT_EQ(atlas->Maps(7).Caption, u"seven");
}

TEST_F(GeoAtlasTest, ZoomPicksByResolutionAndPosition) {
  RegisterAll({{"r10.xml", "10", 40, 0, 50, 10, 10, ""},
               {"r5.xml", "5", 44, 4, 46, 6, 5, ""},
               {"r46.xml", "4.6", 44, 4, 46, 6, 4.6, ""},
               {"r1.xml", "1", 44, 4, 46, 6, 1, ""},
               {"r5b.xml", "5b", 44, 4, 46, 6, 5, ""},  // ties with "5", later in the table
               {"far.xml", "far", 10, 10, 20, 20, 2, ""}});
  const struct {
    bool In;
    double Lat, Lon, Resolution, MinResDiff;
    bool Switched;
    const char16_t* Caption;  // shown afterwards
  } cases[] = {
      {true, 45, 5, 10, 10, true, u"5"},      // 5, 4.6, 1 qualify: the least detailed
      {true, 45, 5, 5, 10, true, u"1"},       // 4.6 is only 8 % finer
      {true, 45, 5, 5, 5, true, u"4.6"},      // unless 8 % suffice
      {false, 45, 5, 4.6, 10, true, u"5"},    // the most detailed coarser one
      {false, 45, 5, 1, 10, true, u"4.6"},    //
      {false, 45, 5, 10, 10, false, u"4.6"},  // nothing coarser: no change
      {true, 45, 5, 1, 10, false, u"4.6"},    // nothing finer
      {true, 41, 1, 20, 10, true, u"10"},     // only the 10 m map covers it
      {true, 47, 5, 5, 10, false, u"10"},     // outside every finer map
      {true, 45, 5, 0, 10, false, u"10"},     // no current resolution
      {true, 45, 5, -3, 10, false, u"10"},    //
      {false, 50, 5, 1, 10, false, u"10"},    // on an edge is outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.In ? "in " : "out ") << c.Lat << ", " << c.Lon << " from " << c.Resolution);
    atlas->SetMinResDiff(c.MinResDiff);
    const bool switched = c.In ? atlas->ZoomIn(c.Lat, c.Lon, c.Resolution)
                               : atlas->ZoomOut(c.Lat, c.Lon, c.Resolution);
    EXPECT_EQ(switched, c.Switched);
    EXPECT_EQ(ShownCaption(), c.Caption);
    const int32_t selected = atlas->MapSelector()->ItemIndex();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(atlas->Maps(selected + 1).Caption, c.Caption);
  }
  // A chosen map whose file has gone switches nothing.
  fs::remove(fs::path(atlas->Maps(2).MapFName));
  EXPECT_FALSE(atlas->ZoomIn(45, 5, 10));
  EXPECT_EQ(ShownCaption(), u"10");
}

// A zoom click from a fitted overview shows the detailed map at its own
// scale or larger, filling the view and centred on the position; a larger
// magnification stays.
TEST_F(GeoAtlasTest, ZoomInShowsTheDetailedMapLargeEnoughToCentreThePosition) {
  WriteImage(dir / "img.bmp");
  RegisterAll({{"over.xml", "over", 40, 0, 50, 10, 10, "img.bmp"},
               {"detail.xml", "detail", 40, 0, 50, 10, 1, "img.bmp"}});
  atlas->SetBounds(0, 0, 500, 400);
  TGeoMap& view = *atlas->CurrentMap();
  const double fill = std::max(view.Width() / double(kImgSize), view.Height() / double(kImgSize));
  ASSERT_GT(fill, 1);  // the view is larger than the image
  const struct { double MagBefore, MagAfter; } cases[] = {{0.5, fill}, {4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MagBefore);
    ASSERT_TRUE(atlas->SelectMap(1));
    view.SetMagnification(c.MagBefore);
    ASSERT_TRUE(atlas->ZoomIn(45.5, 5.5, 10));
    EXPECT_EQ(ShownCaption(), u"detail");
    EXPECT_DOUBLE_EQ(view.Magnification(), c.MagAfter);
  }
  // At four times, the view (about 120 by 90 map pixels) fits around the
  // position's pixel (110, 90): it is centred.
  const TPoint centre = view.ControlToMapImage(TPoint{view.Width() / 2, view.Height() / 2});
  EXPECT_NEAR(centre.X, 110, 1);
  EXPECT_NEAR(centre.Y, 90, 1);
  // Zooming out keeps the magnification.
  ASSERT_TRUE(atlas->ZoomOut(45.5, 5.5, 1));
  EXPECT_EQ(view.Magnification(), 4);
}

TEST_F(GeoAtlasTest, UnregisteringMovesTheTableAndReselects) {
  RegisterAll({{"a.xml", "A", 40, 0, 50, 10, 10, ""}, {"b.xml", "B", 40, 0, 50, 10, 5, ""}});
  const TMapDefinition b = atlas->Maps(2);
  ASSERT_TRUE(atlas->SelectMap(1));
  atlas->UnregisterMap(0);
  atlas->UnregisterMap(3);
  EXPECT_EQ(atlas->NumRegMaps(), 2);

  // The selected map goes: the one moving into its place is loaded.
  atlas->UnregisterMap(1);
  EXPECT_EQ(atlas->NumRegMaps(), 1);
  EXPECT_EQ(atlas->Maps(1), b);
  EXPECT_EQ(atlas->Maps(2), b);  // the slot keeps the copy that moved down
  EXPECT_EQ(atlas->Maps(0), TMapDefinition{});
  EXPECT_EQ(atlas->Maps(201), TMapDefinition{});
  EXPECT_EQ(ShownCaption(), u"B");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 0);

  // The last and selected map goes: nothing moves in, the view stays.
  RegisterAll({{"c.xml", "C", 40, 0, 50, 10, 2, ""}});
  ASSERT_TRUE(atlas->SelectMap(2));
  atlas->UnregisterMap(2);
  EXPECT_EQ(atlas->NumRegMaps(), 1);
  EXPECT_EQ(ShownCaption(), u"C");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), -1);
  EXPECT_EQ(atlas->MapSelector()->Items()->Count(), 1);
}

TEST_F(GeoAtlasTest, SelectingAPointBasedSetReportsWhatWasRead) {
  RegisterAll({{"a.xml", "A", 40, 0, 50, 10, 10, ""}, {"b.xml", "B", 40, 0, 50, 10, 5, ""}});
  // The view's loader alone reports such a set as not usable.
  TGeoMap probe(nullptr);
  ASSERT_FALSE(probe.LoadCalDataFromXML(atlas->Maps(1).MapFName, u""));
  ASSERT_EQ(probe.CalibModel(), cmEquiRect);

  EXPECT_TRUE(atlas->SelectMap(1));
  EXPECT_EQ(ShownCaption(), u"A");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 0);
  EXPECT_FALSE(atlas->SelectMap(0));
  EXPECT_FALSE(atlas->SelectMap(3));

  // A registered file that has gone reads nothing: the selector stays.
  fs::remove(fs::path(atlas->Maps(2).MapFName));
  EXPECT_FALSE(atlas->SelectMap(2));
  EXPECT_EQ(ShownCaption(), u"A");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 0);

  // The user's pick in the selector loads the map, then raises the event.
  std::vector<String> seen;
  atlas->SetOnCBoxMapsChange([&](TObject* Sender) {
    EXPECT_EQ(Sender, atlas.get());
    seen.push_back(ShownCaption());
  });
  ASSERT_TRUE(atlas->RegisterMap(WriteMap({"c.xml", "C", 40, 0, 50, 10, 2, ""})));
  atlas->MapSelector()->Select(2);
  EXPECT_EQ(seen, std::vector<String>{u"C"});
}

TEST_F(GeoAtlasTest, ButtonsSwitchModeAndRaiseClickThenTheirEvent) {
  std::vector<std::string> events;
  atlas->SetOnClick([&](TObject* S) { events.push_back(S == atlas.get() ? "click" : "?"); });
  atlas->SetOnZoomButClick([&](TObject*) { events.push_back("zoom"); });
  atlas->SetOnPointerButClick([&](TObject*) { events.push_back("pointer"); });
  const struct {
    TSpeedButton* Button;
    TCursor Cursor;
    bool AllowPan;
    const char* Event;
  } cases[] = {{atlas->ZoomButton(), 1000, false, "zoom"},
               {atlas->ZoomButton(), 1000, false, "zoom"},  // stays down
               {atlas->PointerButton(), crHandPoint, true, "pointer"}};
  for (const auto& c : cases) {
    events.clear();
    c.Button->Click();
    EXPECT_TRUE(c.Button->Down());
    EXPECT_NE(atlas->ZoomButton()->Down(), atlas->PointerButton()->Down());
    EXPECT_EQ(atlas->Cursor(), c.Cursor);
    EXPECT_EQ(atlas->CurrentMap()->AllowPan(), c.AllowPan);
    EXPECT_EQ(events, (std::vector<std::string>{"click", c.Event}));
  }
}

TEST_F(GeoAtlasTest, ViewMouseEventsReachTheAtlas) {
  std::vector<std::string> events;
  const auto where = [](int32_t X, int32_t Y) {
    return std::to_string(X) + "," + std::to_string(Y);
  };
  atlas->SetOnMouseDown([&](TObject* S, TMouseButton B, TShiftState Shift, int32_t X, int32_t Y) {
    events.push_back("down" + std::to_string(B) + "/" + std::to_string(Shift) + "@" + where(X, Y));
    EXPECT_EQ(S, atlas.get());
  });
  atlas->SetOnMouseUp([&](TObject*, TMouseButton B, TShiftState, int32_t X, int32_t Y) {
    events.push_back("up" + std::to_string(B) + "@" + where(X, Y));
  });
  atlas->SetOnMouseMove([&](TObject*, TShiftState, int32_t X, int32_t Y) {
    events.push_back("move@" + where(X, Y));
  });
  atlas->SetOnClick([&](TObject*) { events.push_back("click"); });
  atlas->SetOnDblClick([&](TObject*) { events.push_back("dblclick"); });

  ClickView(mbLeft, 50, 60, ssCtrl);
  Application->PostMouseEvent(atlas->CurrentMap(), TApplication::pmkMove, mbLeft, 0, 70, 80);
  Application->ProcessMessages();
  atlas->CurrentMap()->DblClick();
  const std::string downShift = std::to_string(ssCtrl | ssLeft);
  EXPECT_EQ(events, (std::vector<std::string>{"down0/" + downShift + "@50,60", "up0@50,60", "click",
                                              "move@70,80", "dblclick"}));
}

TEST_F(GeoAtlasTest, ZoomClicksSwitchMapsWhereTheyCover) {
  WriteImage(dir / "a.bmp");
  RegisterAll({{"a.xml", "A", 40, 0, 50, 10, 10, "a.bmp"},
               {"fine.xml", "fine", 44, 4, 46, 6, 5, ""},
               {"coarse.xml", "coarse", 40, 0, 45, 5, 20, ""},
               {"origin.xml", "origin", -1, -1, 1, 1, 50, ""}});
  // Without a map the view converts no position: a zoom click there is not
  // one at 0 N 0 E.
  atlas->ZoomButton()->Click();
  ClickView(mbRight, 100, 100);
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), -1);
  EXPECT_EQ(atlas->CurrentMap()->CalibModel(), cmUndefined);

  ASSERT_TRUE(atlas->SelectMap(1));
  ASSERT_EQ(atlas->CurrentMap()->MapImgWidth(), kImgSize);

  // Image pixel (x, y) is latitude 50 - y / 20, longitude x / 20.
  ClickView(mbRight, 150, 50);  // 47.5 N 7.5 E: no coarser map there
  EXPECT_EQ(ShownCaption(), u"A");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 0);
  ClickView(mbLeft, 20, 20);  // 49 N 1 E: no finer map there
  EXPECT_EQ(ShownCaption(), u"A");

  ClickView(mbLeft, 100, 100);  // 45 N 5 E
  EXPECT_EQ(ShownCaption(), u"fine");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 1);

  // The zoom click magnified the view: back to one image pixel per pixel.
  ASSERT_TRUE(atlas->SelectMap(1));
  atlas->CurrentMap()->SetMagnification(1);
  ClickView(mbRight, 40, 160);  // 42 N 2 E
  EXPECT_EQ(ShownCaption(), u"coarse");

  // In pointer mode a click switches nothing.
  ASSERT_TRUE(atlas->SelectMap(1));
  atlas->PointerButton()->Click();
  ClickView(mbLeft, 100, 100);
  EXPECT_EQ(ShownCaption(), u"A");
}

TEST_F(GeoAtlasTest, OutlinesOfTheOtherMapsAreDrawnOverTheView) {
  WriteImage(dir / "a.bmp");
  // A's corners and B's lie inside the image: A 20..180, B 40..160 pixels.
  RegisterAll({{"a.xml", "A", 41, 1, 49, 9, 10, "a.bmp"},
               {"b.xml", "B", 42, 2, 48, 8, 5, ""},
               {"far.xml", "far", -10, -10, -5, -5, 5, ""}});
  const TColor outline = 0x00FF00;
  atlas->SetMapOutlineColor(outline);
  // The picture SelectMap leaves, with no repaint after it.
  ASSERT_TRUE(atlas->SelectMap(1));
  TGeoMap* view = atlas->CurrentMap();
  ASSERT_EQ(view->MapImgWidth(), kImgSize);
  ASSERT_EQ(view->TopLeft(), (TPoint{0, 0}));
  const TColor white = view->Canvas()->Pixels(100, 100);

  const TPoint edgesOfB[] = {{100, 40}, {40, 100}, {100, 160}, {160, 100}};
  const TPoint edgesOfA[] = {{100, 20}, {20, 100}, {100, 180}, {180, 100}};
  for (const TPoint p : edgesOfB) EXPECT_EQ(view->Canvas()->Pixels(p.X, p.Y), outline);
  for (const TPoint p : edgesOfA) EXPECT_EQ(view->Canvas()->Pixels(p.X, p.Y), white);

  atlas->SetMapOutlineVisible(false);
  for (const TPoint p : edgesOfB) EXPECT_EQ(view->Canvas()->Pixels(p.X, p.Y), white);
}

TEST_F(GeoAtlasTest, MapImagesAreLookedForBesideTheirCalibrationFiles) {
  // The set names an image in a folder that does not hold it.
  fs::create_directories(dir / "maps");
  fs::create_directories(dir / "elsewhere");
  WriteImage(dir / "maps" / "m.bmp");
  WriteImage(dir / "elsewhere" / "e.bmp");
  const std::string wrongFolder = (dir / "nowhere" / "m.bmp").string();
  const String cal = WriteMap({"maps/m.xml", "M", 40, 0, 50, 10, 10, wrongFolder});
  const String elsewhere =
      WriteMap({"e.xml", "E", 40, 0, 50, 10, 10, (dir / "elsewhere" / "e.bmp").string()});

  // Before any selection the view's own requests go where the set says.
  TGeoMap* view = atlas->CurrentMap();
  view->LoadCalDataFromXML(elsewhere, u"");
  EXPECT_EQ(view->MapImgWidth(), kImgSize);

  ASSERT_TRUE(atlas->RegisterMap(cal));
  ASSERT_TRUE(atlas->SelectMap(1));
  EXPECT_EQ(view->MapImgWidth(), kImgSize);
  EXPECT_EQ(view->MapImgHeight(), kImgSize);
}

}  // namespace
}  // namespace zyl
