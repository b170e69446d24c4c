// zylgeo render: the picture of a calibrated map of four coloured quadrants
// checked at pixels worked out from the calibration, view and size.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geomap/zyl_landmarks.h"
#include "tests/tools/zylgeo_runner.h"
#include "tests/viewer/viewer_test_util.h"

namespace {

namespace fs = std::filesystem;
using zyl::testing::RunZylgeo;
using zylviewer::test::ColourNear;
using zylviewer::test::Near;

// 200 x 100 pixels over 40..50 N, 0..20 E: pixel (x, y) is longitude x / 10,
// latitude 50 - y / 10. Quadrants meet at pixel (120, 40): 12 E, 46 N.
const zylviewer::test::TTestMap kMap{"map.xml", "Quadrants", "map.bmp", 40,  0,
                                     50,        20,          200,       100, 1000};
const zylviewer::test::TQuadrants kColours{QColor(220, 40, 40), QColor(40, 170, 60),
                                           QColor(230, 210, 40), QColor(170, 60, 190)};
constexpr int kSplitX = 120, kSplitY = 40;
// The view's defaults: background where no map is, graticule lines, and the
// landmark symbol (a cross) of imported landmarks.
const QColor kBackground(0xC0, 0xC0, 0xC0);
const QColor kBlue(0, 0, 255);

class RenderCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zyl::test::UseHeadlessQt(); }
  // A folder of each test's own: CTest runs the tests of this suite at once.
  void SetUp() override {
    dir = zyl::test::TempDir(std::string("render-cli-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    calib = zylviewer::test::WriteMap(dir, kMap, kColours, kSplitX, kSplitY).string();
  }

  // The map's colour at map-image pixel (X, Y).
  static QColor MapColour(double X, double Y) {
    if (Y < kSplitY) return X < kSplitX ? kColours.TopLeft : kColours.TopRight;
    return X < kSplitX ? kColours.BottomLeft : kColours.BottomRight;
  }

  // Runs render into dir/Name with the options; expects success and returns the picture.
  static QImage Render(const std::string& Name, const std::vector<std::string>& Options) {
    const std::string out = (dir / Name).string();
    std::vector<std::string> args{"render", calib, out};
    args.insert(args.end(), Options.begin(), Options.end());
    const auto r = RunZylgeo(args);
    EXPECT_EQ(r.code, 0) << r.err;
    QImage image(QString::fromStdString(out));
    EXPECT_FALSE(image.isNull()) << out;
    EXPECT_EQ(r.out, "wrote " + out + " (" + std::to_string(image.width()) + "x" +
                         std::to_string(image.height()) + ")\n");
    EXPECT_FALSE(fs::exists(fs::path(out).replace_extension(".zylgeo-part.png")));
    return image;
  }

  static int CountNear(const QImage& Image, const QColor& Colour) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) n += Near(Image.pixelColor(x, y), Colour) ? 1 : 0;
    return n;
  }

  static inline fs::path dir;
  static inline std::string calib;
};

