// Calibrations exported for GIS tools and read back by GDAL's own programs:
// world files with their .prj beside the image, and GeoTIFFs with a
// geotransform or with calibration points that gdalwarp places.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "geomap/zyl_calibration.h"
#include "platform/rtl/zyl_encoding.h"
#include "tests/tools/zylgeo_runner.h"

namespace {

namespace fs = std::filesystem;
using zyl::testing::RunZylgeo;

// Standard output of a shell command (stderr discarded); empty on failure.
std::string Shell(const std::string& Command) {
  std::string out;
  FILE* pipe = popen((Command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

std::string Q(const fs::path& P) { return "'" + P.string() + "'"; }

struct TGeoPoint {
  double lat, lon;
  int x, y;
};

// A white map image with a red 3 by 3 marker at each point, and its
// calibration under Model (UTM points hold northing and easting).
fs::path WriteMap(const fs::path& Dir, zyl::TCalibModel Model, const std::vector<TGeoPoint>& Points,
                  int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (const TGeoPoint& p : Points)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) image.setPixelColor(p.x + dx, p.y + dy, QColor(255, 0, 0));
  EXPECT_TRUE(image.save(QString::fromStdString((Dir / "map.png").string())));
  zyl::TGeoCalibration cal;
  cal.SetName(u"test");
  cal.SetMapImageProvider([Width, Height] {
    return zyl::TGeoCalibration::TMapImageInfo{Width, Height, u"map.png"};
  });
  if (Model == zyl::cmUTM) cal.SetUTMZone(33);
  cal.SetCalibModel(Model);
  for (const TGeoPoint& p : Points) {
    if (Model == zyl::cmUTM)
      cal.AddCalibPoint(p.lat, p.lon, 33, zyl::hemiNorth, p.x, p.y);
    else
      cal.AddCalibPoint(p.lat, p.lon, p.x, p.y);
  }
  const fs::path file = Dir / "map.xml";
  cal.SaveCalDataAsXML(zyl::Utf8ToString(file.string()), u"");
  return file;
}

// The four corners a calibration computes, as zylgeo calib info prints them
// (latitude, longitude), against gdalinfo's corner coordinates of Raster
// (longitude, latitude after its own transformation to WGS 84).
void ExpectSameCorners(const fs::path& Calib, const fs::path& Raster, double Tolerance) {
  const auto info = RunZylgeo({"calib", "info", Calib.string()});
  ASSERT_EQ(info.code, 0) << info.err;
  const nlohmann::json gdal =
      nlohmann::json::parse(Shell("gdalinfo -json " + Q(Raster)), nullptr, false);
  ASSERT_FALSE(gdal.is_discarded()) << "gdalinfo could not read " << Raster;
  // wgs84Extent: the corners upper-left, lower-left, lower-right, upper-right.
  const auto& ring = gdal["wgs84Extent"]["coordinates"][0];
  const char* names[] = {"top-left", "bottom-left", "bottom-right", "top-right"};
  for (int c = 0; c < 4; ++c) {
    const std::string key = std::string("corner ") + names[c] + ": ";
    const std::size_t at = info.out.find(key);
    ASSERT_NE(at, std::string::npos) << info.out;
    double lat = 0, lon = 0;
    ASSERT_EQ(std::sscanf(info.out.c_str() + at + key.size(), "%lf %lf", &lat, &lon), 2);
    EXPECT_NEAR(ring[c][0].get<double>(), lon, Tolerance) << names[c];
    EXPECT_NEAR(ring[c][1].get<double>(), lat, Tolerance) << names[c];
  }
}

class GisExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("gdalinfo --version").empty()) GTEST_SKIP() << "GDAL's programs are not installed";
    dir = fs::temp_directory_path() /
          ("zylgeo-gis-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(GisExportTest, WorldFileCornersAsGdalSeesThem) {
  // 0.01 degree per pixel; the corners are printed to 1e-5 degree, a
  // thousandth of a pixel.
  const fs::path calib = WriteMap(dir, zyl::cmEquiRect,
                                  {{50, 10, 0, 0}, {50, 14, 400, 0}, {47, 10, 0, 300}}, 400, 300);
  auto r = RunZylgeo({"calib", "export-worldfile", calib.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir / "map.pgw"));
  ASSERT_TRUE(fs::exists(dir / "map.prj"));
  ExpectSameCorners(calib, dir / "map.png", 0.1 * 0.01);
  // And read back as a calibration of its own.
  // GDAL measures the image.
  r = RunZylgeo(
      {"calib", "import-worldfile", (dir / "map.png").string(), (dir / "back.xml").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(
      RunZylgeo({"calib", "pix2geo", (dir / "back.xml").string(), "200", "150", "-p", "6"}).out,
      "48.500000 12.000000\n");
}

TEST_F(GisExportTest, UTMWorldFileAndGeoTiffCarryTheZone) {
  // 10 m per pixel in zone 33 north.
  const fs::path calib = WriteMap(
      dir, zyl::cmUTM,
      {{5820000, 390000, 0, 0}, {5820000, 394000, 400, 0}, {5817000, 390000, 0, 300}}, 400, 300);
  ASSERT_EQ(RunZylgeo({"calib", "export-worldfile", calib.string()}).code, 0);
  const std::string srs = Shell("gdalsrsinfo -o epsg " + Q(dir / "map.png"));
  EXPECT_NE(srs.find("EPSG:32633"), std::string::npos) << srs;
  // A tenth of a pixel is about 1e-5 degree here.
  ExpectSameCorners(calib, dir / "map.png", 1e-5);
  const auto r = RunZylgeo({"calib", "export-geotiff", calib.string(), (dir / "map.tif").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("geotransform"), std::string::npos);
  for (const char* side : {"map.pgw", "map.prj", "map.png.aux.xml"})
    fs::remove(dir / side);  // the GeoTIFF must stand on its own
  ExpectSameCorners(calib, dir / "map.tif", 1e-5);

  // And back: the same grid, zone and conversions, the image as a JPEG.
  const std::string back = (dir / "back.xml").string();
  const auto in = RunZylgeo({"calib", "import-geotiff", (dir / "map.tif").string(), back});
  ASSERT_EQ(in.code, 0) << in.err;
  EXPECT_TRUE(QImage(QString::fromStdString((dir / "back.jpg").string())).size() ==
              QSize(400, 300));
  const auto info = RunZylgeo({"calib", "info", back});
  EXPECT_NE(info.out.find("model: utm\nmap: back.jpg\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("utm zone: 33 north"), std::string::npos) << info.out;
  for (const char* pixel : {"0 0", "400 300", "123 45"}) {
    const auto convert = [&](const std::string& Calib) {
      return RunZylgeo({"calib", "pix2geo", Calib, "-p", "7"}, std::string(pixel) + "\n").out;
    };
    EXPECT_EQ(convert(back), convert(calib.string())) << pixel;
  }
}

// A calibration that no affine map describes travels as its points; gdalwarp
// (thin-plate spline, exact at the points) must put each marker at its
// geographic position.
TEST_F(GisExportTest, GeoTiffPointsPlaceTheMarkersWhenWarped) {
  std::vector<TGeoPoint> points;
  for (const auto& [x, y] :
       {std::pair{40, 40}, {360, 40}, {40, 260}, {360, 260}, {200, 150}, {120, 200}, {300, 90}})
    points.push_back({50 - 0.01 * y - 2e-6 * x * y, 10 + 0.01 * x + 1e-5 * y, x, y});
  const fs::path calib = WriteMap(dir, zyl::cmBiquadraticPn, points, 400, 300);
  const auto r = RunZylgeo({"calib", "export-geotiff", calib.string(), (dir / "map.tif").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("7 GCPs"), std::string::npos) << r.out;
  const fs::path warped = dir / "warped.tif";
  ASSERT_FALSE(Shell("gdalwarp -q -tps -r near -tr 0.01 0.01 " + Q(dir / "map.tif") + " " +
                     Q(warped) + " && echo ok")
                   .empty());
  for (const TGeoPoint& p : points) {
    const auto value = [&](double Lon, double Lat) {
      return Shell("gdallocationinfo -valonly -geoloc " + Q(warped) + " " + std::to_string(Lon) +
                   " " + std::to_string(Lat));
    };
    EXPECT_EQ(value(p.lon, p.lat), "255\n0\n0\n") << p.x << "," << p.y;
    EXPECT_EQ(value(p.lon + 0.05, p.lat), "255\n255\n255\n") << p.x << "," << p.y;
  }

  // Back as the same points under the model given.
  const std::string back = (dir / "back.xml").string();
  const auto in = RunZylgeo({"calib", "import-geotiff", (dir / "map.tif").string(), back, "--model",
                             "biquadraticpn", "--map", "map.png"});
  ASSERT_EQ(in.code, 0) << in.err;
  EXPECT_EQ(in.out, "wrote 7 points to " + back + "\n");
  EXPECT_FALSE(fs::exists(dir / "back.jpg"));
  const std::string original = (dir / "original.points").string(),
                    imported = (dir / "imported.points").string();
  ASSERT_EQ(RunZylgeo({"calib", "export-points", calib.string(), original}).code, 0);
  ASSERT_EQ(RunZylgeo({"calib", "export-points", back, imported}).code, 0);
  const auto text = [](const std::string& Name) {
    std::ifstream in(Name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(imported), text(original));
}

TEST_F(GisExportTest, WhatCannotBeExported) {
  const fs::path calib = WriteMap(dir, zyl::cmEquiRect,
                                  {{50, 10, 0, 0}, {50, 14, 400, 0}, {47, 10, 0, 300}}, 400, 300);
  fs::remove(dir / "map.png");
  auto r = RunZylgeo({"calib", "export-geotiff", calib.string(), (dir / "out.tif").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot read the map image"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.tif"));
  EXPECT_FALSE(fs::exists(dir / "out.zylgeo-part.tif"));
}

// A database of a polygon with a hole, a two-part polygon, a town and a road
// through a GeoPackage: ogrinfo sees the layer, the features and their
// geometries, and the import gives the same database content back.
TEST_F(GisExportTest, GeoPackageOutAndBack) {
  const std::string geojson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Ring"},"geometry":{"type":"Polygon","coordinates":[
 [[10,50],[12,50],[12,52],[10,52],[10,50]],[[10.5,50.5],[11,50.5],[11,51],[10.5,50.5]]]}},
{"type":"Feature","properties":{"name":"Isles"},"geometry":{"type":"MultiPolygon","coordinates":[
 [[[0,0],[1,0],[1,1],[0,0]]],[[[2,2],[3,2],[3,3],[2,2]]]]}},
{"type":"Feature","properties":{"name":"Town","class":3},"geometry":{"type":"Point","coordinates":[7.25,45.5]}},
{"type":"Feature","properties":{"name":"Road"},"geometry":{"type":"LineString","coordinates":[[1,1],[2,2.5]]}}]})";
  const std::string db = (dir / "places").string();
  ASSERT_EQ(RunZylgeo({"db", "create", db, "--description", "Test places"}).code, 0);
  auto r = RunZylgeo({"db", "import-geojson", db}, geojson);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string gpkg = (dir / "places.gpkg").string();
  r = RunZylgeo({"db", "export-gpkg", db, gpkg});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "wrote 4 features to " + gpkg + " (layer places)\n");

  const std::string summary = Shell("ogrinfo -so " + Q(gpkg) + " places");
  EXPECT_NE(summary.find("Feature Count: 4"), std::string::npos) << summary;
  EXPECT_NE(summary.find("DESCRIPTION=Test places"), std::string::npos) << summary;
  const auto geometryOf = [&](const std::string& Name) {
    const std::string text =
        Shell("ogrinfo -q " + Q(gpkg) + " places -where \"name = '" + Name + "'\"");
    const std::size_t at = text.find_first_of("PML", text.find("name (String) = " + Name));
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_EQ(geometryOf("Ring"),
            "POLYGON ((10 50,12 50,12 52,10 52,10 50),(10.5 50.5,11.0 50.5,11 51,10.5 50.5))");
  EXPECT_EQ(geometryOf("Isles"), "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((2 2,3 2,3 3,2 2)))");
  EXPECT_EQ(geometryOf("Town"), "POINT (7.25 45.5)");
  EXPECT_EQ(geometryOf("Road"), "LINESTRING (1 1,2.0 2.5)");

  const std::string back = (dir / "back").string();
  ASSERT_EQ(RunZylgeo({"db", "create", back}).code, 0);
  r = RunZylgeo({"db", "import-gpkg", back, gpkg});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto list = [](const std::string& Db) { return RunZylgeo({"db", "list", Db}).out; };
  EXPECT_EQ(list(back), list(db));
  EXPECT_FALSE(list(db).empty());

  r = RunZylgeo({"db", "import-gpkg", back, (dir / "none.gpkg").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

}  // namespace
