// Stretched rectangle copies: nearest pixel (drops rows and columns when
// shrinking) and area averaging (box filter with fractional edge weights).
// Weights are integers summing to 4096 per destination pixel, so a result is
// exact whenever the true average is a whole number or an exact half.
//
// Area averaging runs per destination row: a vertical pass (weighted sums of
// source rows) and a horizontal pass (weighted sums of those), both in
// integers, so the SSE2 and AVX2 kernels on x86 and the plain loops
// elsewhere give the same pixels (to check that on an AVX2 machine, define
// ZYL_STRETCH_SSE2 to leave the AVX2 kernels out, or ZYL_STRETCH_PORTABLE
// to build the plain loops). Rows and columns of an enlargement that repeat
// their neighbour's taps are computed once. Large copies share their rows
// with helper threads.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/vcl/zyl_surface_detail.h"

// A function with this runs as an AVX2 build where the processor has it.
#if defined(__x86_64__) || defined(__i386__)
#define ZYL_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZYL_AVX2_CLONES
#endif

namespace zyl::detail {

namespace {

constexpr int32_t kOne = 4096;
// A rounding remainder below this goes whole on the largest share: it moves
// no result by half a level.
constexpr int32_t kSmallRest = 8;
// Destination pixels below which a smooth copy is not worth a thread.
constexpr size_t kPixelsPerBand = size_t{1} << 17;

// Source pixels and weights that make up one destination pixel along an axis.
struct TTaps {
  int32_t First = 0;             // first source index (absolute)
  std::vector<int32_t> Weights;  // one per source pixel from First on
};

// Taps of a destination pixel covering the source span [s0 + a, s0 + b) of
// an axis; source pixels outside [0, limit) do not count. Empty when
// nothing is left.
TTaps SpanTaps(double a, double b, int64_t s0, int32_t limit) {
  TTaps t;
  // Ends far outside the source (a deep shrink at a huge offset) are pulled
  // in to one pixel beyond it: the covers of the pixels counted stay the
  // same, and the floor and ceiling below stay in range.
  const double lo = -static_cast<double>(s0) - 1, hi = static_cast<double>(limit - s0) + 1;
  a = std::clamp(a, lo, hi);
  b = std::clamp(b, lo, hi);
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
  int32_t rest = kOne - total;
  if (rest > -kSmallRest && rest < kSmallRest) {
    t.Weights[big] += rest;
    return t;
  }
  // Many equal shares rounded the same way (a deep shrink): on one share the
  // remainder would outweigh it or even turn it negative, which wraps the
  // sums. One unit per share instead, the largest shares first.
  std::vector<size_t> order(cover.size());
  for (size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return cover[x] > cover[y]; });
  const int32_t step = rest > 0 ? 1 : -1;
  while (rest != 0)
    for (size_t j : order) {
      if (rest == 0) break;
      if (t.Weights[j] + step < 0) continue;
      t.Weights[j] += step;
      rest -= step;
    }
  return t;
}

// Taps for destination index i (0-based in the destination rectangle) of
// an axis mapping dn destination pixels onto sn source pixels starting at s0.
TTaps AreaTaps(int64_t i, int64_t dn, int64_t s0, int64_t sn, int32_t limit) {
  return SpanTaps(static_cast<double>(i) * sn / dn, static_cast<double>(i + 1) * sn / dn, s0,
                  limit);
}

// Out[i] = From[Index[i]] for i < n (a gather, which AVX2 has).
ZYL_AVX2_CLONES void GatherPixels(uint32_t* Out, const uint32_t* From, const int32_t* Index,
                                  size_t n) {
  for (size_t i = 0; i < n; ++i) Out[i] = From[Index[i]];
}

// The source index (column or row) of destination index i, counted from
// the destination rectangle's edge; never decreasing in i.
using TIndexOf = std::function<int64_t(int64_t i)>;
// The taps of destination index i likewise.
using TTapsOf = std::function<TTaps(int64_t i)>;

void NearestCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TIndexOf& ColumnOf,
                 const TIndexOf& RowOf, TCopyMode CopyMode) {
  const int32_t y0 = std::max(Dst.Top, 0), y1 = std::min(Dst.Bottom, D.Height);
  int32_t x0 = std::max(Dst.Left, 0), x1 = std::min(Dst.Right, D.Width);
  // The source column grows with the destination column, so the columns
  // with a source are one run: [x0, x1) after trimming both ends.
  const auto column = [&](int32_t x) { return ColumnOf(int64_t{x} - Dst.Left); };
  while (x0 < x1 && column(x0) < 0) ++x0;
  while (x1 > x0 && column(x1 - 1) >= S.Width) --x1;
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int32_t> cols;  // source column per destination column
  cols.reserve(static_cast<size_t>(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) cols.push_back(static_cast<int32_t>(column(x)));
  const size_t width = cols.size();
  int64_t rowAbove = -1;  // source row of destination row y - 1, -1 none
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t sy = RowOf(int64_t{y} - Dst.Top);
    if (sy < 0 || sy >= S.Height) {
      rowAbove = -1;
      continue;
    }
    const uint32_t* s = S.Row(static_cast<int32_t>(sy));
    uint32_t* d = D.Row(y) + x0;
    if (CopyMode == cmSrcCopy) {
      // An enlargement repeats a source row over neighbouring rows.
      if (sy == rowAbove)
        std::copy_n(D.Row(y - 1) + x0, width, d);
      else
        GatherPixels(d, s, cols.data(), width);
      rowAbove = sy;
    } else {
      for (size_t i = 0; i < width; ++i) d[i] = CopyOp(CopyMode, d[i], s[cols[i]]);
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
  // Pixel i has the same taps as pixel i - 1 (i > 0): neighbours of an
  // enlargement, which share one result.
  bool SameAsPrevious(size_t i) const noexcept {
    if (First[i] != First[i - 1] || Count[i] != Count[i - 1]) return false;
    const auto a = Weights.begin() + Offset[i], b = Weights.begin() + Offset[i - 1];
    return std::equal(a, a + Count[i], b);
  }
};

// ---- vertical pass -------------------------------------------------------
// One destination row's channel sums scaled by 256 over the bytes of the
// source columns needed: Mid[i] = (8 + sum of W[k] × Rows[k][i]) >> 4. The
// rows come in pairs (an odd count gets a last row of weight 0), so that a
// multiply-add of 16-bit lanes takes two rows at once.

void VerticalBytes(uint16_t* Mid, const uint8_t* const* Rows, const int16_t* W, size_t Rows2,
                   size_t Begin, size_t End) noexcept {
  for (size_t i = Begin; i < End; ++i) {
    int32_t a = 8;
    for (size_t k = 0; k < Rows2; ++k) a += W[k] * Rows[k][i];
    Mid[i] = static_cast<uint16_t>(a >> 4);
  }
}

#if defined(__SSE2__) && !defined(ZYL_STRETCH_PORTABLE)
#define ZYL_STRETCH_X86 1

// W[0] in the low 16 bits, W[1] in the high: one 32-bit lane of weights for
// a 16-bit multiply-add.
inline int32_t WeightPair(const int16_t* W) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(W[0])) |
                              static_cast<uint32_t>(static_cast<uint16_t>(W[1])) << 16);
}

