// Rectangle copies: copy modes, overlapping copies on one canvas, and the two
// stretch modes against hand-computed pixels.
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

// A bitmap of w x h grey levels given row by row (level g is RGB(g, g, g)).
void SetGreys(TBitmap& b, int32_t w, int32_t h, const std::vector<uint8_t>& g) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t v = g[static_cast<size_t>(y * w + x)];
      b.Canvas()->SetPixels(x, y, RGB(v, v, v));
    }
}

std::vector<int> Greys(TBitmap& b) {
  std::vector<int> v;
  for (TColor c : test::PixelsOf(b)) v.push_back(GetRValue(c));
  return v;
}

struct StretchCase {
  const char* Name;
  TStretchMode Mode;
  int32_t SW, SH;
  std::vector<uint8_t> Source;
  int32_t DW, DH;
  std::vector<int> Expected;
};

TEST(Stretch, BothModesGiveHandComputedPixels) {
  test::UseHeadlessQt();
  const StretchCase cases[] = {
      // Nearest: destination pixel i takes source pixel Trunc(i * sw / dw).
      {"nearest shrink drops columns", smColorOnColor, 4, 1, {10, 20, 30, 40}, 2, 1, {10, 30}},
      {"nearest 3 to 2", smColorOnColor, 3, 1, {10, 20, 30}, 2, 1, {10, 20}},
      {"nearest enlarge repeats", smColorOnColor, 2, 1, {10, 20}, 5, 1, {10, 10, 10, 20, 20}},
      {"nearest shrink drops rows", smColorOnColor, 1, 4, {1, 2, 3, 4}, 1, 2, {1, 3}},
      // Area: each destination pixel averages the source area it covers.
      {"area 2x2 blocks", smHalftone, 4, 2, {0, 100, 50, 51, 200, 100, 51, 51}, 2, 1, {100, 51}},
      // 3 -> 2: covers [0, 1.5) and [1.5, 3): (0 + 0.5 * 90) / 1.5, (0.5 * 90 + 180) / 1.5.
      {"area with fractions", smHalftone, 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
      {"area 4 to 1", smHalftone, 4, 1, {10, 20, 30, 41}, 1, 1, {25}},
      // Enlarging 2 -> 4: every destination pixel lies inside one source pixel.
      {"area enlarge", smHalftone, 2, 1, {10, 200}, 4, 1, {10, 10, 200, 200}},
      // 2 -> 3: the middle pixel covers [0.667, 1.333): half of each.
      {"area enlarge 2 to 3", smHalftone, 2, 1, {10, 200}, 3, 1, {10, 105, 200}},
  };
  for (const StretchCase& sc : cases) {
    TBitmap src, dst;
    SetGreys(src, sc.SW, sc.SH, sc.Source);
    dst.SetSize(sc.DW, sc.DH);
    dst.Canvas()->SetStretchMode(sc.Mode);
    dst.Canvas()->StretchDraw(Rect(0, 0, sc.DW, sc.DH), &src);
    EXPECT_EQ(Greys(dst), sc.Expected) << sc.Name;
  }
}

TEST(Stretch, AreaAveragingAveragesEachChannel) {
  TBitmap src, dst;
  src.SetSize(2, 2);
  src.Canvas()->SetPixels(0, 0, RGB(255, 0, 0));
  src.Canvas()->SetPixels(1, 0, RGB(0, 255, 0));
  src.Canvas()->SetPixels(0, 1, RGB(0, 0, 255));
  src.Canvas()->SetPixels(1, 1, RGB(1, 1, 1));
  dst.SetSize(1, 1);
  dst.Canvas()->SetStretchMode(smHalftone);
  dst.Canvas()->CopyRect(Rect(0, 0, 1, 1), src.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), RGB(64, 64, 64));  // 256 / 4 each
}

// A large smooth copy is computed in bands on several threads: every row must
// equal the same row computed alone (a destination one row high, the rest of
// the stretched rectangle outside it), at the band seams above all.
TEST(Stretch, LargeSmoothCopiesMatchRowByRow) {
  TBitmap src, whole, row;
  src.SetSize(1201, 903);
  uint32_t state = 12345;
  for (int32_t y = 0; y < src.Height(); ++y)
    for (int32_t x = 0; x < src.Width(); ++x) {
      state = state * 1664525u + 1013904223u;
      src.Canvas()->SetPixels(x, y, state >> 8 & 0xFFFFFF);
    }
  const int32_t w = 700, h = 600;  // 420,000 pixels: more than one band
  whole.SetSize(w, h);
  whole.Canvas()->SetStretchMode(smHalftone);
  whole.Canvas()->CopyRect(Rect(0, 0, w, h), src.Canvas(), Rect(0, 0, 1201, 903));
  row.SetSize(w, 1);
  row.Canvas()->SetStretchMode(smHalftone);
  for (int32_t j = 0; j < h; j += (j % 100 >= 97 || j % 100 <= 2) ? 1 : 23) {
    row.Canvas()->CopyRect(Rect(0, -j, w, h - j), src.Canvas(), Rect(0, 0, 1201, 903));
    for (int32_t x = 0; x < w; ++x) {
      ASSERT_EQ(row.Canvas()->Pixels(x, 0), whole.Canvas()->Pixels(x, j)) << x << ", " << j;
    }
  }
}

