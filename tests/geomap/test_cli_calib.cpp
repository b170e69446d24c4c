// zylgeo calib: info, pix2geo, geo2pix and validate on calibration files of
// several models; control-point and world files in and out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calib_test_util.h"
#include "platform/rtl/zyl_files.h"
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
  // Two fixtures: one with affine points, one with a straight graticule.
  TCalFixture a;
  testing::AddAffinePoints(a.cal);
  TCalFixture g;
  testing::AddStraightGraticule(g.cal);
  const String name = dir.File("sets.xml");
  TTextFile file;
  file.Rewrite(name);
  // The first set is written with true, the second with false, into one open file; commands choose
  // a set by --id.
  a.cal.WriteCalDataToOpenXMLFile(file, true, u"affine");
  g.cal.WriteCalDataToOpenXMLFile(file, false, u"grat");
  file.Close();
  return name;
}

TEST(CalibCli, InfoOfPointAndLineSets) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  // With no --id the first set, the affine one, is read.
  auto r = RunZylgeo({"calib", "info", file});
  ASSERT_EQ(r.code, 0) << r.err;  // a point-based set is not a failure
  EXPECT_NE(r.out.find("model: equirect\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("calibration points: 3\n"), std::string::npos);
  // With lat = 50 - 0.01 y and lon = 10 + 0.01 x, the fixture's bottom-right corner (1000, 800)
  // gives 50 - 8 = 42 and 10 + 10 = 20.
  EXPECT_NE(r.out.find("corner bottom-right: 42.00000 20.00000\n"), std::string::npos);
  EXPECT_NE(r.out.find("quality: 0.000 0.000"), std::string::npos);
  // The set id matches regardless of case: "GRAT" finds "grat".
  r = RunZylgeo({"calib", "info", file, "--id", "GRAT"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("model: parabolicip\n"), std::string::npos);
  EXPECT_NE(r.out.find("calibration lines: 4 (12 points)\n"), std::string::npos);
}

TEST(CalibCli, ConversionsOneAndBatch) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  // Pixel (50, 50) gives 50 - 0.5 = 49.5 and 10 + 0.5 = 10.5, printed to three decimals because of
  // -p 3.
  auto r = RunZylgeo({"calib", "pix2geo", file, "50", "50", "-p", "3"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "49.500 10.500\n");
  r = RunZylgeo({"calib", "geo2pix", file, "--id", "grat"}, "50.25 10.5\n\nx 1\n50.5,11\n");
  EXPECT_EQ(r.code, 2);  // one bad line; the others are converted
  EXPECT_EQ(r.out, "150 75\n200 50\n");
  EXPECT_NE(r.err.find("line 3"), std::string::npos);
  // Pixel coordinates must be whole numbers; 1.5 is a usage error.
  r = RunZylgeo({"calib", "pix2geo", file, "1.5", "2"});
  EXPECT_EQ(r.code, 2);
}

TEST(CalibCli, ValidateReportsTheReadersError) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  EXPECT_EQ(RunZylgeo({"calib", "validate", file, "--id", "grat"}).code, 0);
  // An unknown set id is a data error, with exit code 1.
  auto r = RunZylgeo({"calib", "validate", file, "--id", "third"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no calibration set with id 'third'"), std::string::npos) << r.err;
  const std::string bad = Utf8(dir.File("bad.xml"));
  // A one-line graticule set whose line type is invalid, to see the reader's own message come
  // through.
  std::ofstream(bad) << "<geomap sig=\"ZOZURirev\" id=\"x\">\n<calline type=\"road\" "
                        "value=\"1\" npoints=\"0\"></calline>\n</geomap>\n";
  r = RunZylgeo({"calib", "validate", bad});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("invalid type of graticule line: type=\"road\""), std::string::npos)
      << r.err;
  r = RunZylgeo({"calib", "info", Utf8(dir.File("missing.xml"))});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos);
  // An unknown subcommand and an option that info does not take are usage errors, with exit code
  // 2.
  EXPECT_EQ(RunZylgeo({"calib", "frobnicate", file}).code, 2);
  EXPECT_EQ(RunZylgeo({"calib", "info", file, "--size", "12"}).code, 2);
}

std::string Slurp(const String& Name) { return testing::ReadAll(Name); }

TEST(CalibCli, ControlPointsOutAndBackIn) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  const std::string points = Utf8(dir.File("a.points"));
  auto r = RunZylgeo({"calib", "export-points", file, points});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = Slurp(dir.File("a.points"));
  // The affine point at pixel (0, 0) exports as lon 10 and lat 50, with source Y written as -0
  // after negation.
  EXPECT_NE(text.find("\n10,50,0,-0,1,"), std::string::npos) << text;  // source Y up
  EXPECT_NE(text.find("\n11,50,100,-0,1,"), std::string::npos) << text;
  const std::string back = Utf8(dir.File("back.xml"));
  r = RunZylgeo({"calib", "import-points", points, back, "--map", Utf8(dir.File("scan.jpg")),
                 "--caption", "Scan"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunZylgeo({"calib", "info", back});
  // Info shows only the file name of the --map path, followed by the caption.
  EXPECT_NE(r.out.find("model: equirect\nmap: scan.jpg\ncaption: Scan\n"), std::string::npos)
      << r.out;
  // The imported set converts pixel (50, 50) the same way as the original.
  r = RunZylgeo({"calib", "pix2geo", back, "50", "50", "-p", "3"});
  EXPECT_EQ(r.out, "49.500 10.500\n");

  // Refused before anything is written.
  const std::string other = Utf8(dir.File("other.xml"));
  const struct {
    std::vector<std::string> args;
    int code;
    const char* error;
  } cases[] = {
      {{"import-points", points, other}, 2, "needs --map IMAGE"},
      {{"import-points", points, other, "--map", "m.jpg", "--model", "parabolicip"},
       2,
       "bad model"},
      {{"import-points", points, other, "--map", "m.jpg", "--model", "utm", "--zone", "61N"},
       2,
       "bad zone"},
      {{"import-points", points, other, "--map", "m.jpg", "--model", "utm", "--zone", "33N"},
       1,
       "geographic coordinates"},
      {{"export-points", file, other, "--id", "grat"}, 1, "point-based calibration model"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"calib"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = RunZylgeo(args);
    EXPECT_EQ(r.code, c.code) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // No refused case created the output file.
  EXPECT_FALSE(FileExists(dir.File("other.xml")));
  testing::WriteAll(dir.File("bad.points"), "mapX,mapY\n1,2,3\n");
  r = RunZylgeo({"calib", "import-points", Utf8(dir.File("bad.points")), other, "--map", "m.jpg"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("points file line 2"), std::string::npos) << r.err;
}

TEST(CalibCli, WorldFileBesideTheImageAndBack) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  const std::string image = Utf8(dir.File("map.JPG"));
  auto r = RunZylgeo({"calib", "export-worldfile", file, image});
  ASSERT_EQ(r.code, 0) << r.err;
  // 0.01 degree per pixel; the top-left pixel centre is (10 + 0.005, 50 - 0.005). The world file
  // takes the image extension's case, JGW for JPG.
  EXPECT_EQ(Slurp(dir.File("map.JGW")), "0.01\n0\n0\n-0.01\n10.005\n49.995\n");
  EXPECT_EQ(Slurp(dir.File("map.prj")).rfind("GEOGCS[\"WGS 84\"", 0), 0u);
  const std::string back = Utf8(dir.File("back.xml"));
  // The image file does not exist, so --size supplies its pixel dimensions.
  r = RunZylgeo({"calib", "import-worldfile", image, back, "--size", "100x100"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunZylgeo({"calib", "info", back});
  EXPECT_NE(r.out.find("model: equirect\nmap: map.JPG\n"), std::string::npos) << r.out;
  // 100 by 100 pixels at 0.01 degree gives (50 - 1, 10 + 1) at the bottom-right.
  EXPECT_NE(r.out.find("corner bottom-right: 49.00000 11.00000\n"), std::string::npos) << r.out;

  r = RunZylgeo({"calib", "export-worldfile", file, image, "--id", "grat"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not affine"), std::string::npos) << r.err;
  // Without --size the image would have to be opened to measure it, and it does not exist.
  r = RunZylgeo({"calib", "import-worldfile", image, back});  // no image to measure
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("--size"), std::string::npos) << r.err;
  // The image's world file none.pgw does not exist.
  r = RunZylgeo({"calib", "import-worldfile", Utf8(dir.File("none.png")), back, "-s", "9x9"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
}

// Output through a symbolic link replaces its target and keeps the link; a
// pipe (as /dev/stdout may be) is written as it is, never replaced.
TEST(CalibCli, OutputThroughALinkOrAPipe) {
  TTempDir dir;
  const std::string file = Utf8(WriteSets(dir));
  namespace fs = std::filesystem;
  const fs::path real = Utf8(dir.File("real.points")), link = Utf8(dir.File("link.points"));
  testing::WriteAll(dir.File("real.points"), "old");
  fs::create_symlink(real, link);
  auto r = RunZylgeo({"calib", "export-points", file, link.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // The link itself survives, and its target gets the new content.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::ReadAll(dir.File("real.points")).substr(0, 6), "#CRS: ");

  const fs::path pipe = Utf8(dir.File("pipe"));
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // a FIFO open both ways never blocks
  ASSERT_GE(reader, 0);
  r = RunZylgeo({"calib", "export-points", file, pipe.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  char buffer[4096];
  // The read end stayed open while zylgeo wrote, so the written data waits in the pipe after the
  // run.
  const ssize_t n = read(reader, buffer, sizeof buffer);
  close(reader);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, 6), "#CRS: ");
  // The pipe was written into, not swapped for a regular file.
  EXPECT_TRUE(fs::is_fifo(pipe));

  // A folder given as the output is refused with exit code 1.
  r = RunZylgeo({"calib", "export-points", file, dir.path.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("it is a folder"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zyl
