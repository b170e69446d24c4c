// Calibrations exchanged with GIS tools: control-point files, world files and
// the WKT of their coordinate systems.
#include <gtest/gtest.h>

#include <string>

#include "calib_test_util.h"
#include "geomap/zyl_calinterop.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::TCalFixture;

// The whole earth on a 360 by 180 image: one degree per pixel.
void WholeEarth(TGeoCalibration& Cal) {
  // Three corners fix the whole map: x grows one pixel per degree east and y one pixel per degree
  // south, so (lat 90, lon -180) sits at pixel (0, 0).
  Cal.SetCalibModel(cmEquiRect);
  Cal.AddCalibPoint(90.0, -180.0, 0, 0);
  Cal.AddCalibPoint(90.0, 180.0, 360, 0);
  Cal.AddCalibPoint(-90.0, -180.0, 0, 180);
}

// Export writes map X as longitude and map Y as latitude, and it negates the pixel row so the
// source axis points up. Parsing the text gives the same WKT and points back, and importing into a
// calibration with another point model rebuilds the same table.
TEST(GcpPoints, CalibrationPointsRoundTripWithTheSourceAxisUp) {
  TCalFixture f;
  testing::AddAffinePoints(f.cal);
  // A fourth point off the affine set; its row 63 must come back as source Y -63.
  f.cal.AddCalibPoint(49.37, 10.91, 91, 63);
  const TGcpFile out = GcpPointsOfCalibration(f.cal);
  ASSERT_EQ(out.Points.size(), 4u);
  EXPECT_EQ(out.Points[3], (TGcpPoint{10.91, 49.37, 91, -63, true}));
  // A geographic calibration carries the WKGS 84 authority code 4326 in its system text.
  EXPECT_NE(out.CrsWkt.find("AUTHORITY[\"EPSG\",\"4326\"]"), std::string::npos);
  const std::string text = FormatGcpPoints(out);
  // The formatted file opens with a "#CRS: " line holding the WKT, which is 14 characters up to
  // the first quote of GEOGCS.
  EXPECT_EQ(text.substr(0, 14), "#CRS: GEOGCS[\"");
  const TGcpFile back = ParseGcpPoints(text);
  EXPECT_EQ(back.CrsWkt, out.CrsWkt);
  EXPECT_EQ(back.Points, out.Points);

  TCalFixture g;
  g.cal.SetCalibModel(cmBiquadraticPn);
  // Starting at -1 shows that the call writes the count of skipped points even when it is zero.
  int32_t skipped = -1;
  EXPECT_EQ(SetCalibrationFromGcpPoints(g.cal, back, skipped), 4);
  EXPECT_EQ(skipped, 0);
  // The point table is one-based, so the four imported points sit in slots 1 to 4.
  for (int32_t i = 1; i <= 4; ++i)
    EXPECT_EQ(g.cal.CalibData().CalQuads[i], f.cal.CalibData().CalQuads[i]) << i;
}

TEST(GcpPoints, ReadsWhatOtherToolsWrite) {
  // Other tools' files may start with a UTF-8 byte order mark, use CRLF line ends, add a header
  // row and extra columns, and hold blank and '#' comment lines. The parser has to pass over all
  // of these.
  const std::string text =
      "\xEF\xBB\xBF#CRS: PROJCS[\"WGS 84 / UTM zone 33N\"]\r\n"
      "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\r\n"
      "390000,5820000,0.4,-0.6,1,0.1,-0.2,0.22\r\n"
      "\r\n"
      "400000,5820000,1000,0,1\n"
      "# a comment\n"
      "1,2,3,-4,0\n"
      "390000,5812000,0,-800,1\n";
  // Blank and comment lines are dropped, so four data rows remain.
  const TGcpFile file = ParseGcpPoints(text);
  // The "#CRS: " prefix and the trailing CR are stripped from the WKT.
  EXPECT_EQ(file.CrsWkt, "PROJCS[\"WGS 84 / UTM zone 33N\"]");
  ASSERT_EQ(file.Points.size(), 4u);
  // A row with enable 0 is kept in the file's points but marked disabled.
  EXPECT_FALSE(file.Points[2].Enabled);

  TCalFixture f;
  f.cal.SetCalibModel(cmUTM);
  f.cal.SetUTMZone(33);
  int32_t skipped = -1;
  // Only enabled points are imported, so the return is 3 of the 4.
  EXPECT_EQ(SetCalibrationFromGcpPoints(f.cal, file, skipped), 3);  // the disabled one is left out
  const TCalQuad& first = f.cal.CalibData().CalQuads[1];
  // Source (0.4, -0.6) turns into pixel (0, 1): 0.4 rounds to 0, and -0.6 is negated to 0.6, which
  // rounds to 1. Northing goes to Latitude and easting to Longitude.
  EXPECT_EQ(first, (TCalQuad{5820000, 390000, 0, 1}));  // rounded, the row axis turned down
  double qx = -1, qy = -1;
  // The three points are as many as an affine fit needs, so the test expects no residual on either
  // axis.
  f.cal.CalibQuality(qx, qy);
  EXPECT_EQ(qx, 0);
  EXPECT_EQ(qy, 0);
}

