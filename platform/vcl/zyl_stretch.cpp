// Stretched rectangle copies: nearest pixel (drops rows and columns when
// shrinking) and area averaging (box filter with fractional edge weights).
// Weights are integers summing to 4096 per destination pixel, so a result is
// exact whenever the true average is a whole number or an exact half.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/vcl/zyl_surface_detail.h"

namespace zyl::detail {

namespace {

constexpr int32_t kOne = 4096;
// Destination pixels below which a smooth copy is not worth a thread.
constexpr size_t kPixelsPerBand = size_t{1} << 17;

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

// A += W × S over n bytes of S. The 16-bit factors (weights <= 4096) make a
// widening multiply that vector units have; an AVX2 clone runs where the
// processor has it.
__attribute__((target_clones("avx2", "default"))) void AddWeightedBytes(int32_t* A,
                                                                        const uint8_t* S, size_t n,
                                                                        int16_t W) {
  for (size_t i = 0; i < n; ++i) A[i] += int32_t{W} * static_cast<int16_t>(S[i]);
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
  int32_t c0 = INT32_MAX, c1 = -1;
  for (size_t i = 0; i < cols.First.size(); ++i) {
    if (cols.Count[i] == 0) continue;
    c0 = std::min(c0, cols.First[i]);
    c1 = std::max(c1, cols.First[i] + cols.Count[i] - 1);
  }
  if (c1 < c0) return;
  // Per destination row: first the vertical pass over the bytes of the
  // source columns needed (the same weight along a whole row, which
  // vectorises), kept as channel sums scaled by 256; then the horizontal
  // pass. Byte k of a pixel word is channel k: blue, green, red, alpha.
  static_assert(std::endian::native == std::endian::little);
  const size_t nb = static_cast<size_t>(c1 - c0 + 1) * 4, nc = cols.First.size();
  // Rows are independent (each writes its own destination row), so a large
  // copy is split into bands over the processor's cores; a small one stays
  // on the caller's thread, where starting threads would cost more. Buffers
  // are allocated here, so that nothing in a band can throw.
  const size_t nr = rows.First.size();
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t bands = std::min({cores, size_t{8}, std::max<size_t>(1, nr * nc / kPixelsPerBand)});
  std::vector<std::vector<int32_t>> accs(bands, std::vector<int32_t>(nb));
  std::vector<std::vector<uint16_t>> mids(bands, std::vector<uint16_t>(nb));
  const auto runBand = [&](size_t band) noexcept {
    // Locals, not the closure's references: the pixel stores below could
    // alias the tables otherwise, and every load would be repeated.
    int32_t* const a = accs[band].data();
    uint16_t* const mid = mids[band].data();
    const int32_t* const cFirst = cols.First.data();
    const int32_t* const cCount = cols.Count.data();
    const int32_t* const cOff = cols.Offset.data();
    const int32_t* const cW = cols.Weights.data();
    const size_t jBegin = nr * band / bands, jEnd = nr * (band + 1) / bands;
    const size_t bytes = nb, count = nc;
    const int32_t first = c0;
    const TCopyMode mode = CopyMode;
    for (size_t j = jBegin; j < jEnd; ++j) {
      if (rows.Count[j] == 0) continue;
      std::fill(a, a + bytes, 8);
      for (int32_t k = 0; k < rows.Count[j]; ++k)
        AddWeightedBytes(
            a, reinterpret_cast<const uint8_t*>(S.Row(rows.First[j] + k) + first), bytes,
            static_cast<int16_t>(rows.Weights[static_cast<size_t>(rows.Offset[j] + k)]));
      for (size_t i = 0; i < bytes; ++i) mid[i] = static_cast<uint16_t>(a[i] >> 4);
      uint32_t* d = D.Row(y0 + static_cast<int32_t>(j)) + x0;
      for (size_t i = 0; i < count; ++i) {
        if (cCount[i] == 0) continue;
        const uint16_t* m = mid + static_cast<size_t>(cFirst[i] - first) * 4;
        const int32_t* w = cW + cOff[i];
        uint32_t b = 1u << 19, g = 1u << 19, r = 1u << 19;
        for (int32_t k = 0; k < cCount[i]; ++k) {
          const uint32_t wk = static_cast<uint32_t>(w[k]);
          b += wk * m[4 * k];
          g += wk * m[4 * k + 1];
          r += wk * m[4 * k + 2];
        }
        const uint32_t p = kOpaque | ((r >> 20) << 16) | ((g >> 20) << 8) | (b >> 20);
        d[i] = mode == cmSrcCopy ? p : CopyOp(mode, d[i], p);
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(bands - 1);
  size_t started = 1;  // band 0 is the caller's
  try {
    for (; started < bands; ++started) helpers.emplace_back(runBand, started);
  } catch (const std::system_error&) {
    // No thread to be had: the caller does the remaining bands itself.
  }
  runBand(0);
  for (size_t band = started; band < bands; ++band) runBand(band);
  for (std::thread& h : helpers) h.join();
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
