// Helpers shared by the calibration tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "geomap/zyl_caldata.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl::testing {

/// The bytes of a file (empty when it cannot be read).
inline std::string ReadAll(const String& FileName) {
  std::ifstream in(StringToUtf8(FileName), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Creates or overwrites a file with Text.
inline void WriteAll(const String& FileName, const std::string& Text) {
  std::ofstream(StringToUtf8(FileName), std::ios::binary) << Text;
}

/// An engine named "Map1" that counts its repaints, over a map image of
/// Width by Height pixels: `image`, which the engine's provider reports and
/// a test may change at any time.
struct TCalFixture {
  TGeoCalibration cal;
  TGeoCalibration::TMapImageInfo image;
  int repaints = 0;
  explicit TCalFixture(int32_t Width = 1000, int32_t Height = 800) : image{Width, Height, {}} {
    cal.SetName(u"Map1");
    cal.SetMapImageProvider([this] { return image; });
    cal.SetOnRepaint([this] { ++repaints; });
  }
};

/// Under cmParabolicIp: meridians 10 and 11 on the columns 100 and 200,
/// parallels 50 and TopParallel on the rows 100 and 0, three points each.
inline void AddStraightGraticule(TGeoCalibration& Cal, double TopParallel = 51) {
  Cal.SetCalibModel(cmParabolicIp);
  for (const int32_t t : {0, 50, 100}) {
    Cal.AddCalibPoint(gtlMeridian, 10, 100, t);
    Cal.AddCalibPoint(gtlMeridian, 11, 200, t);
    Cal.AddCalibPoint(gtlParallel, 50, 100 + t, 100);
    Cal.AddCalibPoint(gtlParallel, TopParallel, 100 + t, 0);
  }
}

/// Under cmEquiRect: three points of lat = 50 - 0.01 y, lon = 10 + 0.01 x.
inline void AddAffinePoints(TGeoCalibration& Cal) {
  Cal.SetCalibModel(cmEquiRect);
  Cal.AddCalibPoint(50.0, 10.0, 0, 0);
  Cal.AddCalibPoint(50.0, 11.0, 100, 0);
  Cal.AddCalibPoint(49.0, 10.0, 0, 100);
}

/// Pixel of (Lat, Long) through CalcPixelCoords, which must succeed.
inline TPoint PixelOf(const TGeoCalibration& Cal, double Lat, double Long) {
  int32_t x = 0, y = 0;
  EXPECT_TRUE(Cal.CalcPixelCoords(Lat, Long, x, y)) << Lat << " " << Long;
  return TPoint{x, y};
}

/// Under cmUTM, zone 33 north: three points of a grid of 10 m per pixel with
/// pixel (0, 0) at northing 5820000, easting 390000 (X east, Y south).
inline void AddUTMGridPoints(TGeoCalibration& Cal) {
  Cal.SetCalibModel(cmUTM);
  Cal.SetUTMZone(33);
  Cal.AddCalibPoint(5820000.0, 390000.0, 33, hemiNorth, 0, 0);
  Cal.AddCalibPoint(5820000.0, 400000.0, 33, hemiNorth, 1000, 0);
  Cal.AddCalibPoint(5812000.0, 390000.0, 33, hemiNorth, 0, 800);
}

/// Message of the EZYLGeoMapError that Action raises ("" when none).
template <typename TAction>
std::string GeoMapErrorOf(TAction Action) {
  try {
    Action();
  } catch (const EZYLGeoMapError& e) {
    return e.what();
  }
  return std::string();
}

/// A fresh temporary folder, removed with the object.
struct TTempDir {
  std::filesystem::path path;
  TTempDir() {
    path = std::filesystem::temp_directory_path() /
           ("zylgeo_geomap_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TTempDir() { std::filesystem::remove_all(path); }
  String File(const std::string& Name) const { return Utf8ToString((path / Name).string()); }
};

}  // namespace zyl::testing

namespace zyl {
inline void PrintTo(const TPoint& P, std::ostream* Os) { *Os << "(" << P.X << ", " << P.Y << ")"; }
}  // namespace zyl
