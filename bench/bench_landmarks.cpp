// The landmark layer with a long list: a 1920 x 1080 view at magnification 1
// over a 2000 x 1500 equirectangular map with 1,000,000 landmarks spread
// uniformly over the map (the default landmark: a cross of size 7, default
// threshold 20000), against the same view with no landmarks plus the drawing
// of 20,000 such crosses at random places in the view. Also adding the
// 1,000,000 landmarks one by one and FindLandMark on that list.
//
//   bench_landmarks [--benchmark_min_time=1] [--benchmark_repetitions=N]
//
// The summary prints ms per repaint and the ratio repaint / (baseline +
// symbols); the target is at most 16 ms and a ratio of at most 1.25.
// ZYL_BENCH_LANDMARKS sets the list length (default 1000000).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "geomap/zyl_geomap.h"
#include "geomap/zyl_landmarks.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080, kMapW = 2000, kMapH = 1500;
// Latitude 50 at the top, longitude 10 at the left, 250 pixels per degree.
constexpr double kLatTop = 50, kLongLeft = 10, kPerDeg = 250;
constexpr int kSymbols = 20000, kFinds = 64;
constexpr zyl::TColor kMapColour = 0x70A070;

struct TPosition {
  double Lat, Long;
};

struct Inputs {
  zyl::TBitmap Map;
  std::unique_ptr<zyl::TGeoMap> Empty, Full;
  std::vector<TPosition> Positions;  // of the landmarks
  std::vector<zyl::TPoint> SymbolPoints;
  std::vector<TPosition> Probes;  // of the searches
};

std::size_t LandmarkCount() { return zylbench::EnvCount("ZYL_BENCH_LANDMARKS", 1000000); }

std::unique_ptr<zyl::TGeoMap> MakeView(zyl::TBitmap& Map) {
  auto v = std::make_unique<zyl::TGeoMap>(nullptr);
  v->SetSuppressPaint(true);
  v->SetBounds(0, 0, kViewW, kViewH);
  v->SetColorBackGnd(0xC0C0C0);
  v->SetMapBitmap(&Map);
  v->SetCalibModel(zyl::cmEquiRect);
  const zyl::TPoint pts[] = {{0, 0}, {kMapW, 0}, {0, kMapH}, {kMapW, kMapH}};
  for (const zyl::TPoint p : pts)
    v->AddCalibPoint(kLatTop - p.Y / kPerDeg, kLongLeft + p.X / kPerDeg, p.X, p.Y);
  v->RecalcCalibration();
  v->SetMagnification(1);
  v->SetTopLeft({(kMapW - kViewW) / 2, (kMapH - kViewH) / 2});
  return v;
}

Inputs& In() {
  static Inputs* in = [] {
    auto* d = new Inputs;
    d->Map.SetPixelFormat(zyl::pf24bit);
    d->Map.SetSize(kMapW, kMapH);
    d->Map.Canvas()->Brush()->SetColor(kMapColour);
    d->Map.Canvas()->FillRect(zyl::TRect{0, 0, kMapW, kMapH});
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> lat(kLatTop - kMapH / kPerDeg, kLatTop),
        lon(kLongLeft, kLongLeft + kMapW / kPerDeg);
    for (std::size_t i = 0; i < LandmarkCount(); ++i) d->Positions.push_back({lat(gen), lon(gen)});
    for (int i = 0; i < kFinds; ++i) d->Probes.push_back({lat(gen), lon(gen)});
    std::uniform_int_distribution<int32_t> x(1, kViewW - 1), y(1, kViewH - 1);
    for (int i = 0; i < kSymbols; ++i) d->SymbolPoints.push_back({x(gen), y(gen)});
    d->Empty = MakeView(d->Map);
    d->Full = MakeView(d->Map);
    for (const TPosition& p : d->Positions) d->Full->AddLandMark(p.Lat, p.Long, 0);
    d->Empty->SetSuppressPaint(false);
    d->Full->SetSuppressPaint(false);
    return d;
  }();
  return *in;
}

void Repaint(benchmark::State& st, zyl::TGeoMap& View) {
  for (auto _ : st) {
    View.Paint();
    benchmark::DoNotOptimize(View.Canvas()->Pixels(kViewW / 2, kViewH / 2));
  }
}