TEST(GcpPoints, RejectsMalformedLinesNamingThem) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1,2,3\n", "points file line 1: expected mapX,mapY,sourceX,sourceY,enable"},
      {"mapX\n1,2,3,4\n", "points file line 2: expected mapX,mapY,sourceX,sourceY,enable"},
      {"a,2,3,4,1\n", "points file line 1: not a finite number"},
      {"1,2,3,nan,1\n", "points file line 1: not a finite number"},
      {"1,2,3,1e999,1\n", "points file line 1: not a finite number"},
      {"1,2,3,4,2\n", "points file line 1: enable must be 0 or 1"},
      {"1,2,3,4,\n", "points file line 1: not a finite number"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GeoMapErrorOf([&] { ParseGcpPoints(c.text); }), c.error) << c.text;
}

TEST(GcpPoints, SystemMustFitTheModelAndNothingChangesOtherwise) {
  TCalFixture f;
  testing::AddAffinePoints(f.cal);
  // A snapshot taken before any failing call, to show that refusals leave the point table alone.
  const TCalibData before = f.cal.CalibData();
  const TGcpFile utm{"PROJCS[\"WGS 84 / UTM zone 33N\"]", {{390000, 5820000, 0, 0, true}}};
  int32_t skipped = 0;
  // UTM control points cannot go into the fixture's geographic point model.
  EXPECT_NE(GeoMapErrorOf([&] { SetCalibrationFromGcpPoints(f.cal, utm, skipped); }), "");
  f.cal.SetCalibModel(cmUTM);
  f.cal.SetUTMZone(32);
  // Once the model is UTM, the zone and hemisphere in the WKT must still match the calibration's.
  EXPECT_EQ(GeoMapErrorOf([&] { SetCalibrationFromGcpPoints(f.cal, utm, skipped); }),
            "the control points are in UTM zone 33N, the calibration in zone 32N");
  // An empty WKT is taken as geographic, which a UTM calibration refuses.
  const TGcpFile geographic{"", {{10, 50, 0, 0, true}}};
  EXPECT_NE(GeoMapErrorOf([&] { SetCalibrationFromGcpPoints(f.cal, geographic, skipped); }), "");
  // A graticule-line model takes no control points in either direction.
  f.cal.SetCalibModel(cmParabolicIp);
  EXPECT_NE(GeoMapErrorOf([&] { SetCalibrationFromGcpPoints(f.cal, geographic, skipped); }), "");
  EXPECT_NE(GeoMapErrorOf([&] { GcpPointsOfCalibration(f.cal); }), "");
  // Every call above threw before it changed anything, so slot 1 and the count are as they were.
  EXPECT_EQ(f.cal.CalibData().CalQuads[1], before.CalQuads[1]);
  EXPECT_EQ(f.cal.CalibData().NumCalQuads, before.NumCalQuads);
}

TEST(GcpPoints, TableCapacityIsReported) {
  TGcpFile file;
  // The row is 1 for every point because source Y -1 is negated. The longitude steps by 0.01
  // degree so that no two points coincide.
  for (int i = 0; i < MaxCalQuads + 5; ++i) file.Points.push_back({i * 0.01, 45, double(i), -1});
  TCalFixture f;
  f.cal.SetCalibModel(cmEquiRect);
  int32_t skipped = 0;
  // Import stops when the table is full, returns MaxCalQuads, and reports the five points it left
  // out in skipped.
  EXPECT_EQ(SetCalibrationFromGcpPoints(f.cal, file, skipped), MaxCalQuads);
  EXPECT_EQ(skipped, 5);
}

