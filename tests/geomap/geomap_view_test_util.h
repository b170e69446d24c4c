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
/// It is never destroyed: at exit Qt's own globals (the input devices) may
/// already be gone, and a QApplication destroyed after them crashes.
inline QApplication& HeadlessApp() {
  static QApplication* app = [] {
    UseHeadlessQt();
    static int argc = 1;
    static char name[] = "geomap_view_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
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

/// Counts the rebuilds of Map's picture through OnBeforeRenderData (raised
/// by every repaint while a map is shown and the control is visible); the
/// returned counter stays valid while the handler is installed.
inline std::shared_ptr<int> CountRepaints(TGeoMap& Map) {
  auto count = std::make_shared<int>(0);
  Map.SetOnBeforeRenderData([count](TObject*, TCanvas*) { ++*count; });
  return count;
}

/// A Width by Height pf24bit bitmap in memory, left half ColorLeft, right
/// half ColorRight (filled, no per-pixel loop).
inline std::unique_ptr<TBitmap> MakeTwoToneBitmap(int32_t Width, int32_t Height,
                                                  TColor ColorLeft = 0x0000FF,
                                                  TColor ColorRight = 0xFF0000) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(Width, Height);
  b->Canvas()->Brush()->SetColor(ColorLeft);
  b->Canvas()->FillRect(Rect(0, 0, Width / 2, Height));
  b->Canvas()->Brush()->SetColor(ColorRight);
  b->Canvas()->FillRect(Rect(Width / 2, 0, Width, Height));
  return b;
}

/// Whether Canvas shows Text written with the default font, black on a
/// white text cell, with the cell's top-left at (X, Y) (X, Y >= 0): the cell
/// equals the same text written on a white bitmap and holds dark pixels.
inline ::testing::AssertionResult TextDrawnAt(TCanvas* Canvas, int32_t X, int32_t Y,
                                              const String& Text) {
  TBitmap ref;
  const int32_t w = ref.Canvas()->TextWidth(Text), h = ref.Canvas()->TextHeight(Text);
  ref.SetSize(X + w, Y + h);
  ref.Canvas()->TextOut(X, Y, Text);
  int32_t dark = 0;
  for (int32_t y = Y; y < Y + h; ++y)
    for (int32_t x = X; x < X + w; ++x) {
      const TColor want = ref.Canvas()->Pixels(x, y), got = Canvas->Pixels(x, y);
      if (got != want)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                                             << got << ", the text gives 0x" << want;
      if ((want & 0xFF) < 0x40) ++dark;
    }
  if (dark == 0) return ::testing::AssertionFailure() << "the text cell holds no dark pixel";
  return ::testing::AssertionSuccess();
}

}  // namespace zyl::test
