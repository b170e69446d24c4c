// Helpers shared by the calibration tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl::testing {

/// An engine named "Map1" over a map image of Width by Height pixels that
/// counts its repaints.
struct TCalFixture {
  TGeoCalibration cal;
  int repaints = 0;
  explicit TCalFixture(int32_t Width = 1000, int32_t Height = 800) {
    cal.SetName(u"Map1");
    cal.SetMapImageSize(Width, Height);
    cal.SetOnRepaint([this] { ++repaints; });
  }
};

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