TEST(WorldFile, OfAnEquirectangularMapAtPixelCentres) {
  TCalFixture f(360, 180);
  WholeEarth(f.cal);
  TWorldFile w;
  // A world file gives the centre of the top-left pixel. With one degree per pixel that is (-180 +
  // 0.5, 90 - 0.5) = (-179.5, 89.5), and E is -1 because rows run south.
  ASSERT_TRUE(WorldFileOfCalibration(f.cal, 360, 180, w));
  EXPECT_NEAR(w.A, 1, 1e-12);
  EXPECT_NEAR(w.D, 0, 1e-12);
  EXPECT_NEAR(w.B, 0, 1e-12);
  EXPECT_NEAR(w.E, -1, 1e-12);
  EXPECT_NEAR(w.C, -179.5, 1e-9);
  EXPECT_NEAR(w.F, 89.5, 1e-9);
  // Text round trip, checked with a relative tolerance so large and small terms are judged alike.
  const TWorldFile back = ParseWorldFile(FormatWorldFile(w));
  for (const auto& [a, b] : {std::pair{back.A, w.A},
                             {back.D, w.D},
                             {back.B, w.B},
                             {back.E, w.E},
                             {back.C, w.C},
                             {back.F, w.F}})
    EXPECT_NEAR(a, b, 1e-11 * std::max(1.0, std::abs(b)));

  TCalFixture g(360, 180);
  // The WKT, not the calibration's prior model, decides the model; the four corners must match the
  // source calibration.
  SetCalibrationFromWorldFile(g.cal, w, CalibrationWkt(f.cal), 360, 180);
  EXPECT_EQ(g.cal.CalibModel(), cmEquiRect);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(g.cal.CalibData().Corners[k].Latit, f.cal.CalibData().Corners[k].Latit, 1e-9);
    EXPECT_NEAR(g.cal.CalibData().Corners[k].Longit, f.cal.CalibData().Corners[k].Longit, 1e-9);
  }
}

TEST(WorldFile, UTMCalibrationCarriesItsZone) {
  TCalFixture f(1000, 800);
  testing::AddUTMGridPoints(f.cal);  // 10 m per pixel from (390000, 5820000)
  TWorldFile w;
  ASSERT_TRUE(WorldFileOfCalibration(f.cal, 1000, 800, w));
  EXPECT_NEAR(w.A, 10, 1e-9);
  EXPECT_NEAR(w.E, -10, 1e-9);
  // With 10 m pixels the first pixel centre is 5 m in from (390000, 5820000) on each axis.
  EXPECT_NEAR(w.C, 390005, 1e-6);
  EXPECT_NEAR(w.F, 5819995, 1e-6);
  const std::string wkt = CalibrationWkt(f.cal);
  EXPECT_NE(wkt.find("PROJCS[\"WGS 84 / UTM zone 33N\""), std::string::npos);
  // The central meridian of zone 33 is 33 * 6 - 183 = 15 degrees, and 32600 + 33 gives the
  // northern-zone code 32633.
  EXPECT_NE(wkt.find("PARAMETER[\"central_meridian\",15]"), std::string::npos);
  EXPECT_NE(wkt.find("AUTHORITY[\"EPSG\",\"32633\"]"), std::string::npos);

  TCalFixture g(1000, 800);
  // The prior equirectangular model is overridden by the UTM WKT.
  g.cal.SetCalibModel(cmEquiRect);
  SetCalibrationFromWorldFile(g.cal, w, wkt, 1000, 800);
  EXPECT_EQ(g.cal.CalibModel(), cmUTM);
  EXPECT_EQ(g.cal.UTMZone(), 33);
  EXPECT_EQ(g.cal.UTMHemisphere(), hemiNorth);
  // Slot 4 is the image's bottom-right edge at (1000, 800), not a pixel centre: easting 390000 +
  // 10 * 1000 = 400000, northing 5820000 - 10 * 800 = 5812000.
  const TCalQuad& corner = g.cal.CalibData().CalQuads[4];
  EXPECT_NEAR(corner.Latitude, 5812000, 1e-6);
  EXPECT_NEAR(corner.Longitude, 400000, 1e-6);
  EXPECT_EQ(TPoint(corner.MapX, corner.MapY), TPoint(1000, 800));
}

