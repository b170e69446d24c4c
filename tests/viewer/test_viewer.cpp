// The viewer without a window: the snapshot mode run as the real program on
// calibrated maps and landmark files written to a temporary folder, and in
// process the opening of files and the status-bar texts.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QUrl>
#include <string>
#include <vector>

#include "geomap/zyl_lmexchange.h"
#include "tests/geomap/geomap_view_test_util.h"
#include "tests/viewer/viewer_test_util.h"
#include "viewer_files.h"
#include "viewer_status.h"
#include "viewer_window.h"

namespace zylviewer {
namespace {

namespace fs = test::fs;
using fs::path;

// The four quadrant colours, in the order that kColours hands them on: red top-left, green
// top-right, yellow bottom-left, grey bottom-right, as the snapshot probes expect.
const QColor kRed(220, 30, 30), kGreen(30, 160, 30), kYellow(230, 220, 40), kGrey(120, 120, 120);
const QColor kBlue(0, 0, 255);  // landmark symbols and map outlines
const test::TQuadrants kColours{kRed, kGreen, kYellow, kGrey};

// 40 pixels per degree; quadrants meet at 45° N, 5° E.
const test::TTestMap kOverview{
    "overview.xml", "Overview", "overview.bmp", 40, 0, 50, 10, 400, 400, 2800};
// Nested inside: its outline spans overview pixels 160..240 on both axes.
const test::TTestMap kDetail{"detail.xml", "Detail", "detail.bmp", 44, 4, 46, 6, 400, 400, 550};

// Goes through std::string, so the path reaches Qt in its narrow form.
QString Q(const path& p) { return QString::fromStdString(p.string()); }

// Exit stays -1 when the program has not finished in time, becomes -2 when it did not exit
// normally (a crash), and is otherwise its exit code.
struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

// Runs the program with a display-free environment (it must choose the
// offscreen platform itself) and ZYL_SAMPLE_ATLAS set only when given.
TRun RunViewer(const QStringList& Args, const QString& SampleAtlas = {}) {
  // Starts from the caller's environment so that everything else is kept, then strips the display
  // variables and any ZYL_SAMPLE_ATLAS inherited from outside, so that no outer setting can choose
  // the platform or an atlas.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZYL_SAMPLE_ATLAS"})
    env.remove(QString::fromLatin1(name));
  if (!SampleAtlas.isEmpty()) env.insert(QStringLiteral("ZYL_SAMPLE_ATLAS"), SampleAtlas);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(ZYL_VIEWER_EXE), Args);
  TRun r;
  // Two-minute limit; on timeout the result keeps Exit -1 and empty outputs.
  if (!p.waitForFinished(120000)) return r;
  r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.Out = p.readAllStandardOutput().toStdString();
  r.Err = p.readAllStandardError().toStdString();
  return r;
}

// One headless application serves the whole suite; each test gets its own temporary folder named
// after the test, so the files of different tests never meet.
class ViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zyl::test::HeadlessApp(); }
  void SetUp() override {
    dir = zyl::test::TempDir(std::string("viewer-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Writes the sheet's calibration and image with the four quadrant colours and returns the path
  // that the tests open as the map.
  path Map(const test::TTestMap& Sheet) { return test::WriteMap(dir, Sheet, kColours, 200, 200); }
  // Writes Text through the library's text file under a UTF-16 path and returns the file's path.
  path WriteText(const std::string& Name, const std::string& Text) {
    zyl::TTextFile f;
    f.Rewrite((dir / Name).u16string());
    f.Write(zyl::test::U16(Text));
    f.Close();
    return dir / Name;
  }
  // A waypoint at 47° N 2° E and a track point at 42° N 8° E.
  path Gpx() {
    // With 40 pixels per degree from 50° N and 0° E, the waypoint falls on overview pixel (2·40,
    // 3·40) = (80, 120) and the track point on (8·40, 8·40) = (320, 320), where the snapshot
    // probes look for blue.
    return WriteText("trip.gpx",
                     "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                     "<wpt lat=\"47\" lon=\"2\"><name>camp</name></wpt>\n"
                     "<trk><trkseg><trkpt lat=\"42\" lon=\"8\"/></trkseg></trk>\n</gpx>\n");
  }
  path dir;
};

// All three files go to one run: the first map is shown, the second as an outline, the GPX points
// as symbols.
TEST_F(ViewerTest, SnapshotShowsFirstMapOutlinesWaypointsAndTrackPoints) {
  const path overview = Map(kOverview), detail = Map(kDetail), gpx = Gpx();
  // Overview pixels of the checks (magnification 1); the view fits the map
  // at the top-left, so a smaller snapshot scales them.
  struct {
    int W, H;
    double Mag;
  } sizes[] = {{400, 400, 1.0}, {200, 300, 0.5}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H));
    // Each size writes its own picture.
    const path png = dir / ("view" + std::to_string(s.W) + ".png");
    const TRun run =
        RunViewer({QStringLiteral("--snapshot"), Q(png), QStringLiteral("--size"),
                   QStringLiteral("%1x%2").arg(s.W).arg(s.H), Q(overview), Q(detail), Q(gpx)});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // On success the only output is the picture's path and a newline.
    EXPECT_EQ(run.Out, png.string() + "\n");
    const QImage image(Q(png));
    ASSERT_EQ(image.size(), QSize(s.W, s.H));
    // The detail sheet spans 44..46° N and 4..6° E, so its outline runs along overview pixels
    // 160..240; (180, 160) lies on its top edge and (160, 220) on its left. (100, 100) checks that
    // nothing is drawn away from the points.
    const struct {
      int X, Y;
      QColor Colour;
      const char* What;
    } probes[] = {
        {40, 40, kRed, "top-left quadrant"},       {360, 40, kGreen, "top-right quadrant"},
        {40, 360, kYellow, "bottom-left"},         {360, 360, kGrey, "bottom-right"},
        {80, 120, kBlue, "waypoint symbol"},       {320, 320, kBlue, "track point symbol"},
        {180, 160, kBlue, "detail outline top"},   {160, 220, kBlue, "detail outline left"},
        {100, 100, kRed, "no mark off the points"}};
    for (const auto& p : probes) {
      SCOPED_TRACE(p.What);
      // Truncates, so at 0.5 the waypoint pixel (80, 120) becomes (40, 60).
      const int x = static_cast<int>(p.X * s.Mag), y = static_cast<int>(p.Y * s.Mag);
      // Blue marks are thin lines or small symbols and are checked with 1 as the last argument;
      // the filled quadrants must match with 0.
      EXPECT_TRUE(test::ColourNear(image, x, y, p.Colour, p.Colour == kBlue ? 1 : 0));
    }
  }
}

