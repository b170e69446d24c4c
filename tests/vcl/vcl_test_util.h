// Helpers of the GUI platform tests: headless Qt set-up, deterministic
// pictures, PPM references and pixel comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vcl/zyl_vcl.h"
#include "tests/vcl/image_input.h"

namespace zyl::test {

/// Qt gets a private runtime folder unless the environment names one.
inline void UsePrivateRuntimeDir() {
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const auto dir = std::filesystem::temp_directory_path() / "zylvcl-test-runtime";
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
}

/// Qt runs on its offscreen platform with a private runtime folder.
inline void UseHeadlessQt() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UsePrivateRuntimeDir();
}

/// Fills a bitmap with a deterministic pseudo-random picture.
inline void FillNoise(TBitmap& b, uint32_t seed) {
  uint32_t s = seed * 2654435761u + 1;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      s = s * 1664525u + 1013904223u;
      b.Canvas()->SetPixels(x, y, s >> 8);
    }
}

/// All pixels, row by row.
inline std::vector<TColor> PixelsOf(TBitmap& b) {
  std::vector<TColor> v;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) v.push_back(b.Canvas()->Pixels(x, y));
  return v;
}

/// A binary (P6, maxval 255) PPM file as colours, with its size.
struct TPpm {
  int32_t Width = 0, Height = 0;
  std::vector<TColor> Pixels;
};
inline TPpm ReadPpm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  f >> magic >> w >> h >> maxv;
  f.get();
  TPpm p;
  if (magic != "P6" || maxv != 255) return p;
  p.Width = w;
  p.Height = h;
  for (int i = 0; i < w * h; ++i) {
    unsigned char c[3];
    f.read(reinterpret_cast<char*>(c), 3);
    p.Pixels.push_back(RGB(c[0], c[1], c[2]));
  }
  return p;
}

/// A fresh temporary folder for one test.
inline std::filesystem::path TempDir(const std::string& name) {
  auto d = std::filesystem::temp_directory_path() / ("zylvcl-" + name);
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

inline String U16(const std::string& s) { return String(s.begin(), s.end()); }

}  // namespace zyl::test
