// Helpers of the map view tests: a headless Qt application (clipboard,
// nested loops and printing need one), temporary folders, and map images
// written as real files.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "geomap/zyl_geomap.h"
#include "tests/vcl/vcl_test_util.h"

namespace zyl::test {

/// One QApplication on the offscreen platform for the whole test program.
inline QApplication& HeadlessApp() {
  static std::unique_ptr<QApplication> app = [] {
    UseHeadlessQt();
    static int argc = 1;
    static char name[] = "geomap_view_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

/// Writes a Width by Height bitmap file whose pixel (x, y) has the colour
/// RGB(x mod 256, y mod 256, 128), so a test can tell where a pixel came from.
inline std::filesystem::path WriteGradientBmp(const std::filesystem::path& Path, int32_t Width,
                                              int32_t Height) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b.Canvas()->SetPixels(x, y, RGB(x % 256, y % 256, 128));
  b.SaveToFile(Path.u16string());
  return Path;
}

}  // namespace zyl::test
