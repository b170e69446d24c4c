// Rasterisation of lines, polygons and ellipses into pixel coverage, and a
// coverage mask that applies each pixel once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/vcl/zyl_surface_detail.h"

namespace zyl::detail {

/// Coverage of a rectangular part of a surface. Each cell holds the kind of
/// paint that wins there (higher wins): kFill (brush inside a figure), kGap
/// (gap of a styled pen, painted with the brush colour) and kPen.
class TMask {
 public:
  enum : uint8_t { kNone = 0, kFill = 1, kGap = 2, kPen = 3 };
  /// Mask over Box clipped to a W × H surface.
  TMask(const TRect& Box, int32_t W, int32_t H);
  bool Empty() const noexcept { return FBox.Right <= FBox.Left || FBox.Bottom <= FBox.Top; }
  const TRect& Box() const noexcept { return FBox; }
  void Set(int64_t x, int64_t y, uint8_t v) noexcept {
    if (x < FBox.Left || y < FBox.Top || x >= FBox.Right || y >= FBox.Bottom) return;
    uint8_t& c = FCells[static_cast<size_t>(y - FBox.Top) * FStride + (x - FBox.Left)];
    if (v > c) c = v;
  }
  /// Sets v on the pixels x0 <= x <= x1 of row y.
  void Span(int64_t y, int64_t x0, int64_t x1, uint8_t v) noexcept;
  uint8_t At(int32_t x, int32_t y) const noexcept {
    return FCells[static_cast<size_t>(y - FBox.Top) * FStride + (x - FBox.Left)];
  }
  /// Combines the covered pixels with the picture: kPen with Pen, kGap and
  /// kFill with Brush (when their flags allow), all under Mode.
  void Apply(TSurface& S, TPenMode Mode, uint32_t Pen, uint32_t Brush, bool PaintGaps,
             bool PaintFill) const;

 private:
  TRect FBox;
  size_t FStride = 0;
  std::vector<uint8_t> FCells;
};

/// Calls Plot(x, y, t) for the pixels t = 0 .. n-1 of the midpoint line from
/// A to B (n = the larger extent, one more with IncludeEnd), skipping steps
/// whose major coordinate lies outside [0, W) or [0, H).
template <class Plot>
void MidpointLine(TPoint A, TPoint B, bool IncludeEnd, int32_t W, int32_t H, Plot&& plot) {
  __extension__ typedef __int128 Wide;
  const int64_t dx = int64_t{B.X} - A.X, dy = int64_t{B.Y} - A.Y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xmajor = adx >= ady;
  const int64_t n = xmajor ? adx : ady, m = xmajor ? ady : adx;
  const int64_t sM = (xmajor ? dx : dy) < 0 ? -1 : 1, sm = (xmajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t major0 = xmajor ? A.X : A.Y, minor0 = xmajor ? A.Y : A.X;
  const int64_t limit = xmajor ? W : H;
  const int64_t count = n + (IncludeEnd ? 1 : 0);
  if (count <= 0) return;
  int64_t tlo = 0, thi = count - 1;
  if (sM > 0) {
    tlo = std::max(tlo, -major0);
    thi = std::min(thi, limit - 1 - major0);
  } else {
    tlo = std::max(tlo, major0 - (limit - 1));
    thi = std::min(thi, major0);
  }
  if (tlo > thi) return;
  // Minor offset at step t: floor((2 t m + n) / 2n), i.e. t m / n rounded half up.
  const int64_t twoN = 2 * (n == 0 ? 1 : n), twoM = 2 * m;
  // At t = 0 that is 0, remainder n; a wide division only for a line that
  // starts outside the surface.
  int64_t q = 0, r = n;
  if (tlo > 0) {
    const Wide num = static_cast<Wide>(2) * tlo * m + n;
    q = static_cast<int64_t>(num / twoN);
    r = static_cast<int64_t>(num % twoN);
  }
  for (int64_t t = tlo; t <= thi; ++t) {
    const int64_t a = major0 + sM * t, b = minor0 + sm * q;
    if (xmajor)
      plot(a, b, t);
    else
      plot(b, a, t);
    r += twoM;
    if (r >= twoN) {
      r -= twoN;
      ++q;
    }
  }
}

/// The 1-pixel pattern of a pen style: on/off run lengths, empty for solid.
std::span<const int32_t> PenPattern(TPenStyle Style) noexcept;
/// True when step Phase of Pattern is "on".
bool PatternOn(std::span<const int32_t> Pattern, int64_t Phase) noexcept;

/// Fills the even-odd inside of a polygon (pixels whose centre lies inside)
/// into M with value v.
void FillPolygon(TMask& M, std::span<const TPoint> Points, uint8_t v);

/// Horizontal extent [x0, x1] of the ellipse of the box (X1, Y1, X2, Y2)
/// (normalised, X1 < X2, Y1 < Y2) grown by Grow pixels on every side, on row
/// y; false when the row is outside it.
bool EllipseSpan(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Grow, int64_t y,
                 int64_t& x0, int64_t& x1) noexcept;

}  // namespace zyl::detail