TEST_F(RenderCliTest, DefaultPictureIsTheWholeMapPixelForPixel) {
  const QImage image = Render("default.png", {});
  ASSERT_EQ(image.size(), QSize(200, 100));
  int wrong = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (!Near(image.pixelColor(x, y), MapColour(x, y))) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(RenderCliTest, SizeMagnificationAndCentrePlaceTheMap) {
  // Picture pixels (x, y) = (map - TopLeft) * mag, TopLeft putting the
  // centre (default: the image's middle 100, 50) in the picture's middle.
  struct Probe {
    int x, y;
    QColor colour;
  };
  const struct {
    const char* name;
    std::vector<std::string> options;
    QSize size;
    std::vector<Probe> probes;
  } cases[] = {
      // Fitted: mag 0.5, the map 100 x 50 in rows 25..75, split at (60, 45).
      {"fit",
       {"--size", "100x100"},
       {100, 100},
       {{50, 10, kBackground},
        {50, 90, kBackground},
        {55, 40, kColours.TopLeft},
        {65, 40, kColours.TopRight},
        {55, 50, kColours.BottomLeft},
        {65, 50, kColours.BottomRight}}},
      // Mag 2 about 45 N 10 E (map pixel 100, 50): TopLeft (75, 25), split at (90, 30).
      {"zoomed",
       {"--size", "100x100", "--mag", "2", "--center", "45,10"},
       {100, 100},
       {{85, 25, kColours.TopLeft},
        {95, 25, kColours.TopRight},
        {85, 35, kColours.BottomLeft},
        {95, 35, kColours.BottomRight},
        {2, 2, kColours.TopLeft},
        {97, 97, kColours.BottomRight}}},
      // About 47 N 2 E (map pixel 20, 30) at mag 1: TopLeft (-40, 0); the
      // map's left edge at x 40, the split's row at y 40.
      {"off-centre",
       {"--size", "120x60", "--mag", "1", "--center", "47,2"},
       {120, 60},
       {{38, 20, kBackground},
        {41, 20, kColours.TopLeft},
        {41, 38, kColours.TopLeft},
        {41, 41, kColours.BottomLeft}}},
      // A centre off the map shows the place: nothing of the map.
      {"off-map",
       {"--size", "80x40", "--mag", "1", "--center", "60,10"},
       {80, 40},
       {{0, 0, kBackground}, {40, 20, kBackground}, {79, 39, kBackground}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = Render(std::string(c.name) + ".png", c.options);
    EXPECT_EQ(image.size(), c.size);
    for (const Probe& p : c.probes) EXPECT_TRUE(ColourNear(image, p.x, p.y, p.colour, 0));
  }
}

TEST_F(RenderCliTest, LandmarksOfEveryFormatAreDrawnAtTheirPixel) {
  // 47.5 N 5 E is map pixel (50, 25), in the top-left quadrant.
  {
    zyl::TLandMarkList list;
    list.AddLandMark(47.5, 5, 0);
    list.SaveLandmarks((dir / "marks.xml").u16string(), u"marks");
  }
  std::ofstream(dir / "marks.gpx")
      << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"47.5\" lon=\"5\"/></gpx>\n";
  std::ofstream(dir / "marks.geojson") << R"({"type":"Point","coordinates":[5,47.5]})";
  for (const char* file : {"marks.xml", "marks.gpx", "marks.geojson"}) {
    SCOPED_TRACE(file);
    const QImage image = Render(std::string(file) + ".png", {"--landmarks", (dir / file).string()});
    EXPECT_TRUE(ColourNear(image, 50, 25, kBlue, 0));
    // Only the symbol: the map stays elsewhere.
    EXPECT_TRUE(ColourNear(image, 50, 5, kColours.TopLeft, 0));
    EXPECT_TRUE(ColourNear(image, 150, 80, kColours.BottomRight, 0));
  }
}

TEST_F(RenderCliTest, SkippedLandmarksAreNamedAndThePictureIsWritten) {
  std::ofstream(dir / "mixed.geojson")
      << R"({"type":"FeatureCollection","features":[)"
      << R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[[1,41],[2,42]]}},)"
      << R"({"type":"Feature","geometry":{"type":"Point","coordinates":[5,47.5]}}]})";
  const std::string out = (dir / "mixed.png").string();
  const auto r = RunZylgeo({"render", calib, out, "--landmarks", (dir / "mixed.geojson").string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("skipped: feature 1"), std::string::npos) << r.err;
  const QImage image(QString::fromStdString(out));
  EXPECT_TRUE(ColourNear(image, 50, 25, kBlue, 0));
}

TEST_F(RenderCliTest, DataIdPicksTheSet) {
  // Set "a" names an image that is missing, set "b" the map's.
  std::string text;
  {
    std::ifstream in(calib);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t start = text.find("<geomap");
  ASSERT_NE(start, std::string::npos);
  std::string a = text.substr(start), b = a;
  a.replace(a.find("id=\"\""), 5, "id=\"a\"");
  a.replace(a.find("map.bmp"), 7, "gone.bmp");
  b.replace(b.find("id=\"\""), 5, "id=\"b\"");
  const fs::path two = dir / "two.xml";
  std::ofstream(two) << text.substr(0, start) << a << b;

  const std::string out = (dir / "two.png").string();
  EXPECT_EQ(RunZylgeo({"render", two.string(), out}).code, 1);
  EXPECT_FALSE(fs::exists(out));
  const auto r = RunZylgeo({"render", two.string(), out, "--data-id", "B"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(ColourNear(QImage(QString::fromStdString(out)), 150, 80, kColours.BottomRight, 0));
}

TEST_F(RenderCliTest, OverlaysDrawOverTheMap) {
  EXPECT_EQ(CountNear(Render("plain.png", {"--overlay", "none"}), kBlue), 0);
  // A graticule line crosses the whole picture at least once.
  EXPECT_GE(CountNear(Render("lines.png", {"--overlay", "lines"}), kBlue), 100);
}

TEST_F(RenderCliTest, FailuresWriteNothing) {
  const std::string noImage = (dir / "noimage.xml").string();
  {
    auto noImage = kMap;
    noImage.File = "noimage.xml";
    noImage.Image = "gone.bmp";
    zylviewer::test::WriteMap(dir, noImage, kColours, kSplitX, kSplitY);
    fs::remove(dir / "gone.bmp");
  }
  const std::string landmarksOnly = (dir / "lmonly.xml").string();
  {
    zyl::TLandMarkList list;
    list.AddLandMark(45, 10, 0);
    list.SaveLandmarks(fs::path(landmarksOnly).u16string(), u"marks");
  }
  std::ofstream(dir / "marks.txt") << "47.5 5\n";
  const struct {
    std::vector<std::string> args;  // after CALIB OUT
    std::string calib;
    int code;
    const char* message;
  } cases[] = {
      {{}, (dir / "missing.xml").string(), 1, "cannot open"},
      {{}, noImage, 1, "gone.bmp' not found"},
      {{}, landmarksOnly, 1, "no calibration set"},
      {{"--data-id", "nosuch"}, calib, 1, "no calibration set with id 'nosuch'"},
      {{"--landmarks", (dir / "missing.gpx").string()}, calib, 1, "cannot open"},
      {{"--landmarks", (dir / "marks.txt").string()}, calib, 2, "unknown landmark file format"},
      {{"--size", "0x10"}, calib, 2, "bad --size"},
      {{"--size", "100"}, calib, 2, "bad --size"},
      {{"--size", "10001x10"}, calib, 2, "bad --size"},
      {{"--size", "-5x10"}, calib, 2, "bad --size"},
      {{"--center", "91,0"}, calib, 2, "bad --center"},
      {{"--center", "45"}, calib, 2, "bad --center"},
      {{"--center", "45,x"}, calib, 2, "bad --center"},
      {{"--mag", "0"}, calib, 2, "bad --mag"},
      {{"--mag", "nan"}, calib, 2, "bad --mag"},
      {{"--overlay", "grid"}, calib, 2, "bad --overlay"},
      {{"--max-pixels", "19999"},
       calib,
       1,
       "map.bmp' has 200 x 100 pixels, more than the limit of 19999 pixels; --max-pixels 20000 "
       "opens it"},
      {{"--max-pixels", "0"}, calib, 2, "bad --max-pixels"},
      {{"--max-pixels", "3M"}, calib, 2, "bad --max-pixels"},
  };
  const std::string out = (dir / "failed.png").string();
  for (const auto& c : cases) {
    std::vector<std::string> args{"render", c.calib, out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.message);
    const auto r = RunZylgeo(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(fs::path(out).replace_extension(".zylgeo-part.png")));
  }
  // An output folder that does not exist.
  const auto r = RunZylgeo({"render", calib, (dir / "nofolder" / "x.png").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("its folder does not exist"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "nofolder"));
}

TEST_F(RenderCliTest, AnImageNamedInAGoneFolderIsFoundBesideTheCalibration) {
  // The set names its image with a folder that no longer exists.
  const fs::path sub = dir / "moved";
  fs::create_directories(sub);
  const fs::path moved = zylviewer::test::WriteMap(sub, kMap, kColours, kSplitX, kSplitY);
  std::string text;
  {
    std::ifstream in(moved);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = text.find("map.bmp");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "/gone-zylgeo-folder/map.bmp");
  std::ofstream(moved, std::ios::trunc) << text;

  const std::string out = (dir / "moved.png").string();
  const auto r = RunZylgeo({"render", moved.string(), out, "--size", "20x10"});
  ASSERT_EQ(r.code, 0) << r.err;
  const QImage image(QString::fromStdString(out));
  // Fitted at mag 0.1: the split at (12, 4).
  EXPECT_TRUE(ColourNear(image, 5, 2, kColours.TopLeft, 0));
  EXPECT_TRUE(ColourNear(image, 16, 8, kColours.BottomRight, 0));
}

TEST_F(RenderCliTest, NoRuntimeFolderWarningWithoutXdgRuntimeDir) {
  // The child inherits the environment: no XDG_RUNTIME_DIR, and a temporary
  // folder of this test's own to see that the tool cleans up after itself.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = runtime != nullptr ? runtime : "";
  const char* tmp = std::getenv("TMPDIR");
  const std::string keptTmp = tmp != nullptr ? tmp : "";
  const fs::path scratch = dir / "tmp";
  fs::create_directories(scratch);
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", scratch.c_str(), 1);
  const auto r = RunZylgeo({"render", calib, (dir / "plain.png").string()});
  if (runtime != nullptr) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  if (tmp != nullptr)
    setenv("TMPDIR", keptTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(scratch));
}

TEST_F(RenderCliTest, MaxPixelsOpensAnImageAboveTheDefaultLimit) {
  // One column more than the largest image the view takes by default.
  auto large = kMap;
  large.File = "large.xml";
  large.Image = "large.bmp";
  large.Width = 2001;
  large.Height = 1500;
  const std::string file = zylviewer::test::WriteMap(dir, large, kColours, 1200, 600).string();
  const std::string out = (dir / "large.png").string();
  const auto refused = RunZylgeo({"render", file, out, "--size", "200x150"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("more than the limit of 3000000 pixels; --max-pixels 3001500"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(out));
  const auto opened =
      RunZylgeo({"render", file, out, "--size", "200x150", "--max-pixels", "3001500"});
  ASSERT_EQ(opened.code, 0) << opened.err;
  const QImage image(QString::fromStdString(out));
  ASSERT_EQ(image.size(), QSize(200, 150));
  EXPECT_TRUE(zylviewer::test::ColourNear(image, 20, 20, kColours.TopLeft, 0));
  EXPECT_TRUE(zylviewer::test::ColourNear(image, 180, 130, kColours.BottomRight, 0));
}

}  // namespace