TEST(Stretch, SourceOutsideTheImageLeavesTheDestination) {
  TBitmap src, dst;
  SetGreys(src, 2, 1, {10, 20});
  dst.SetSize(4, 1);
  dst.Canvas()->Brush()->SetColor(clRed);
  dst.Canvas()->FillRect(Rect(0, 0, 4, 1));
  for (TStretchMode m : {smColorOnColor, smHalftone}) {
    dst.Canvas()->SetStretchMode(m);
    // Source columns -1 .. 2 onto 8 pixels of which 4 are visible: 2 per column.
    dst.Canvas()->CopyRect(Rect(0, 0, 8, 1), src.Canvas(), Rect(-1, 0, 3, 1));
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clRed) << int(m);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clRed) << int(m);
    EXPECT_EQ(dst.Canvas()->Pixels(2, 0), RGB(10, 10, 10)) << int(m);
    EXPECT_EQ(dst.Canvas()->Pixels(3, 0), RGB(10, 10, 10)) << int(m);
  }
}

TEST(CopyRect, CopyModesCombineSourceAndDestination) {
  TBitmap src, dst;
  src.SetSize(1, 1);
  src.Canvas()->SetPixels(0, 0, 0x0F0F0F);
  struct Case {
    TCopyMode Mode;
    TColor Expected;
  };
  const Case cases[] = {{cmSrcCopy, 0x0F0F0F},    {cmSrcInvert, 0x3C3C3C ^ 0x0F0F0F},
                        {cmSrcAnd, 0x0C0C0C},     {cmSrcPaint, 0x3F3F3F},
                        {cmNotSrcCopy, 0xF0F0F0}, {cmDstInvert, 0xC3C3C3},
                        {cmBlackness, 0},         {cmWhiteness, 0xFFFFFF}};
  for (const Case& c : cases) {
    dst.SetSize(1, 1);
    dst.Canvas()->SetPixels(0, 0, 0x3C3C3C);
    dst.Canvas()->SetCopyMode(c.Mode);
    dst.Canvas()->CopyRect(Rect(0, 0, 1, 1), src.Canvas(), Rect(0, 0, 1, 1));
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), c.Expected) << int(c.Mode);
  }
}

TEST(CopyRect, OverlappingCopyOnOneCanvasUsesTheOriginalPixels) {
  TBitmap b;
  SetGreys(b, 5, 1, {1, 2, 3, 4, 5});
  b.Canvas()->CopyRect(Rect(1, 0, 5, 1), b.Canvas(), Rect(0, 0, 4, 1));
  EXPECT_EQ(Greys(b), (std::vector<int>{1, 1, 2, 3, 4}));
  b.Canvas()->CopyRect(Rect(0, 0, 4, 1), b.Canvas(), Rect(1, 0, 5, 1));
  EXPECT_EQ(Greys(b), (std::vector<int>{1, 2, 3, 4, 4}));
}

TEST(CopyRect, ClipsAtEveryEdgeAndXorTwiceRestores) {
  TBitmap src, dst;
  src.SetSize(10, 10);
  dst.SetSize(10, 10);
  test::FillNoise(src, 1);
  test::FillNoise(dst, 2);
  const auto before = test::PixelsOf(dst);
  dst.Canvas()->SetCopyMode(cmSrcInvert);
  for (int pass = 0; pass < 2; ++pass)
    dst.Canvas()->CopyRect(Rect(-3, 4, 7, 14), src.Canvas(), Rect(2, -2, 12, 8));
  EXPECT_EQ(test::PixelsOf(dst), before);
  dst.Canvas()->SetCopyMode(cmSrcCopy);
  dst.Canvas()->CopyRect(Rect(-3, 4, 7, 14), src.Canvas(), Rect(2, -2, 12, 8));
  // Destination (0, 4) shows source (5, -2): outside, unchanged; (0, 6) shows (5, 0).
  EXPECT_EQ(dst.Canvas()->Pixels(0, 4), before[4 * 10]);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 6), src.Canvas()->Pixels(5, 0));
  // (4, 9) shows source (9, 3), the last column; (5, 9) would show (10, 3): unchanged.
  EXPECT_EQ(dst.Canvas()->Pixels(4, 9), src.Canvas()->Pixels(9, 3));
  EXPECT_EQ(dst.Canvas()->Pixels(5, 9), before[9 * 10 + 5]);
}

}  // namespace
}  // namespace zyl