// No file arguments: the folder named in ZYL_SAMPLE_ATLAS is opened with every map and landmark
// file in it.
TEST_F(ViewerTest, SnapshotOpensSampleAtlasFolderWithItsLandmarkFile) {
  Map(kOverview);
  zyl::TLandMarkList capitals;
  // 43° N is 7 degrees below 50°, so y = 280; 6° E gives x = 240.
  capitals.AddLandMark(43, 6, 0);  // overview pixel (240, 280)
  capitals.SaveLandmarks((dir / "capitals.xml").u16string(), u"");
  // An XML file of another kind must not make the run fail; the run still has to exit with 0.
  WriteText("notes.xml", "<?xml version=\"1.0\"?>\n<notes/>\n");  // neither: passed over
  const path png = dir / "sample.png";
  const TRun run = RunViewer({QStringLiteral("--snapshot"), Q(png)}, Q(dir));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const QImage image(Q(png));
  ASSERT_EQ(image.size(), QSize(1024, 768));
  // The default size fits the 400-pixel map at magnification 768 / 400.
  const double mag = 768.0 / 400;
  EXPECT_TRUE(
      test::ColourNear(image, static_cast<int>(240 * mag), static_cast<int>(280 * mag), kBlue, 1));
  EXPECT_TRUE(test::ColourNear(image, static_cast<int>(100 * mag), static_cast<int>(300 * mag),
                               kYellow, 0));
}

