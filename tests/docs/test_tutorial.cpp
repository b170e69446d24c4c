// Runs the C++ fragments of docs/tutorial.md and checks the figures its
// prose quotes, so that the tutorial cannot drift from the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "tests/vcl/vcl_test_util.h"
#include "tutorial_fragments.cpp"  // NOLINT(bugprone-suspicious-include): generated, no header

namespace {

// One row of the identifier test: the inverse flattening InverseFlattening must return for Id,
// with 0 expected for an identifier that names no ellipsoid.
struct IdCase {
  const char16_t* Id;
  double InverseFlattening;
};

TEST(TutorialGeodesy, EllipsoidByIdentifier) {
  const IdCase cases[] = {{u"gelWGS84", 298.257223560493},
                          {u"GELAIRY30", 299.3249753},  // letter case ignored
                          {u"gelNoSuch", 0}};
  // Each identifier is checked within 5e-8 and printed as UTF-8 on failure, so the failing row
  // shows in the output.
  for (const IdCase& c : cases)
    EXPECT_NEAR(InverseFlattening(c.Id), c.InverseFlattening, 5e-8) << zyl::StringToUtf8(c.Id);
}

// One row of the UTM test: a position in degrees, the zone, easting and northing ToUtm must give,
// and the designation GeoToUTMZone must give.
struct UtmCase {
  double Latitude, Longitude;
  int32_t Zone;
  double Easting, Northing;
  const char16_t* Designation;
};

TEST(TutorialGeodesy, UtmInBothHemispheresAndBack) {
  // One row per hemisphere. The zone is the 6-degree band of the longitude: (13.4 + 180) / 6 =
  // 32.2 gives zone 33, and (18.4241 + 180) / 6 = 33.07 gives zone 34.
  const UtmCase cases[] = {{52.5, 13.4, 33, 391390.7313, 5817855.2408, u"33U"},
                           {-33.9249, 18.4241, 34, 261881.5985, 6243182.3545, u"34H"}};
  for (const UtmCase& c : cases) {
    SCOPED_TRACE(zyl::StringToUtf8(c.Designation));
    const UtmPosition p = ToUtm(c.Latitude, c.Longitude);
    EXPECT_EQ(p.Zone, c.Zone);
    EXPECT_NEAR(p.Easting, c.Easting, 5e-5);
    EXPECT_NEAR(p.Northing, c.Northing, 5e-5);
    // South must follow the sign of the latitude alone, and easting and northing must match within
    // 5e-5 m.
    EXPECT_EQ(p.South, c.Latitude < 0);
    EXPECT_EQ(zyl::GeoToUTMZone(c.Latitude, c.Longitude), c.Designation);
    double lat = 0, lon = 0;
    // FromUtm must undo ToUtm to within 1e-8 degrees.
    FromUtm(p, lat, lon);
    EXPECT_NEAR(lat, c.Latitude, 1e-8);
    EXPECT_NEAR(lon, c.Longitude, 1e-8);
  }
}

TEST(TutorialGeodesy, DatumShiftOfGreenwich) {
  EXPECT_EQ(DatumIndex(u"ORDNANCE GB 1936"), 183);
  EXPECT_EQ(DatumIndex(u"WORLD GEODETIC SYSTEM 1984"), zyl::GeoDatumWGS84);
  // An unknown datum name gives index 0.
  EXPECT_EQ(DatumIndex(u"NO SUCH DATUM"), 0);

  const GeoPosition greenwich{51.477811, -0.001475, 45.0};
  const GeoPosition osgb = Wgs84ToOsgb36(greenwich);
  EXPECT_NEAR(osgb.Latitude, 51.47730, 5e-6);
  EXPECT_NEAR(osgb.Longitude, 0.00014, 5e-6);
  EXPECT_NEAR(osgb.Height, -0.9, 0.05);
  // The shift on the ground, locally flat.
  const double north = (osgb.Latitude - greenwich.Latitude) * 111250.0;
  const double east = (osgb.Longitude - greenwich.Longitude) * 111250.0 *
                      std::cos(greenwich.Latitude * std::numbers::pi / 180);
  EXPECT_NEAR(std::hypot(north, east), 126, 1);
}

TEST(TutorialGeodesy, GeocentricRoundTrip) {
  const GeoPosition greenwich{51.477811, -0.001475, 45.0};
  double x = 0, y = 0, z = 0;
  GeoPosition back;
  // GeocentricRoundTrip returns the geocentric x, y, z and the position read back from them. The
  // coordinates are checked to 5 mm, and the return trip to 1e-10 degrees and 1 micrometre of
  // height.
  GeocentricRoundTrip(greenwich, x, y, z, back);
  EXPECT_NEAR(x, 3980608.28, 0.005);
  EXPECT_NEAR(y, -102.48, 0.005);
  EXPECT_NEAR(z, 4966860.49, 0.005);
  EXPECT_NEAR(back.Latitude, greenwich.Latitude, 1e-10);
  EXPECT_NEAR(back.Longitude, greenwich.Longitude, 1e-10);
  EXPECT_NEAR(back.Height, greenwich.Height, 1e-6);
}

// A folder of its own per test, with the demo map image's and the
// calibration's file names.
class TutorialFiles : public testing::Test {
 protected:
  // Each test gets a fresh folder, named from the suite, the test and the process id, so no files
  // are shared between tests.
  void SetUp() override {
    // The process id keeps builds that run these tests at the same time apart.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    Dir = zyl::test::TempDir(std::string("tutorial-") + info->test_suite_name() + "-" +
                             info->name() + "-" + std::to_string(getpid()));
    ImageFile = (Dir / "demo-map.bmp").u16string();
    CalibFile = (Dir / "demo-map.xml").u16string();
  }
  // remove_all deletes the folder together with the image and calibration the test wrote.
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::filesystem::path Dir;
  zyl::String ImageFile;
  zyl::String CalibFile;
};