__attribute__((target("avx2"))) void VerticalAvx2(uint16_t* Mid, const uint8_t* const* Rows,
                                                  const int16_t* W, size_t Rows2,
                                                  size_t Bytes) noexcept {
  size_t i = 0;
  for (; i + 16 <= Bytes; i += 16) {
    __m256i lo = _mm256_set1_epi32(8), hi = lo;
    for (size_t k = 0; k < Rows2; k += 2) {
      // Lanes: bytes 0-7 | 8-15 as 16-bit; unpacking pairs row k with k + 1.
      const __m256i a =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k] + i)));
      const __m256i b =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k + 1] + i)));
      const __m256i w = _mm256_set1_epi32(WeightPair(W + k));
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
    }
    // lo holds bytes 0-3 | 8-11, hi 4-7 | 12-15: packing restores the order.
    const __m256i m = _mm256_packus_epi32(_mm256_srli_epi32(lo, 4), _mm256_srli_epi32(hi, 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Mid + i), m);
  }
  VerticalBytes(Mid, Rows, W, Rows2, i, Bytes);
}

void VerticalSse2(uint16_t* Mid, const uint8_t* const* Rows, const int16_t* W, size_t Rows2,
                  size_t Bytes) noexcept {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi32(8 - 32768 * 16);
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  size_t i = 0;
  for (; i + 8 <= Bytes; i += 8) {
    __m128i lo = bias, hi = bias;
    for (size_t k = 0; k < Rows2; k += 2) {
      const __m128i a =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Rows[k] + i)), zero);
      const __m128i b = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Rows[k + 1] + i)), zero);
      const __m128i w = _mm_set1_epi32(WeightPair(W + k));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    // (sum - 32768 × 16) >> 4 = (sum >> 4) - 32768 fits a signed 16-bit
    // pack; flipping the top bit gives the unsigned value back.
    const __m128i m = _mm_packs_epi32(_mm_srai_epi32(lo, 4), _mm_srai_epi32(hi, 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Mid + i), _mm_xor_si128(m, flip));
  }
  VerticalBytes(Mid, Rows, W, Rows2, i, Bytes);
}