// Each case must exit with 1, name its problem on stderr, print nothing on stdout and write no
// picture.
TEST_F(ViewerTest, SnapshotErrorsGoToStderrWithExitOneAndNoPicture) {
  const path overview = Map(kOverview);
  const path junk =
      WriteText("junk.xml", "<?xml version=\"1.0\"?>\n<shopping><item/></shopping>\n");
  const path badGpx = WriteText("bad.gpx", "<gpx><wpt lat=\"1\"");
  const path text = WriteText("readme.txt", "hello\n");
  // A copy of the detail sheet whose image is deleted once written, so its calibration points to a
  // file that is not there.
  test::TTestMap noImage = kDetail;
  noImage.File = "noimage.xml";
  noImage.Image = "missing.bmp";
  const path noImageMap = test::WriteMap(dir, noImage, kColours, 1, 1);
  fs::remove(dir / "missing.bmp");
  const path png = dir / "out.png";
  const struct {
    QStringList Args;
    std::string Message;
  } cases[] = {
      {{Q(junk)}, "neither a calibration nor a landmark file"},
      {{Q(dir / "absent.xml")}, "no such file or folder"},
      {{Q(text)}, "unknown file type"},
      {{Q(overview), Q(badGpx)}, "bad.gpx"},
      {{Q(noImageMap)}, "not found"},
      {{Q(Gpx())}, "no calibrated map"},
      {{}, "nothing to show"},
      {{QStringLiteral("--size"), QStringLiteral("0x10"), Q(overview)}, "--size"},
      {{QStringLiteral("--size"), QStringLiteral("12"), Q(overview)}, "--size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    // Removed before each run, so the check that no picture exists only sees what this run did.
    fs::remove(png);
    // The snapshot arguments come first, then each case's own arguments, which may be none.
    const TRun run = RunViewer(QStringList{QStringLiteral("--snapshot"), Q(png)} + c.Args);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(fs::exists(png));
  }
}

TEST_F(ViewerTest, OpenAppendsLandmarksKeepsSelectionAndGoesOnAfterErrors) {
  zyl::TGeoAtlas atlas(nullptr);
  // The missing file comes first: opening goes on, registers the map, adds both GPX points and
  // reports the one error under the file's name.
  const TOpenReport first = OpenPaths(atlas, {Q(dir / "absent.gpx"), Q(Map(kOverview)), Q(Gpx())});
  EXPECT_EQ(first.MapsRegistered, 1);
  EXPECT_EQ(first.LandMarksAdded, 2);
  ASSERT_EQ(first.Errors.size(), 1);
  EXPECT_TRUE(first.Errors[0].contains(QStringLiteral("absent.gpx")));
  EXPECT_EQ(atlas.MapSelector()->ItemIndex(), 0);
  EXPECT_EQ(atlas.CurrentMap()->MapImgWidth(), 400);

  // A second opening adds a map and a landmark set: the shown map stays
  // selected and the waypoints stay.
  zyl::TLandMarkList more;
  // Inside both the overview and the detail sheet.
  more.AddLandMark(45.5, 5.5, 0);
  more.SaveLandmarks((dir / "more.xml").u16string(), u"");
  const TOpenReport second = OpenPaths(atlas, {Q(Map(kDetail)), Q(dir / "more.xml")});
  EXPECT_TRUE(second.Errors.isEmpty()) << ErrorText(second).toStdString();
  EXPECT_EQ(second.LandMarksAdded, 1);
  EXPECT_EQ(atlas.NumRegMaps(), 2);
  EXPECT_EQ(atlas.MapSelector()->ItemIndex(), 0);
  EXPECT_EQ(atlas.CurrentMap()->Caption(), u"Overview");
  // Two points from the GPX file plus the one from more.xml.
  ASSERT_EQ(atlas.CurrentMap()->NumLandMarks(), 3);
  // The landmarks belong to the atlas and not to the map: after switching to the second map all
  // three are still there, the newest last at index 3.
  ASSERT_TRUE(atlas.SelectMap(2));
  EXPECT_EQ(atlas.CurrentMap()->NumLandMarks(), 3);
  EXPECT_EQ(atlas.CurrentMap()->LandMarkData(3).Latitude, 45.5);
}

TEST_F(ViewerTest, OpeningALongTrackRepaintsTheViewOnce) {
  zyl::TGeoAtlas atlas(nullptr);
  ASSERT_TRUE(OpenPaths(atlas, {Q(Map(kOverview))}).Errors.isEmpty());
  std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  // 300 points from 41° N northward in steps of 0.02°, all within the overview's 40..50° N at 5°
  // E.
  for (int i = 0; i < 300; ++i)
    gpx += "<trkpt lat=\"" + std::to_string(41 + i * 0.02) + "\" lon=\"5\"/>\n";
  gpx += "</trkseg></trk></gpx>\n";
  const path track = WriteText("track.gpx", gpx);
  // Counts from here on, so the repaint that opening the map caused is left out.
  const auto repaints = zyl::test::CountRepaints(*atlas.CurrentMap());
  const TOpenReport report = OpenPaths(atlas, {Q(track)});
  EXPECT_EQ(report.LandMarksAdded, 300);
  // One repaint for all 300 points, not one per point.
  EXPECT_EQ(*repaints, 1);
}

TEST_F(ViewerTest, StatusTextsGivePositionUtmPixelAndMap) {
  // 1000 pixels per degree: pixel (x, y) is (LatHi - y / 1000, LonLo + x / 1000).
  const test::TTestMap north{"north.xml", "Berlin", "north.bmp", 52, 13, 53, 14, 1000, 1000, 67.8};
  // No caption, so the map status names the file, and a scale of 0 leaves out the m/pixel part.
  // Pixel (500, 500) is −34.5° and −58.5°, shown as 34.5° S and 58.5° W in zone 21 with the
  // southern hemisphere's S.
  const test::TTestMap south{"south.xml", "", "south.bmp", -35, -59, -34, -58, 1000, 1000, 0};
  const struct {
    test::TTestMap Sheet;
    int32_t X, Y;
    const char* Position;  // pattern
    const char* Map;       // pattern
  } cases[] = {
      {north, 400, 500,
       "^52\\.50000° N  13\\.40000° E   UTM 33N 391391 E 5817855 N   pixel 400, 500$",
       "^Berlin  67\\.8 m/pixel$"},
      {south, 500, 500,
       "^34\\.50000° S  58\\.50000° W   UTM 21S [0-9]+ E [0-9]+ N   pixel 500, 500$",
       "^south\\.xml$"},
      {north, 1200, 10, "^outside the map   pixel 1200, 10$", "^Berlin"},
      {north, -3, 10, "^outside the map   pixel -3, 10$", "^Berlin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    // A fresh atlas for each case, so both texts can be checked before any map is open.
    zyl::TGeoAtlas atlas(nullptr);
    EXPECT_EQ(PositionStatus(*atlas.CurrentMap(), 10, 10), QStringLiteral("no map"));
    EXPECT_EQ(MapStatus(atlas), QStringLiteral("no map"));
    const TOpenReport report = OpenPaths(atlas, {Q(Map(c.Sheet))});
    ASSERT_TRUE(report.Errors.isEmpty()) << ErrorText(report).toStdString();
    zyl::TGeoMap& view = *atlas.CurrentMap();
    // Fixes magnification and origin, so that the result does not hang on how the view fit the map
    // when it opened.
    view.SetMagnification(1);
    view.SetTopLeft(zyl::TPoint{0, 0});
    const QString position = PositionStatus(view, c.X, c.Y);
    // The patterns are anchored, so the whole text must match, not just a part of it.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.Position)).match(position).hasMatch())
        << position.toStdString();
    const QString map = MapStatus(atlas);
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.Map)).match(map).hasMatch())
        << map.toStdString();
  }
}

}  // namespace
}  // namespace zylviewer

