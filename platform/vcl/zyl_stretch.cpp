// Stretched rectangle copies: nearest pixel (drops rows and columns when
// shrinking) and area averaging (box filter with fractional edge weights).
// Weights are integers summing to 4096 per destination pixel, so a result is
// exact whenever the true average is a whole number or an exact half.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vcl/zyl_surface.h"

namespace zyl::detail {

namespace {

constexpr int32_t kOne = 4096;

// Source pixels and weights that make up one destination pixel along an axis.
struct TTaps {
  int32_t First = 0;             // first source index (absolute)
  std::vector<int32_t> Weights;  // one per source pixel from First on
};

// Taps for destination index i (0-based in the destination rectangle) of an
// axis mapping dn destination pixels onto sn source pixels starting at s0;
// source pixels outside [0, limit) do not count. Empty when nothing is left.
TTaps AreaTaps(int64_t i, int64_t dn, int64_t s0, int64_t sn, int32_t limit) {
  TTaps t;
  const double a = static_cast<double>(i) * sn / dn, b = static_cast<double>(i + 1) * sn / dn;
  int64_t k0 = static_cast<int64_t>(std::floor(a)), k1 = static_cast<int64_t>(std::ceil(b)) - 1;
  k0 = std::max<int64_t>(k0, -s0);
  k1 = std::min<int64_t>(k1, limit - 1 - s0);
  if (k0 > k1) return t;
  std::vector<double> cover;
  double sum = 0;
  for (int64_t k = k0; k <= k1; ++k) {
    const double c = std::min<double>(b, k + 1) - std::max<double>(a, k);
    cover.push_back(c > 0 ? c : 0);
    sum += cover.back();
  }
  if (sum <= 0) return t;
  t.First = static_cast<int32_t>(s0 + k0);
  int32_t total = 0;
  size_t big = 0;
  for (size_t j = 0; j < cover.size(); ++j) {
    t.Weights.push_back(static_cast<int32_t>(std::lround(cover[j] / sum * kOne)));
    total += t.Weights.back();
    if (cover[j] > cover[big]) big = j;
  }
  t.Weights[big] += kOne - total;
  return t;
}

void NearestCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TRect& Src,
                 TCopyMode CopyMode) {
  const int64_t dw = Dst.Width(), dh = Dst.Height(), sw = Src.Width(), sh = Src.Height();
  const int32_t x0 = std::max(Dst.Left, 0), x1 = std::min(Dst.Right, D.Width);
  const int32_t y0 = std::max(Dst.Top, 0), y1 = std::min(Dst.Bottom, D.Height);
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int32_t> cols;  // source column per destination column, -1 = none
  cols.reserve(static_cast<size_t>(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) {
    const int64_t sx = Src.Left + (int64_t{x} - Dst.Left) * sw / dw;
    cols.push_back(sx >= 0 && sx < S.Width ? static_cast<int32_t>(sx) : -1);
  }
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t sy = Src.Top + (int64_t{y} - Dst.Top) * sh / dh;
    if (sy < 0 || sy >= S.Height) continue;
    const uint32_t* s = S.Row(static_cast<int32_t>(sy));
    uint32_t* d = D.Row(y) + x0;
    if (CopyMode == cmSrcCopy) {
      for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i] >= 0) d[i] = s[cols[i]];
    } else {
      for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i] >= 0) d[i] = CopyOp(CopyMode, d[i], s[cols[i]]);
    }
  }
}

// Taps of all destination pixels of one axis, flattened: pixel i uses
// Count[i] source pixels from First[i] on, weights from Weights[Offset[i]].
struct TAxis {
  std::vector<int32_t> First, Count, Offset, Weights;
  void Add(const TTaps& t) {
    First.push_back(t.First);
    Count.push_back(static_cast<int32_t>(t.Weights.size()));
    Offset.push_back(static_cast<int32_t>(Weights.size()));
    Weights.insert(Weights.end(), t.Weights.begin(), t.Weights.end());
  }
};

void AreaCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TRect& Src,
              TCopyMode CopyMode) {
  const int32_t x0 = std::max(Dst.Left, 0), x1 = std::min(Dst.Right, D.Width);
  const int32_t y0 = std::max(Dst.Top, 0), y1 = std::min(Dst.Bottom, D.Height);
  if (x0 >= x1 || y0 >= y1) return;
  TAxis cols, rows;
  for (int32_t x = x0; x < x1; ++x)
    cols.Add(AreaTaps(int64_t{x} - Dst.Left, Dst.Width(), Src.Left, Src.Width(), S.Width));
  for (int32_t y = y0; y < y1; ++y)
    rows.Add(AreaTaps(int64_t{y} - Dst.Top, Dst.Height(), Src.Top, Src.Height(), S.Height));
  int32_t r0 = INT32_MAX, r1 = -1;
  for (size_t j = 0; j < rows.First.size(); ++j) {
    if (rows.Count[j] == 0) continue;
    r0 = std::min(r0, rows.First[j]);
    r1 = std::max(r1, rows.First[j] + rows.Count[j] - 1);
  }
  if (r1 < r0) return;
  // Horizontal pass over the source rows needed: channel sums scaled by 256.
  const size_t nc = cols.First.size();
  std::vector<uint16_t> mid(static_cast<size_t>(r1 - r0 + 1) * nc * 3);
  const int32_t* cFirst = cols.First.data();
  const int32_t* cCount = cols.Count.data();
  const int32_t* cOff = cols.Offset.data();
  const int32_t* cW = cols.Weights.data();
  for (int32_t sy = r0; sy <= r1; ++sy) {
    const uint32_t* s = S.Row(sy);
    uint16_t* m = mid.data() + static_cast<size_t>(sy - r0) * nc * 3;
    for (size_t i = 0; i < nc; ++i) {
      const uint32_t* p = s + cFirst[i];
      const int32_t* w = cW + cOff[i];
      uint32_t r = 8, g = 8, b = 8;
      for (int32_t k = 0; k < cCount[i]; ++k) {
        const uint32_t px = p[k], wk = static_cast<uint32_t>(w[k]);
        r += wk * ((px >> 16) & 0xFF);
        g += wk * ((px >> 8) & 0xFF);
        b += wk * (px & 0xFF);
      }
      m[3 * i] = static_cast<uint16_t>(r >> 4);
      m[3 * i + 1] = static_cast<uint16_t>(g >> 4);
      m[3 * i + 2] = static_cast<uint16_t>(b >> 4);
    }
  }
  std::vector<uint32_t> acc(nc * 3);
  for (size_t j = 0; j < rows.First.size(); ++j) {
    if (rows.Count[j] == 0) continue;
    std::fill(acc.begin(), acc.end(), 1u << 19);
    for (int32_t k = 0; k < rows.Count[j]; ++k) {
      const uint32_t w =
          static_cast<uint32_t>(rows.Weights[static_cast<size_t>(rows.Offset[j] + k)]);
      const uint16_t* m = mid.data() + static_cast<size_t>(rows.First[j] + k - r0) * nc * 3;
      uint32_t* a = acc.data();
      for (size_t i = 0; i < nc * 3; ++i) a[i] += w * m[i];
    }
    uint32_t* d = D.Row(y0 + static_cast<int32_t>(j)) + x0;
    for (size_t i = 0; i < nc; ++i) {
      if (cCount[i] == 0) continue;
      const uint32_t p = kOpaque | ((acc[3 * i] >> 20) << 16) | ((acc[3 * i + 1] >> 20) << 8) |
                         (acc[3 * i + 2] >> 20);
      d[i] = CopyMode == cmSrcCopy ? p : CopyOp(CopyMode, d[i], p);
    }
  }
}

}  // namespace

void StretchCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TRect& Src,
                 TStretchMode Mode, TCopyMode CopyMode) {
  if (Dst.Width() <= 0 || Dst.Height() <= 0 || Src.Width() <= 0 || Src.Height() <= 0) return;
  if (Mode == smHalftone)
    AreaCopy(D, Dst, S, Src, CopyMode);
  else
    NearestCopy(D, Dst, S, Src, CopyMode);
}

}  // namespace zyl::detail