bool HasAvx2() noexcept {
#if defined(ZYL_STRETCH_SSE2)
  return false;
#else
  __builtin_cpu_init();  // this may run among the constructors of the library
  return __builtin_cpu_supports("avx2");
#endif
}
const bool kHasAvx2 = HasAvx2();
#endif

void VerticalPass(uint16_t* Mid, const uint8_t* const* Rows, const int16_t* W, size_t Rows2,
                  size_t Bytes) noexcept {
#if defined(ZYL_STRETCH_X86)
  if (kHasAvx2)
    VerticalAvx2(Mid, Rows, W, Rows2, Bytes);
  else
    VerticalSse2(Mid, Rows, W, Rows2, Bytes);
#else
  VerticalBytes(Mid, Rows, W, Rows2, 0, Bytes);
#endif
}

// ---- horizontal pass -----------------------------------------------------

// The destination columns reduced to their distinct tap sets (an
// enlargement repeats each set over neighbouring columns), laid out for the
// kernel: every set has Taps taps (missing ones weigh 0), each weight
// repeated for the four channel words of its source pixel. Taps is 1 when
// no set has more (whole source pixels: an integer enlargement), else even.
struct TColumnPlan {
  std::vector<int32_t> First;  // per set: first source column
  // The destination columns with a source: [Begin, End) (those without lie
  // beyond the source's edges), and the set of each of them.
  size_t Begin = 0, End = 0;
  std::vector<int32_t> Of;
  bool OneSetEach = false;  // Of[i] == i - Begin
  size_t Taps = 0;
  std::vector<uint16_t> Weights;  // [set][tap][channel]
};

TColumnPlan PlanColumns(const TAxis& Cols) {
  TColumnPlan plan;
  const size_t n = Cols.First.size();
  while (plan.Begin < n && Cols.Count[plan.Begin] == 0) ++plan.Begin;
  plan.End = n;
  while (plan.End > plan.Begin && Cols.Count[plan.End - 1] == 0) --plan.End;
  std::vector<size_t> sets;  // the destination column each set comes from
  int32_t most = 0;
  for (size_t i = plan.Begin; i < plan.End; ++i) {
    if (i == plan.Begin || !Cols.SameAsPrevious(i)) {
      sets.push_back(i);
      plan.First.push_back(Cols.First[i]);
      most = std::max(most, Cols.Count[i]);
    }
    plan.Of.push_back(static_cast<int32_t>(sets.size() - 1));
  }
  plan.OneSetEach = sets.size() == plan.End - plan.Begin;
  plan.Taps = most == 1 ? 1 : static_cast<size_t>(most + (most & 1));
  plan.Weights.assign(sets.size() * plan.Taps * 4, 0);
  for (size_t u = 0; u < sets.size(); ++u)
    for (int32_t k = 0; k < Cols.Count[sets[u]]; ++k)
      std::fill_n(
          plan.Weights.begin() + static_cast<std::ptrdiff_t>((u * plan.Taps + k) * 4), 4,
          static_cast<uint16_t>(Cols.Weights[static_cast<size_t>(Cols.Offset[sets[u]] + k)]));
  return plan;
}

// One destination pixel from the vertical sums M of its first source pixel
// on: each channel (2^19 + sum of weight × sum) >> 20, a whole 0..255
// because the weights add up to 4096 and a sum is at most 255 × 256.
inline uint32_t HorizontalPixel(const uint16_t* M, const uint16_t* W, size_t Taps) noexcept {
#if defined(ZYL_STRETCH_X86)
  // Two source pixels per step: 16-bit products split into low and high
  // halves and joined to 32 bits, exact like the scalar sums.
  __m128i acc = _mm_set1_epi32(1 << 19);
  for (size_t k = 0; k < Taps * 4; k += 8) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(M + k));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + k));
    const __m128i lo = _mm_mullo_epi16(m, w), hi = _mm_mulhi_epu16(m, w);
    acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(lo, hi));
    acc = _mm_add_epi32(acc, _mm_unpackhi_epi16(lo, hi));
  }
  acc = _mm_srli_epi32(acc, 20);
  acc = _mm_packs_epi32(acc, acc);
  acc = _mm_packus_epi16(acc, acc);
  return kOpaque | static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
