// Rectangle copies: copy modes, overlapping copies on one canvas, and the two
// stretch modes against hand-computed pixels.
#include <cmath>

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

// Straightforward area averaging, one destination pixel at a time: the
// source area each pixel covers, as integer weights summing to 4096 along each
// axis (fractional edge coverage rounded, the remainder on the largest
// share); the vertical sums kept at 1/256 of a level, then the horizontal.
struct RefTaps {
  int64_t First = 0;
  std::vector<int64_t> Weights;
};
RefTaps RefAxisTaps(int64_t i, int64_t dn, int64_t s0, int64_t sn, int64_t limit) {
  RefTaps t;
  const double a = double(i) * sn / dn, b = double(i + 1) * sn / dn;
  std::vector<double> cover;
  double sum = 0;
  for (int64_t k = int64_t(std::floor(a)); k < int64_t(std::ceil(b)); ++k) {
    if (s0 + k < 0 || s0 + k >= limit) continue;
    if (cover.empty()) t.First = s0 + k;
    cover.push_back(std::max(0.0, std::min<double>(b, k + 1) - std::max<double>(a, k)));
    sum += cover.back();
  }
  if (sum <= 0) return t;
  int64_t total = 0;
  size_t big = 0;
  for (size_t j = 0; j < cover.size(); ++j) {
    t.Weights.push_back(std::lround(cover[j] / sum * 4096));
    total += t.Weights.back();
    if (cover[j] > cover[big]) big = j;
  }
  if (std::abs(4096 - total) < 8) {
    t.Weights[big] += 4096 - total;
    return t;
  }
  // A larger remainder: one unit per share, largest shares first.
  std::vector<size_t> order;
  for (size_t j = 0; j < cover.size(); ++j) order.push_back(j);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return cover[x] > cover[y]; });
  for (size_t n = 0; total != 4096; ++n) {
    int64_t& w = t.Weights[order[n % order.size()]];
    if (total > 4096 && w == 0) continue;
    w += total < 4096 ? 1 : -1;
    total += total < 4096 ? 1 : -1;
  }
  return t;
}

// Expected picture of a smooth CopyRect of Src (of S) onto Dst of D.
std::vector<TColor> RefAreaCopy(TBitmap& D, const TRect& Dst, TBitmap& S, const TRect& Src,
                                TCopyMode Mode) {
  std::vector<TColor> out = test::PixelsOf(D);
  const auto srcPixels = test::PixelsOf(S);
  for (int32_t y = std::max(Dst.Top, 0); y < std::min(Dst.Bottom, D.Height()); ++y) {
    const RefTaps ty = RefAxisTaps(y - Dst.Top, Dst.Height(), Src.Top, Src.Height(), S.Height());
    if (ty.Weights.empty()) continue;
    for (int32_t x = std::max(Dst.Left, 0); x < std::min(Dst.Right, D.Width()); ++x) {
      const RefTaps tx = RefAxisTaps(x - Dst.Left, Dst.Width(), Src.Left, Src.Width(), S.Width());
      if (tx.Weights.empty()) continue;
      int64_t level[3] = {1 << 19, 1 << 19, 1 << 19};
      for (size_t kx = 0; kx < tx.Weights.size(); ++kx) {
        int64_t column[3] = {8, 8, 8};
        for (size_t ky = 0; ky < ty.Weights.size(); ++ky) {
          const TColor c =
              srcPixels[size_t((ty.First + int64_t(ky)) * S.Width() + tx.First + int64_t(kx))];
          column[0] += ty.Weights[ky] * GetRValue(c);
          column[1] += ty.Weights[ky] * GetGValue(c);
          column[2] += ty.Weights[ky] * GetBValue(c);
        }
        for (int ch = 0; ch < 3; ++ch) level[ch] += tx.Weights[kx] * (column[ch] >> 4);
      }
      const TColor mixed =
          RGB(uint8_t(level[0] >> 20), uint8_t(level[1] >> 20), uint8_t(level[2] >> 20));
      TColor& d = out[size_t(y * D.Width() + x)];
      d = Mode == cmSrcInvert ? d ^ mixed : mixed;
    }
  }
  return out;
}