using TutorialCalibration = TutorialFiles;

TEST_F(TutorialCalibration, ConversionsAndResidualsOfTheDemoMap) {
  zyl::TGeoCalibration uncalibrated;
  // Without a calibration, both conversions return an empty optional rather than a position.
  EXPECT_FALSE(PixelToGeo(uncalibrated, 600, 480).has_value());
  EXPECT_FALSE(GeoToPixel(uncalibrated, 51.0, 10.0).has_value());

  zyl::TGeoCalibration calib;
  CalibrateDemoMap(calib, ImageFile);
  EXPECT_EQ(calib.CalibData().NumCalQuads, 5);
  const std::optional<LatLong> middle = PixelToGeo(calib, 600, 480);
  ASSERT_TRUE(middle.has_value());
  EXPECT_NEAR(middle->Latitude, 51.0, 1e-9);
  EXPECT_NEAR(middle->Longitude, 9.995, 1e-6);
  const std::optional<zyl::TPoint> berlin = GeoToPixel(calib, 52.52, 13.40);
  ASSERT_TRUE(berlin.has_value());
  EXPECT_EQ(berlin->X, 1009);
  EXPECT_EQ(berlin->Y, 298);

  std::vector<zyl::TCalibResidual> residuals;
  // For the demo calibration, the fifth point is reported as the worst. Its residual (DX -2, 1401
  // m) stands well above the other four (DX 1, 317.5 to 381.5 m).
  EXPECT_EQ(WorstCalibPoint(calib, residuals), 5);
  ASSERT_EQ(residuals.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_TRUE(residuals[i].Valid);
    EXPECT_EQ(residuals[i].DX, 1);
    EXPECT_EQ(residuals[i].DY, 0);
    EXPECT_GE(residuals[i].Metres, 317.5);
    EXPECT_LE(residuals[i].Metres, 381.5);
  }
  EXPECT_EQ(residuals[4].DX, -2);
  EXPECT_EQ(residuals[4].DY, 0);
  EXPECT_NEAR(residuals[4].Metres, 1401, 0.5);
  double across = 0, down = 0;
  calib.CalibQuality(across, down);
  EXPECT_NEAR(across, 1.26, 0.005);
  EXPECT_EQ(down, 0);

  // The remedy the tutorial gives: the bad point out, and in where it belongs.
  EXPECT_TRUE(calib.RemoveCalibPoint(603, 480));
  EXPECT_TRUE(calib.AddCalibPoint(51.0, 10.0, 600, 480));
  EXPECT_EQ(WorstCalibPoint(calib, residuals), 1);
  for (const zyl::TCalibResidual& r : residuals) EXPECT_NEAR(r.Metres, 0, 1e-6);
}

TEST_F(TutorialCalibration, SavedFileReadsBackTheSameCalibration) {
  zyl::TGeoCalibration calib;
  CalibrateDemoMap(calib, ImageFile);
  zyl::TGeoCalibration copy;
  zyl::String requested = u"(none)";
  copy.SetOnMapImageRequest([&requested](const zyl::String& Name) { requested = Name; });
  ASSERT_TRUE(SaveAndReload(calib, CalibFile, copy));

  EXPECT_EQ(requested, ImageFile);
  EXPECT_EQ(copy.CalibModel(), zyl::cmEquiRect);
  EXPECT_EQ(copy.CalibData().MapFName, ImageFile);
  EXPECT_EQ(copy.Caption(), u"Central Europe (demo)");
  EXPECT_EQ(copy.CalibData().NumCalQuads, 5);
  // These are the image centre and the two opposite corners of the 1200 by 960 demo image.
  for (const zyl::TPoint pixel : {zyl::TPoint{600, 480}, zyl::TPoint{0, 0}, {1200, 960}}) {
    const std::optional<LatLong> a = PixelToGeo(calib, pixel.X, pixel.Y);
    const std::optional<LatLong> b = PixelToGeo(copy, pixel.X, pixel.Y);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(b->Latitude, a->Latitude, 1e-9);
    EXPECT_NEAR(b->Longitude, a->Longitude, 1e-9);
  }

  // What the prose says of the reader's result under a point model, and of
  // a set the file does not hold.
  zyl::TGeoCalibration again;
  // Under the point model, reading the "demo" set returns false, yet LastReadFoundSet reports that
  // the set exists. For "other", both calls report false.
  EXPECT_FALSE(again.LoadCalDataFromXML(CalibFile, u"demo"));
  EXPECT_TRUE(again.LastReadFoundSet());
  EXPECT_FALSE(again.LoadCalDataFromXML(CalibFile, u"other"));
  EXPECT_FALSE(again.LastReadFoundSet());
}