#else
  uint32_t b = 1u << 19, g = 1u << 19, r = 1u << 19;
  for (size_t k = 0; k < Taps * 4; k += 4) {
    const uint32_t w = W[k];
    b += w * M[k];
    g += w * M[k + 1];
    r += w * M[k + 2];
  }
  return kOpaque | ((r >> 20) << 16) | ((g >> 20) << 8) | (b >> 20);
#endif
}

// The pixel of every column set of the plan from one row of vertical sums
// (Mid starts at source column C0).
void HorizontalPass(uint32_t* Out, const uint16_t* Mid, int32_t C0,
                    const TColumnPlan& Plan) noexcept {
  const int32_t* const first = Plan.First.data();
  const uint16_t* const w = Plan.Weights.data();
  const size_t sets = Plan.First.size(), taps = Plan.Taps;
  if (taps == 1) {
    // A single weight of 4096: (2^19 + 4096 m) >> 20 = (m + 128) >> 8.
    for (size_t u = 0; u < sets; ++u) {
      const uint16_t* m = Mid + static_cast<size_t>(first[u] - C0) * 4;
      Out[u] = kOpaque | static_cast<uint32_t>((m[2] + 128) >> 8) << 16 |
               static_cast<uint32_t>((m[1] + 128) >> 8) << 8 |
               static_cast<uint32_t>((m[0] + 128) >> 8);
    }
    return;
  }
  for (size_t u = 0; u < sets; ++u)
    Out[u] = HorizontalPixel(Mid + static_cast<size_t>(first[u] - C0) * 4, w + u * taps * 4, taps);
}

// Helper threads kept for the life of the process, which large copies hand
// their bands to. A fresh thread per copy would cost more than a band of a
// small copy, and on a busy machine it waits long for its first time slice;
// so the caller works too, taking bands until none is left, and only then
// waits for the bands the helpers took.
class TBandPool {
 public:
  // Calls Body(b) once for every b < Bands (on the caller's thread alone
  // when the helpers are busy with another copy or none could be started).
  template <class F>
  static void Run(size_t Bands, const F& Body) noexcept {
    TBandPool* pool = Bands > 1 ? Get() : nullptr;
    std::unique_lock<std::mutex> own;
    if (pool != nullptr) own = std::unique_lock<std::mutex>(pool->FInUse, std::try_to_lock);
    if (!own.owns_lock()) {
      for (size_t b = 0; b < Bands; ++b) Body(b);
      return;
    }
    const auto call = [](const void* f, size_t b) noexcept { (*static_cast<const F*>(f))(b); };
    pool->Share(Bands, call, &Body);
  }

 private:
  using TCall = void (*)(const void*, size_t) noexcept;

  static TBandPool* Get() noexcept {
    // Never destroyed: helpers blocked in a wait end with the process.
    static TBandPool* const pool = [] {
      auto* p = new (std::nothrow) TBandPool;
      if (p == nullptr) return p;
      const unsigned cores = std::thread::hardware_concurrency();
      for (unsigned i = 1; i < std::min(cores, 8u); ++i) try {
          std::thread(&TBandPool::Serve, p).detach();
          ++p->FHelpers;
        } catch (const std::system_error&) {
          break;  // fewer helpers
        }
      return p;
    }();
    return pool != nullptr && pool->FHelpers > 0 ? pool : nullptr;
  }

  void Share(size_t Bands, TCall Call, const void* Body) noexcept {
    {
      std::lock_guard<std::mutex> l(FLock);
      FCall = Call;
      FBody = Body;
      FBands = Bands;
      FNext.store(0);
      ++FGeneration;
    }
    FWork.notify_all();
    for (size_t b; (b = FNext.fetch_add(1)) < Bands;) Call(Body, b);
    std::unique_lock<std::mutex> l(FLock);
    FDone.wait(l, [this] { return FBusy == 0; });
    FCall = nullptr;  // a helper waking late finds nothing to do
  }

  void Serve() noexcept {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> l(FLock);
    for (;;) {
      FWork.wait(l, [&] { return FGeneration != seen; });
      seen = FGeneration;
      if (FCall == nullptr) continue;
      const TCall call = FCall;
      const void* const body = FBody;
      const size_t bands = FBands;
      ++FBusy;
      l.unlock();
      for (size_t b; (b = FNext.fetch_add(1)) < bands;) call(body, b);
      l.lock();
      if (--FBusy == 0) FDone.notify_all();
    }
  }