// Expected picture of a nearest-colour CopyRect: destination pixel i of an
// axis shows source pixel Src.Left + Trunc(i × sw / dw), when there is one.
std::vector<TColor> RefNearestCopy(TBitmap& D, const TRect& Dst, TBitmap& S, const TRect& Src,
                                   TCopyMode Mode) {
  std::vector<TColor> out = test::PixelsOf(D);
  for (int32_t y = std::max(Dst.Top, 0); y < std::min(Dst.Bottom, D.Height()); ++y)
    for (int32_t x = std::max(Dst.Left, 0); x < std::min(Dst.Right, D.Width()); ++x) {
      const int64_t sx = Src.Left + int64_t(x - Dst.Left) * Src.Width() / Dst.Width();
      const int64_t sy = Src.Top + int64_t(y - Dst.Top) * Src.Height() / Dst.Height();
      if (sx < 0 || sy < 0 || sx >= S.Width() || sy >= S.Height()) continue;
      const TColor c = S.Canvas()->Pixels(int32_t(sx), int32_t(sy));
      TColor& d = out[size_t(y * D.Width() + x)];
      d = Mode == cmSrcInvert ? d ^ c : c;
    }
  return out;
}

// Shrink and enlargement factors whose tap counts differ from pixel to pixel,
// whole-pixel enlargements (repeated rows and columns), rectangles reaching
// outside both pictures, another copy mode, and copies large enough to be
// split over threads.
struct CopyCase {
  const char* Name;
  int32_t SW, SH, DW, DH;
  TRect Dst, Src;
  TCopyMode Mode;
};
const CopyCase kCopyCases[] = {
    {"shrink 0.37", 203, 151, 75, 56, Rect(0, 0, 75, 56), Rect(0, 0, 203, 151), cmSrcCopy},
    {"enlarge 2.3", 37, 29, 85, 67, Rect(0, 0, 85, 67), Rect(0, 0, 37, 29), cmSrcCopy},
    {"whole pixels: 3 across, 2 down", 29, 23, 87, 46, Rect(0, 0, 87, 46), Rect(0, 0, 29, 23),
     cmSrcCopy},
    {"whole pixels, source beyond the left and top", 20, 15, 60, 45, Rect(0, 0, 60, 45),
     Rect(-3, -2, 17, 13), cmSrcCopy},
    {"xor mode, whole pixels", 20, 15, 60, 45, Rect(-7, -4, 53, 41), Rect(0, 0, 20, 15),
     cmSrcInvert},
    {"enlarge 3 banded on threads", 260, 130, 780, 390, Rect(0, 0, 780, 390), Rect(0, 0, 260, 130),
     cmSrcCopy},
    {"shrink across, enlarge down", 301, 13, 41, 47, Rect(0, 0, 41, 47), Rect(0, 0, 301, 13),
     cmSrcCopy},
    {"deep shrink, wide windows", 997, 311, 7, 5, Rect(0, 0, 7, 5), Rect(0, 0, 997, 311),
     cmSrcCopy},
    {"single column", 59, 61, 1, 17, Rect(0, 0, 1, 17), Rect(0, 0, 59, 61), cmSrcCopy},
    {"source beyond every edge", 53, 47, 61, 43, Rect(-5, -3, 66, 40), Rect(-9, -7, 60, 55),
     cmSrcCopy},
    {"xor mode, odd offsets", 77, 31, 50, 50, Rect(3, 1, 47, 49), Rect(5, 2, 76, 29), cmSrcInvert},
    {"banded on threads", 1301, 517, 523, 261, Rect(0, 0, 523, 261), Rect(1, 1, 1300, 516),
     cmSrcCopy},
};