TEST(WorldFile, OnlyExactlyAffineCalibrations) {
  TCalFixture f(1000, 800);
  f.cal.SetCalibModel(cmBiquadraticPn);
  // Six points of an affine map: the biquadratic fit has no bend.
  for (const auto& [x, y] :
       {std::pair{0, 0}, {1000, 0}, {0, 800}, {1000, 800}, {500, 400}, {200, 700}})
    f.cal.AddCalibPoint(50 - 0.001 * y, 10 + 0.002 * x, x, y);
  TWorldFile w;
  EXPECT_TRUE(WorldFileOfCalibration(f.cal, 1000, 800, w));
  EXPECT_NEAR(w.A, 0.002, 1e-12);
  // The affine plane would give (49.7, 10.8) at pixel (400, 300). The stated (49.0, 11.5) bends
  // the fit, and export is refused.
  f.cal.AddCalibPoint(49.0, 11.5, 400, 300);  // off the plane: now it bends
  EXPECT_FALSE(WorldFileOfCalibration(f.cal, 1000, 800, w));
  // These models are refused whatever points they hold.
  for (const TCalibModel m : {cmMillerCylindrical, cmConicConformal, cmParabolicIp, cmUndefined}) {
    f.cal.SetCalibModel(m);
    EXPECT_FALSE(WorldFileOfCalibration(f.cal, 1000, 800, w)) << int(m);
  }
  TCalFixture empty;
  empty.cal.SetCalibModel(cmEquiRect);  // no points: no inverse
  EXPECT_FALSE(WorldFileOfCalibration(empty.cal, 1000, 800, w));
}

TEST(WorldFile, BadInput) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1\n0\n0\n-1\n5\n", "world file: six numbers expected, found 5"},
      {"1\n0\n0\n-1\n5\n6\n7\n", "world file line 7: more than six numbers"},
      {"1\n0\nx\n-1\n5\n6\n", "world file line 3: not a number"},
  };
  // Each bad line is named by its line number; a short file reports how many numbers it found.
  for (const auto& c : cases)
    EXPECT_EQ(GeoMapErrorOf([&] { ParseWorldFile(c.text); }), c.error) << c.text;
  // Surrounding spaces, CRLF line ends, blank lines and a missing final newline are all accepted.
  EXPECT_EQ(ParseWorldFile("  1 \r\n\n0\n0\n-1\n5\n6"), (TWorldFile{1, 0, 0, -1, 5, 6}));

  TCalFixture f;
  const TWorldFile ok{1, 0, 0, -1, 5, 6};
  // A zero width is refused even when the height is not zero.
  EXPECT_EQ(GeoMapErrorOf([&] { SetCalibrationFromWorldFile(f.cal, ok, "", 0, 10); }),
            "world file: the image has no pixels");
  EXPECT_EQ(GeoMapErrorOf([&] {
              // The two pixel-axis vectors (1, 2) and (2, 4) have determinant 1 * 4 - 2 * 2 = 0,
              // so no inverse exists.
              SetCalibrationFromWorldFile(f.cal, TWorldFile{1, 2, 2, 4, 0, 0}, "", 10, 10);
            }),
            "world file: the pixel axes are parallel");
  // A projected WKT is accepted only when it is UTM.
  EXPECT_EQ(
      GeoMapErrorOf([&] { SetCalibrationFromWorldFile(f.cal, ok, "PROJCS[\"Lambert\"]", 10, 10); }),
      "world file: the projected system is not UTM");
}

TEST(WorldFile, NamesAndSystems) {
  const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"/m/a.jpg", u"/m/a.jgw"}, {u"/m/A.JPG", u"/m/A.JGW"}, {u"x.png", u"x.pgw"},
      {u"m.bmp", u"m.bpw"},       {u"t.tiff", u"t.tfw"},      {u"/m.d/noext", u"/m.d/noext.wld"},
      {u"f.gz", u"f.wld"},
  };
  // The world-file extension is the first and last letter of the image extension plus 'w', in the
  // same case: tiff gives tfw and JPG gives JGW. No extension, or a two-letter one, gives .wld;
  // the dot in "m.d" is part of a folder name, not an extension.
  for (const auto& [image, world] : names) EXPECT_EQ(WorldFileName(image), world);

  TCalFixture f;
  testing::AddAffinePoints(f.cal);
  TCalibData d = f.cal.CalibData();
  // A non-WGS 84 ellipsoid is set to see how the WKT changes.
  d.Ellipsoid = gelBess41;
  f.cal.SetCalibData(d);
  const std::string wkt = CalibrationWkt(f.cal);
  EXPECT_EQ(wkt.rfind("GEOGCS[\"", 0), 0u);
  EXPECT_NE(wkt.find("SPHEROID[\"Bessel 1841\",6377397.155,299.15281"), std::string::npos) << wkt;
  // Unlike the WGS 84 text, which carries EPSG 4326, this system is written with no authority
  // code.
  EXPECT_EQ(wkt.find("AUTHORITY"), std::string::npos);
}

}  // namespace
}  // namespace zyl