  std::mutex FInUse;  // held by the copy whose bands the helpers take
  std::mutex FLock;   // guards the fields below but FNext
  std::condition_variable FWork, FDone;
  TCall FCall = nullptr;
  const void* FBody = nullptr;
  size_t FBands = 0;
  std::atomic<size_t> FNext{0};
  uint64_t FGeneration = 0;
  size_t FBusy = 0;
  unsigned FHelpers = 0;
};

void AreaCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TTapsOf& ColumnTaps,
              const TTapsOf& RowTaps, TCopyMode CopyMode) {
  const int32_t x0 = std::max(Dst.Left, 0), x1 = std::min(Dst.Right, D.Width);
  const int32_t y0 = std::max(Dst.Top, 0), y1 = std::min(Dst.Bottom, D.Height);
  if (x0 >= x1 || y0 >= y1) return;
  TAxis cols, rows;
  for (int32_t x = x0; x < x1; ++x) cols.Add(ColumnTaps(int64_t{x} - Dst.Left));
  for (int32_t y = y0; y < y1; ++y) rows.Add(RowTaps(int64_t{y} - Dst.Top));
  int32_t c0 = INT32_MAX, c1 = -1;
  for (size_t i = 0; i < cols.First.size(); ++i) {
    if (cols.Count[i] == 0) continue;
    c0 = std::min(c0, cols.First[i]);
    c1 = std::max(c1, cols.First[i] + cols.Count[i] - 1);
  }
  if (c1 < c0) return;
  const TColumnPlan plan = PlanColumns(cols);
  // Row weights as 16-bit pairs per destination row (see the vertical
  // pass), and whether a row repeats the taps of the one above.
  const size_t nr = rows.First.size();
  std::vector<size_t> pairOffset(nr);
  std::vector<int16_t> rowWeights;
  std::vector<uint8_t> repeats(nr, 0);
  size_t mostRows = 0;
  for (size_t j = 0; j < nr; ++j) {
    pairOffset[j] = rowWeights.size();
    for (int32_t k = 0; k < rows.Count[j]; ++k)
      rowWeights.push_back(
          static_cast<int16_t>(rows.Weights[static_cast<size_t>(rows.Offset[j] + k)]));
    if (rows.Count[j] & 1) rowWeights.push_back(0);
    mostRows = std::max(mostRows, rowWeights.size() - pairOffset[j]);
    repeats[j] = j > 0 && rows.Count[j] > 0 && rows.SameAsPrevious(j);
  }
  // Per destination row: the vertical pass over the bytes of the source
  // columns needed, kept as channel sums scaled by 256, then the horizontal
  // pass into one pixel per column set, spread over the destination row.
  // Byte k of a pixel word is channel k: blue, green, red, alpha.
  static_assert(std::endian::native == std::endian::little);
  const size_t nb = static_cast<size_t>(c1 - c0 + 1) * 4, nc = cols.First.size();
  // Rows are independent (each writes its own destination row), so a large
  // copy is split into bands shared with the helper threads; a small one
  // stays on the caller's thread, where handing bands over would cost more.
  // Buffers are allocated here, so that nothing in a band can throw. The
  // vertical sums get Taps pixels of zero padding: padded taps of the last
  // sets read there.
  // Four bands per core: a helper that starts late still finds some.
  const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const size_t bands = nr * nc < kPixelsPerBand ? 1 : std::min(nr, 4 * cores);
  std::vector<std::vector<uint16_t>> mids(bands, std::vector<uint16_t>(nb + plan.Taps * 4, 0));
  std::vector<std::vector<uint32_t>> lines(bands, std::vector<uint32_t>(plan.First.size()));
  std::vector<std::vector<const uint8_t*>> rowPtrs(bands, std::vector<const uint8_t*>(mostRows));
  const auto runBand = [&](size_t band) noexcept {
    // Locals, not the closure's references: the pixel stores below could
    // alias the tables otherwise, and every load would be repeated.
    uint16_t* const mid = mids[band].data();
    uint32_t* const line = lines[band].data();
    const uint8_t** const src = rowPtrs[band].data();
    const int32_t* const of = plan.Of.data();
    const size_t jBegin = nr * band / bands, jEnd = nr * (band + 1) / bands;
    const size_t bytes = nb, begin = plan.Begin, width = plan.End - plan.Begin;
    const int32_t first = c0;
    const TCopyMode mode = CopyMode;
    // Copying, a row whose columns are sets of their own takes the
    // horizontal pass's pixels straight.
    const bool direct = mode == cmSrcCopy && plan.OneSetEach;
    const bool wholePixels = plan.Taps == 1;
    const int32_t* const setFirst = plan.First.data();
    const size_t sets = plan.First.size();
    for (size_t j = jBegin; j < jEnd; ++j) {
      const int32_t n = rows.Count[j];
      if (n == 0) continue;
      uint32_t* const d = D.Row(y0 + static_cast<int32_t>(j)) + x0 + begin;
      // A row with the taps of the row above (done in this band) has its
      // pixels already: in the row above when copying, else in line.
      const bool repeat = j != jBegin && repeats[j];
      if (repeat && mode == cmSrcCopy) {
        const uint32_t* above = D.Row(y0 + static_cast<int32_t>(j) - 1) + x0 + begin;
        std::copy_n(above, width, d);
        continue;
      }
      if (!repeat && n == 1 && wholePixels) {
        // One source row, whole source pixels: the weights are 4096 on
        // both axes, the result is the source pixel.
        const uint32_t* const s = S.Row(rows.First[j]);
        uint32_t* const out = direct ? d : line;
        for (size_t u = 0; u < sets; ++u) out[u] = s[setFirst[u]] | kOpaque;
      } else if (!repeat) {
        const size_t n2 = static_cast<size_t>(n + (n & 1));
        for (int32_t k = 0; k < n; ++k)
          src[k] = reinterpret_cast<const uint8_t*>(S.Row(rows.First[j] + k) + first);
        if (n & 1) src[n] = src[0];
        VerticalPass(mid, src, rowWeights.data() + pairOffset[j], n2, bytes);
        HorizontalPass(direct ? d : line, mid, first, plan);
      }
      if (direct) continue;
      if (mode == cmSrcCopy) {
        GatherPixels(d, line, of, width);
      } else {
        for (size_t i = 0; i < width; ++i) d[i] = CopyOp(mode, d[i], line[of[i]]);
      }
    }
  };
  TBandPool::Run(bands, runBand);
}

}  // namespace

void StretchCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TRect& Src,
                 TStretchMode Mode, TCopyMode CopyMode) {
  if (Dst.Width() <= 0 || Dst.Height() <= 0 || Src.Width() <= 0 || Src.Height() <= 0) return;
  const int64_t dw = Dst.Width(), dh = Dst.Height(), sw = Src.Width(), sh = Src.Height();
  if (Mode == smHalftone)
    AreaCopy(
        D, Dst, S, [&](int64_t i) { return AreaTaps(i, dw, Src.Left, sw, S.Width); },
        [&](int64_t i) { return AreaTaps(i, dh, Src.Top, sh, S.Height); }, CopyMode);
  else
    NearestCopy(
        D, Dst, S, [&](int64_t i) { return Src.Left + i * sw / dw; },
        [&](int64_t i) { return Src.Top + i * sh / dh; }, CopyMode);
}

void ScaledCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TScaleAxis& X,
                const TScaleAxis& Y, TStretchMode Mode, TCopyMode CopyMode) {
  if (Dst.Width() <= 0 || Dst.Height() <= 0 || !(X.Scale > 0) || !(Y.Scale > 0)) return;
  if (Mode == smHalftone) {
    const auto taps = [](const TScaleAxis& A, int32_t Limit) {
      return [&A, Limit](int64_t i) {
        const double a = static_cast<double>(A.Shift + i);
        return SpanTaps(a / A.Scale, (a + 1) / A.Scale, A.Base, Limit);
      };
    };
    AreaCopy(D, Dst, S, taps(X, S.Width), taps(Y, S.Height), CopyMode);
  } else {
    // The source pixel under the destination pixel's centre. Far outside
    // the source any index beyond it does; the clamp keeps the conversion
    // defined.
    const auto index = [](const TScaleAxis& A) {
      return [&A](int64_t i) {
        const double u = std::floor((static_cast<double>(A.Shift + i) + 0.5) / A.Scale);
        constexpr double kFar = 0x1p40;
        return A.Base + static_cast<int64_t>(std::clamp(u, -kFar, kFar));
      };
    };
    NearestCopy(D, Dst, S, index(X), index(Y), CopyMode);
  }
}

}  // namespace zyl::detail