// Copies each case onto noise with the stretch mode and compares every pixel
// with Reference's picture.
template <class RefFn>
void ExpectCopiesMatch(TStretchMode Stretch, RefFn Reference) {
  uint32_t seed = 7;
  for (const CopyCase& c : kCopyCases) {
    TBitmap src, dst;
    src.SetSize(c.SW, c.SH);
    dst.SetSize(c.DW, c.DH);
    test::FillNoise(src, ++seed);
    test::FillNoise(dst, ++seed);
    const auto expected = Reference(dst, c.Dst, src, c.Src, c.Mode);
    dst.Canvas()->SetStretchMode(Stretch);
    dst.Canvas()->SetCopyMode(c.Mode);
    dst.Canvas()->CopyRect(c.Dst, src.Canvas(), c.Src);
    const auto got = test::PixelsOf(dst);
    size_t wrong = 0, first = got.size();
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != expected[i] && wrong++ == 0) first = i;
    EXPECT_EQ(wrong, 0u) << c.Name << ": first at (" << first % size_t(c.DW) << ", "
                         << first / size_t(c.DW) << "), " << std::hex << (wrong ? got[first] : 0)
                         << " for " << (wrong ? expected[first] : 0);
  }
}

// The optimised copies (tap tables, vector kernels, repeated rows, bands over
// threads) against the straightforward references.
TEST(Stretch, SmoothCopyMatchesStraightforwardAveraging) {
  ExpectCopiesMatch(smHalftone, RefAreaCopy);
}
TEST(Stretch, NearestCopyMatchesStraightforwardSampling) {
  ExpectCopiesMatch(smColorOnColor, RefNearestCopy);
}

// Shrinking a line of 997 or 400 pixels to 7 or 3 gives every destination
// pixel over a hundred shares, all rounded the same way: however the weights
// round, one bright source pixel among black ones must come out within a
// level of its true share, wherever it lies, across and down.
TEST(Stretch, DeepShrinkKeepsEverySourcePixelsShare) {
  struct Case {
    int32_t SourceLength, DestLength;
    bool Down;
  };
  for (const Case c : {Case{997, 7, false}, Case{400, 3, false}, Case{997, 7, true}}) {
    TBitmap src, dst;
    src.SetSize(c.Down ? 1 : c.SourceLength, c.Down ? c.SourceLength : 1);
    dst.SetSize(c.Down ? 1 : c.DestLength, c.Down ? c.DestLength : 1);
    src.Canvas()->Brush()->SetColor(clBlack);
    src.Canvas()->FillRect(Rect(0, 0, src.Width(), src.Height()));
    dst.Canvas()->SetStretchMode(smHalftone);
    const double span = double(c.SourceLength) / c.DestLength;
    int32_t worst = 0;
    for (int32_t k = 0; k < c.SourceLength; ++k) {
      const TPoint at = c.Down ? Point(0, k) : Point(k, 0);
      src.Canvas()->SetPixels(at.X, at.Y, RGB(255, 255, 255));
      dst.Canvas()->CopyRect(Rect(0, 0, dst.Width(), dst.Height()), src.Canvas(),
                             Rect(0, 0, src.Width(), src.Height()));
      src.Canvas()->SetPixels(at.X, at.Y, clBlack);
      for (int32_t i = 0; i < c.DestLength; ++i) {
        // The part of source pixel k inside destination pixel i's span.
        const double share =
            std::max(0.0, std::min((i + 1) * span, k + 1.0) - std::max(i * span, double(k)));
        const int32_t want = int32_t(std::lround(255 * share / span));
        const TColor got = c.Down ? dst.Canvas()->Pixels(0, i) : dst.Canvas()->Pixels(i, 0);
        ASSERT_EQ(got >> 24, 0u) << "channel overflow at " << k << " -> " << i;
        for (int32_t channel :
             {int32_t(GetRValue(got)), int32_t(GetGValue(got)), int32_t(GetBValue(got))})
          worst = std::max(worst, std::abs(channel - want));
      }
    }
    EXPECT_LE(worst, 1) << c.SourceLength << " -> " << c.DestLength << (c.Down ? " down" : "");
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