namespace zylviewer {
namespace {

TEST_F(ViewerTest, WindowOpensDroppedFiles) {
  TViewerWindow window;
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(Q(Map(kOverview))), QUrl::fromLocalFile(Q(Gpx()))});
  // The window must accept a drag that carries file URLs before the drop opens them.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(window.Atlas().NumRegMaps(), 1);
  EXPECT_EQ(window.Atlas().CurrentMap()->NumLandMarks(), 2);
  // The map status gives the caption and the scale with one decimal.
  EXPECT_EQ(window.MapText(), QStringLiteral("Overview  2800.0 m/pixel"));

  QMimeData text;
  text.setText(QStringLiteral("not a file"));
  // Plain text with no URLs must be refused when the drag enters.
  QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

}  // namespace
}  // namespace zylviewer

namespace zylviewer {
namespace {

TEST_F(ViewerTest, ProgressBarShowsWhileTheMapImageLoads) {
  TViewerWindow window;
  window.show();
  auto* bar = window.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  // Watch the window's own handler from behind.
  zyl::TGeoMap& view = *window.Atlas().CurrentMap();
  // The handler that the window installed; the wrapper below calls it first, so the window still
  // handles every event before the bar is checked.
  const zyl::TProgressEvent shown = view.OnDataLoading();
  ASSERT_TRUE(shown);
  int running = 0, visibleWhileRunning = 0;
  view.SetOnDataLoading([&](zyl::TObject* Sender, zyl::TProgressStage Stage, uint8_t Percent,
                            bool Redraw, const zyl::TRect& R, const zyl::String& Msg) {
    shown(Sender, Stage, Percent, Redraw, R, Msg);
    if (Stage != zyl::psRunning) return;
    ++running;
    // A hit only when the bar is visible and already shows this event's percent.
    if (bar->isVisible() && bar->value() == Percent) ++visibleWhileRunning;
  });
  window.Open({Q(Map(kOverview))});
  EXPECT_EQ(window.Atlas().CurrentMap()->MapImgWidth(), 400);
  EXPECT_GT(running, 0);
  EXPECT_EQ(visibleWhileRunning, running);
  // Once loading ends the bar is hidden again.
  EXPECT_FALSE(bar->isVisible());
}

}  // namespace
}  // namespace zylviewer

