// zylgeo calib: info, pix2geo, geo2pix and validate on calibration files of
// several models.
#include <gtest/gtest.h>

#include <fstream>

#include "calib_test_util.h"
#include "tests/tools/zylgeo_runner.h"

namespace zyl {
namespace {

using testing::RunZylgeo;
using testing::TCalFixture;
using testing::TTempDir;

std::string Utf8(const String& s) { return StringToUtf8(s); }

// An affine set (lat = 50 - 0.01 y, lon = 10 + 0.01 x) and a graticule set
// with straight lines, written to one file.
String WriteSets(const TTempDir& dir) {
  TCalFixture a;
  testing::AddAffinePoints(a.cal);
  TCalFixture g;
  testing::AddStraightGraticule(g.cal);
  const String name = dir.File("sets.xml");
  TTextFile file;
  file.Rewrite(name);
  a.cal.WriteCalDataToOpenXMLFile(file, true, u"affine");
  g.cal.WriteCalDataToOpenXMLFile(file, false, u"grat");
  file.Close();
  return name;
}

TEST(CalibCli, InfoOfPointAndLineSets) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  auto r = RunZylgeo({"calib", "info", file});
  ASSERT_EQ(r.code, 0) << r.err;  // a point-based set is not a failure
  EXPECT_NE(r.out.find("model: equirect\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("calibration points: 3\n"), std::string::npos);
  EXPECT_NE(r.out.find("corner bottom-right: 42.00000 20.00000\n"), std::string::npos);
  EXPECT_NE(r.out.find("quality: 0.000 0.000"), std::string::npos);
  r = RunZylgeo({"calib", "info", file, "--id", "GRAT"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("model: parabolicip\n"), std::string::npos);
  EXPECT_NE(r.out.find("calibration lines: 4 (12 points)\n"), std::string::npos);
}

TEST(CalibCli, ConversionsOneAndBatch) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  auto r = RunZylgeo({"calib", "pix2geo", file, "50", "50", "-p", "3"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "49.500 10.500\n");
  r = RunZylgeo({"calib", "geo2pix", file, "--id", "grat"}, "50.25 10.5\n\nx 1\n50.5,11\n");
  EXPECT_EQ(r.code, 2);  // one bad line; the others are converted
  EXPECT_EQ(r.out, "150 75\n200 50\n");
  EXPECT_NE(r.err.find("line 3"), std::string::npos);
  r = RunZylgeo({"calib", "pix2geo", file, "1.5", "2"});
  EXPECT_EQ(r.code, 2);
}

TEST(CalibCli, ValidateReportsTheReadersError) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  EXPECT_EQ(RunZylgeo({"calib", "validate", file, "--id", "grat"}).code, 0);
  auto r = RunZylgeo({"calib", "validate", file, "--id", "third"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no calibration set with id 'third'"), std::string::npos) << r.err;
  const std::string bad = Utf8(dir.File("bad.xml"));
  std::ofstream(bad) << "<geomap sig=\"ZOZURirev\" id=\"x\">\n<calline type=\"road\" "
                        "value=\"1\" npoints=\"0\"></calline>\n</geomap>\n";
  r = RunZylgeo({"calib", "validate", bad});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("invalid type of graticule line: type=\"road\""), std::string::npos)
      << r.err;
  r = RunZylgeo({"calib", "info", Utf8(dir.File("missing.xml"))});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos);
  EXPECT_EQ(RunZylgeo({"calib", "frobnicate", file}).code, 2);
  EXPECT_EQ(RunZylgeo({"calib", "info", file, "--size", "12"}).code, 2);
}

}  // namespace
}  // namespace zyl
