// Coverage masks, pen patterns, polygon scan conversion and ellipse spans.
#include <algorithm>
#include <cmath>

#include "platform/vcl/zyl_raster_detail.h"

namespace zyl::detail {

// The box is clipped to the surface [0, W) × [0, H): Box (-5, 2, 10, 8) on an 8 × 6 surface gives
// (0, 2, 8, 6), that is 8 × 4 cells, all kNone. An empty result leaves FCells empty and FStride 0,
// so Span and Apply must return before touching a cell.
TMask::TMask(const TRect& Box, int32_t W, int32_t H) {
  FBox.Left = std::max(Box.Left, 0);
  FBox.Top = std::max(Box.Top, 0);
  FBox.Right = std::min(Box.Right, W);
  FBox.Bottom = std::min(Box.Bottom, H);
  if (Empty()) return;
  FStride = static_cast<size_t>(FBox.Width());
  FCells.assign(FStride * static_cast<size_t>(FBox.Height()), kNone);
}

// Clips the row and both ends to the box, then raises each cell to v, never lowers it. Marking
// fill, then gap, then pen in any order therefore leaves the highest kind in each cell.
void TMask::Span(int64_t y, int64_t x0, int64_t x1, uint8_t v) noexcept {
  if (y < FBox.Top || y >= FBox.Bottom) return;
  x0 = std::max<int64_t>(x0, FBox.Left);
  x1 = std::min<int64_t>(x1, FBox.Right - 1);
  if (x0 > x1) return;
  uint8_t* row = FCells.data() + static_cast<size_t>(y - FBox.Top) * FStride;
  for (int64_t x = x0; x <= x1; ++x) {
    uint8_t& c = row[x - FBox.Left];
    if (v > c) c = v;
  }
}

// Each covered pixel is combined once, with the winning kind only, so a mode that reads the
// destination sees it once even where pen and fill overlapped.
void TMask::Apply(TSurface& S, TPenMode Mode, uint32_t Pen, uint32_t Brush, bool PaintGaps,
                  bool PaintFill) const {
  if (Empty()) return;
  for (int32_t y = FBox.Top; y < FBox.Bottom; ++y) {
    const uint8_t* m = FCells.data() + static_cast<size_t>(y - FBox.Top) * FStride;
    uint32_t* d = S.Row(y) + FBox.Left;
    for (int32_t i = 0; i < FBox.Width(); ++i) {
      switch (m[i]) {
        case kPen:
          d[i] = PenOp(Mode, d[i], Pen);
          break;
        case kGap:
          if (PaintGaps) d[i] = PenOp(Mode, d[i], Brush);
          break;
        case kFill:
          if (PaintFill) d[i] = PenOp(Mode, d[i], Brush);
          break;
        default:
          break;
      }
    }
  }
}

namespace {
// On/off run lengths in pixels, starting with "on"; the periods are 24, 6, 24 and 24.
constexpr int32_t kDash[] = {18, 6};
constexpr int32_t kDot[] = {3, 3};
constexpr int32_t kDashDot[] = {9, 6, 3, 6};
constexpr int32_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};
}  // namespace

std::span<const int32_t> PenPattern(TPenStyle Style) noexcept {
  switch (Style) {
    case psDash:
      return kDash;
    case psDot:
      return kDot;
    case psDashDot:
      return kDashDot;
    case psDashDotDot:
      return kDashDotDot;
    default:
      return {};
  }
}

// The phase is wrapped into [0, period), with negatives wrapped up. With kDashDot (period 24),
// Phase 25 gives p = 1, inside the first run, so it is on. Phase -1 gives p = 23, which passes 9,
// 6 and 3 to leave 5 < 6 in run 3, so it is off.
bool PatternOn(std::span<const int32_t> Pattern, int64_t Phase) noexcept {
  if (Pattern.empty()) return true;
  int64_t period = 0;
  for (int32_t v : Pattern) period += v;
  int64_t p = Phase % period;
  if (p < 0) p += period;
  for (size_t i = 0; i < Pattern.size(); ++i) {
    if (p < Pattern[i]) return i % 2 == 0;
    p -= Pattern[i];
  }
  return true;
}

// For each mask row it samples the polygon at the pixel centre y + 0.5 and collects where each
// non-horizontal edge crosses that line. After sorting, the crossings pair up as inside intervals
// (even-odd).
void FillPolygon(TMask& M, std::span<const TPoint> Points, uint8_t v) {
  if (M.Empty() || Points.size() < 3) return;
  const TRect& box = M.Box();
  std::vector<double> xs;
  const size_t n = Points.size();
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const TPoint a = Points[i], b = Points[(i + 1) % n];
      if (a.Y == b.Y) continue;
      const double ya = a.Y, yb = b.Y;
      // Half-open in y so that a vertex shared by two edges counts once.
      if ((yc >= ya && yc < yb) || (yc >= yb && yc < ya)) {
        xs.push_back(a.X + (yc - ya) * (static_cast<double>(b.X) - a.X) / (yb - ya));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixels whose centre x + 0.5 lies in [xa, xb).
      const double lo = std::ceil(xs[i] - 0.5), hi = std::ceil(xs[i + 1] - 0.5) - 1;
      if (hi < lo) continue;
      // The ends are clamped to one pixel beyond the box before the cast, so a far-off vertex
      // cannot overflow the conversion; Span trims the rest.
      const double cl = std::max(lo, static_cast<double>(box.Left) - 1);
      const double ch = std::min(hi, static_cast<double>(box.Right));
      if (ch < cl) continue;
      M.Span(y, static_cast<int64_t>(cl), static_cast<int64_t>(ch), v);
    }
  }
}

// The row is sampled at its centre, and the span is the pixels whose centres lie inside the grown
// ellipse. For the box (0, 0, 10, 10) at Grow 0 and y = 5: a = b = 5, dy = 0.1 and hw ≈ 4.975, so
// lo = ceil(-0.475) = 0, hi = floor(9.475) = 9. A negative Grow can make a or b non-positive, and
// then no row is inside.
bool EllipseSpan(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Grow, int64_t y,
                 int64_t& x0, int64_t& x1) noexcept {
  const double a = (static_cast<double>(X2) - X1) / 2 + Grow;
  const double b = (static_cast<double>(Y2) - Y1) / 2 + Grow;
  if (a <= 0 || b <= 0) return false;
  const double cx = (static_cast<double>(X1) + X2) / 2, cy = (static_cast<double>(Y1) + Y2) / 2;
  const double dy = (static_cast<double>(y) + 0.5 - cy) / b;
  const double t = 1 - dy * dy;
  if (t < 0) return false;
  const double hw = a * std::sqrt(t);
  const double lo = std::ceil(cx - hw - 0.5), hi = std::floor(cx + hw - 0.5);
  if (hi < lo) return false;
  x0 = static_cast<int64_t>(lo);
  x1 = static_cast<int64_t>(hi);
  return true;
}

}  // namespace zyl::detail