namespace zylviewer {
namespace {

// The window opened with no paths, as zylgeo-viewer starts without
// arguments: the sample atlas when there is one, else the view says how to
// open maps.
TEST_F(ViewerTest, WindowWithoutPathsOpensTheSampleAtlasOrSaysWhatToDo) {
  // Saved here and put back at the end, and unset meanwhile so that only this test decides where a
  // sample atlas comes from.
  const QByteArray before = qgetenv("ZYL_SAMPLE_ATLAS");
  qunsetenv("ZYL_SAMPLE_ATLAS");
  {
    TViewerWindow window;
    window.show();
    // The second argument is the program's folder; this one has no sample-atlas subfolder.
    window.OpenAtStart({}, Q(dir));  // no sample-atlas folder beside the "program"
    EXPECT_EQ(window.Atlas().NumRegMaps(), 0);
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(window.Atlas().CurrentMap()->EmptyMsg().rfind(u"No map open: File > Open", 0), 0u);
  }
  const path sample = dir / "sample-atlas";
  fs::create_directories(sample);
  test::WriteMap(sample, kOverview, kColours, 200, 200);
  // The same atlas is found either beside the program or through the variable, while the program's
  // folder points elsewhere.
  for (const bool fromEnvironment : {false, true}) {
    SCOPED_TRACE(fromEnvironment ? "ZYL_SAMPLE_ATLAS" : "sample-atlas beside the program");
    if (fromEnvironment) qputenv("ZYL_SAMPLE_ATLAS", Q(sample).toLocal8Bit());
    TViewerWindow window;
    window.show();
    window.OpenAtStart({}, fromEnvironment ? Q(dir / "elsewhere") : Q(dir));
    EXPECT_EQ(window.Atlas().CurrentMap()->MapImgWidth(), 400);
    EXPECT_EQ(window.MapText(), QStringLiteral("Overview  2800.0 m/pixel"));
  }
  qputenv("ZYL_SAMPLE_ATLAS", before);
  if (before.isEmpty()) qunsetenv("ZYL_SAMPLE_ATLAS");
}

// A map image above the limit is named with its size and the way past the
// limit; --max-pixels (pixels or megapixels) opens it.
TEST_F(ViewerTest, MaxPixelsOpensAnImageAboveTheLimitThatTheMessageNames) {
  const path overview = Map(kOverview);  // 400 x 400 = 160,000 pixels
  const path png = dir / "limit.png";
  const TRun refused =
      RunViewer({QStringLiteral("--snapshot"), Q(png), QStringLiteral("--max-pixels"),
                 QStringLiteral("0.1M"), Q(overview)});
  EXPECT_EQ(refused.Exit, 1);
  EXPECT_NE(refused.Err.find("Map image \"" + (dir / "overview.bmp").string() +
                             "\" has 400 x 400 pixels (160,000), more than the limit of 100,000 "
                             "pixels. Raise the limit with View > Map image size limit"),
            std::string::npos)
      << refused.Err;
  // The message gives the exact setting that would open this image.
  EXPECT_NE(refused.Err.find("--max-pixels 160000."), std::string::npos) << refused.Err;
  EXPECT_FALSE(fs::exists(png));
  // A limit equal to the image's pixel count opens it, whether it is given in pixels or in
  // megapixels.
  for (const char* limit : {"160000", "0.16M"}) {
    SCOPED_TRACE(limit);
    const TRun opened =
        RunViewer({QStringLiteral("--snapshot"), Q(png), QStringLiteral("--max-pixels"),
                   QString::fromLatin1(limit), Q(overview)});
    EXPECT_EQ(opened.Exit, 0) << opened.Err;
  }
  // Zero, negative numbers, other suffixes, exponents and an empty value are rejected when the
  // option is read, with no snapshot or files given.
  for (const char* bad : {"0", "-5", "12k", "1e6", ""}) {
    SCOPED_TRACE(bad);
    const TRun run = RunViewer({QStringLiteral("--max-pixels"), QString::fromLatin1(bad)});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("--max-pixels needs a pixel count"), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace zylviewer