void BM_RepaintLandmarks(benchmark::State& st) { Repaint(st, *In().Full); }
void BM_RepaintNoLandmarks(benchmark::State& st) { Repaint(st, *In().Empty); }

// The crosses the layer draws at the threshold, on a bitmap of the view's size.
void BM_DrawSymbols(benchmark::State& st) {
  zyl::TBitmap b;
  b.SetPixelFormat(zyl::pf24bit);
  b.SetSize(kViewW, kViewH);
  zyl::TCanvas* c = b.Canvas();
  c->Pen()->SetColor(0x00FF00);
  for (auto _ : st) {
    for (const zyl::TPoint& p : In().SymbolPoints)
      zyl::DrawLandMarkSymbolOnCanvas(c, p.X, p.Y, zyl::lmCross, 0xFF0000, 0xFFFFFF, 7, 0, 10,
                                      false);
    benchmark::DoNotOptimize(c->Pixels(kViewW / 2, kViewH / 2));
  }
}

void BM_AddOneByOne(benchmark::State& st) {
  for (auto _ : st) {
    zyl::TLandMarkList list;
    for (const TPosition& p : In().Positions) list.AddLandMark(p.Lat, p.Long, 0);
    benchmark::DoNotOptimize(list.NumLandMarks());
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(In().Positions.size()));
}

void BM_FindLandMark(benchmark::State& st) {
  zyl::TGeoMap& v = *In().Full;
  std::size_t k = 0;
  for (auto _ : st) {
    const TPosition& p = In().Probes[k++ % In().Probes.size()];
    benchmark::DoNotOptimize(v.FindLandMark(p.Lat, p.Long, -1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Build the inputs before any timing, and make sure that the views show
  // the map and the full one its landmarks.
  In().Empty->Paint();
  In().Full->Paint();
  int32_t marked = 0;
  for (int32_t x = 0; x < kViewW; ++x)
    marked += In().Full->Canvas()->Pixels(x, kViewH / 2) != kMapColour ? 1 : 0;
  if (In().Empty->Canvas()->Pixels(kViewW / 2, kViewH / 2) != kMapColour || marked == 0) {
    std::fprintf(stderr, "the views do not show the map or its landmarks\n");
    return 1;
  }
  for (auto* b : {benchmark::RegisterBenchmark("BM_RepaintLandmarks", BM_RepaintLandmarks),
                  benchmark::RegisterBenchmark("BM_RepaintNoLandmarks", BM_RepaintNoLandmarks),
                  benchmark::RegisterBenchmark("BM_DrawSymbols", BM_DrawSymbols),
                  benchmark::RegisterBenchmark("BM_AddOneByOne", BM_AddOneByOne),
                  benchmark::RegisterBenchmark("BM_FindLandMark", BM_FindLandMark)})
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
  zylbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  using zylbench::Basis;
  const auto ms = [&](const char* Name, Basis B) { return reporter.NsPerItem(Name, B) / 1e6; };
  std::printf("\nSummary (%zu landmarks, ms per operation, wall / cpu):\n", LandmarkCount());
  for (const char* name : {"BM_RepaintLandmarks", "BM_RepaintNoLandmarks", "BM_DrawSymbols",
                           "BM_AddOneByOne", "BM_FindLandMark"})
    if (ms(name, Basis::Wall) > 0)
      std::printf("  %-22s %9.3f / %9.3f\n", name, ms(name, Basis::Wall), ms(name, Basis::Cpu));
  for (const Basis b : {Basis::Wall, Basis::Cpu}) {
    const double full = ms("BM_RepaintLandmarks", b), empty = ms("BM_RepaintNoLandmarks", b),
                 symbols = ms("BM_DrawSymbols", b);
    if (full <= 0 || empty <= 0 || symbols <= 0) continue;
    const double ratio = full / (empty + symbols);
    std::printf(
        "  %s: repaint %.2f ms / (baseline %.2f + symbols %.2f ms) = %.3f (target <= 1.25)\n",
        b == Basis::Wall ? "wall" : "cpu", full, empty, symbols, ratio);
    zylbench::RecordRatio("Landmarks1M", "baseline+symbols", 1 / ratio, b);
  }
  return 0;
}