class TutorialMapWindow : public TutorialFiles {
 protected:
  void SetUp() override {
    TutorialFiles::SetUp();
    zyl::test::UseHeadlessQt();
    MakeDemoMapImage(ImageFile);
    zyl::TGeoCalibration calib;
    CalibrateDemoMap(calib, ImageFile);
    zyl::TGeoCalibration copy;
    // Only CalibFile written by SaveAndReload matters here; the reloaded copy is discarded.
    ASSERT_TRUE(SaveAndReload(calib, CalibFile, copy));
  }
};

TEST_F(TutorialMapWindow, ShowsTheCalibratedMapWithLandmarkAndPosition) {
  int argc = 1;
  char name[] = "docs_tutorial_tests";
  char* argv[] = {name, nullptr};
  // QApplication keeps argc by reference and argv as given, so both must outlive app; name
  // provides writable storage for argv[0].
  QApplication app(argc, argv);
  QMainWindow window;
  zyl::TGeoMap map(nullptr);
  ShowCalibratedMap(window, map, CalibFile);

  EXPECT_EQ(window.centralWidget(), zyl::NativeWidget(&map));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Central Europe (demo)"));
  EXPECT_EQ(map.MapImgWidth(), 1200);
  EXPECT_EQ(map.MapImgHeight(), 960);
  EXPECT_EQ(map.ShowGraticule(), zyl::sgLines);
  ASSERT_EQ(map.NumLandMarks(), 1);
  EXPECT_EQ(map.LandMarkData(1).Caption.Text.ToString(), u"Berlin");
  EXPECT_EQ(map.FindLandMark(52.52, 13.40, -1), 1);
  // The whole map fits the view.
  EXPECT_LE(map.MapImageToControl(zyl::TPoint{1200, 960}).X, map.Width());
  EXPECT_LE(map.MapImageToControl(zyl::TPoint{1200, 960}).Y, map.Height());

  // The landmark is drawn: the window shows Berlin's surroundings otherwise
  // without it.
  const auto berlinArea = [&map] {
    // (1009, 298) is Berlin's image pixel from the calibration test. The grab is 17 by 17 pixels,
    // centred on it.
    const zyl::TPoint at = map.MapImageToControl(zyl::TPoint{1009, 298});
    return zyl::NativeWidget(&map)->grab(QRect(at.X - 8, at.Y - 8, 17, 17)).toImage();
  };
  const QImage withLandmark = berlinArea();
  map.RemoveAllLandMarks();
  // With the landmarks removed, the same area must look different, which proves the landmark was
  // drawn.
  EXPECT_NE(berlinArea(), withLandmark);

  // The status bar shows the position under the cursor.
  auto* position = window.statusBar()->findChild<QLabel*>();
  ASSERT_NE(position, nullptr);
  const zyl::TPoint middle = map.MapImageToControl(zyl::TPoint{600, 480});
  ASSERT_TRUE(map.OnMouseMove());
  // The handler is called directly, as the view would call it, at the image centre. The expected
  // text matches the 51.0 N 9.995 E found for pixel (600, 480).
  map.OnMouseMove()(&map, zyl::TShiftState{}, middle.X, middle.Y);
  EXPECT_EQ(position->text(), QStringLiteral("51.0000 N  9.9950 E"));

  // A file without a calibration is refused.
  zyl::TGeoMap other(nullptr);
  QMainWindow otherWindow;
  // A calibration file that does not exist makes ShowCalibratedMap throw EZYLGeoMapError.
  EXPECT_THROW(ShowCalibratedMap(otherWindow, other, (Dir / "missing.xml").u16string()),
               zyl::EZYLGeoMapError);
  // takeCentralWidget hands each map's native widget back out of its window. Destroying a window
  // then does not delete a widget that its TGeoMap still holds.
  otherWindow.takeCentralWidget();
  window.takeCentralWidget();
}

TEST_F(TutorialMapWindow, RunsTheWindowUntilItClosesItself) {
  char name[] = "docs_tutorial_tests";
  char* argv[] = {name, nullptr};
  // RunMapWindow creates and runs its own application, so this test builds none. It must return
  // exit code 0 once the window has closed.
  EXPECT_EQ(RunMapWindow(1, argv, CalibFile, 200), 0);
}

}  // namespace
