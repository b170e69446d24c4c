// Calibration engine benchmarks: a refit of each model with 200 calibration
// points (the graticule model: 20 lines of 10 points), one million conversions per model in each
// direction (ZYL_BENCH_POINTS overrides the count), the SVD least-squares solve against Eigen's
// SVD on the same 200-row design matrices (ratio printed at the end), and reading and writing a
// calibration file of 200 points.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "geomap/zyl_caldata.h"
#include "geomap/zyl_svd.h"
#include "platform/rtl/zyl_encoding.h"

namespace {

using namespace zyl;

// Used both as the number of calibration quads (stored from index 1 to 200) and as the row count
// of the design matrices in the solve benchmarks.
constexpr int kPoints = 200;
// Sets the size of the shared sample and of the item count in each conversion benchmark, so
// per-item times stay comparable whatever the environment gives.
const std::size_t kConversions = zylbench::EnvCount("ZYL_BENCH_POINTS", 1000000);

// Gives the engine a map image of Width by Height pixels.
void SetMapImage(TGeoCalibration& c, int32_t Width, int32_t Height) {
  // The lambda captures Width and Height by value, so the provider still works after this function
  // returns.
  c.SetMapImageProvider([Width, Height] {
    TGeoCalibration::TMapImageInfo image;
    image.Width = Width;
    image.Height = Height;
    return image;
  });
}

// Lambert-like test map: 1000 by 800 pixels over 44..50 N, 5..17 E.
void Fill(TGeoCalibration& c, TCalibModel Model) {
  // The pixel ranges of the random generators below (0..999, 0..799) fit inside this image.
  SetMapImage(c, 1000, 800);
  c.SetCalibModel(Model);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> px(0, 999), py(0, 799);
  TCalibData d;
  d.UTMZone = 33;
  // The graticule model is fitted from lines rather than from point quads, so it fills CalLines
  // and returns before the quad loop.
  if (Model == cmParabolicIp) {
    // Ten curved meridians and ten curved parallels of ten points each.
    d.NumCalLines = 20;
    // The slots are 1-based: meridians go in 1..10 with values 5, 6.2 … 15.8, and parallels go in
    // 11..20 with values 50, 49.4 … 44.6.
    for (int32_t k = 0; k < 10; ++k) {
      TCalibLine& m = d.CalLines[k + 1];
      TCalibLine& p = d.CalLines[k + 11];
      m.LineType = gtlMeridian;
      m.LineValue = 5 + 1.2 * k;
      p.LineType = gtlParallel;
      p.LineValue = 50 - 0.6 * k;
      m.NumPoints = p.NumPoints = 10;
      for (int32_t i = 0; i < 10; ++i) {
        // Example for k = 0 and i = 0: the meridian x is 50 + 5e-5 * 160000 * (-4.5) = 14, and the
        // parallel y is 40 + 1e-4 * 250000 = 65. The factor (k - 4.5) bends the meridians on
        // either side of the middle in opposite directions.
        const int32_t y = 80 * i, x = 100 * i;
        m.CalPoints[i + 1] = TPoint{static_cast<int32_t>(std::lround(
                                        50 + 100 * k + 5e-5 * (y - 400) * (y - 400) * (k - 4.5))),
                                    y};
        p.CalPoints[i + 1] = TPoint{
            x, static_cast<int32_t>(std::lround(40 + 80 * k + 1e-4 * (x - 500) * (x - 500)))};
      }
    }
    c.SetCalibData(d);
    c.RecalcCalibration();
    return;
  }
  // Each pixel is mapped through a fan-shaped formula. For x = 500, y = 800 gives rho 6000, so
  // latitude 50 and longitude 11, and y = 0 gives rho 6800, so latitude 44.
  for (int i = 1; i <= kPoints; ++i) {
    const int32_t x = px(rng), y = py(rng);
    const double rho = 6000 + 800 - y + 1e-4 * (x - 500) * (x - 500);
    const double lat = 50 - (rho - 6000) * 0.0075;
    const double lon = 11 + std::atan((x - 500.0) / rho) * 120;
    // The UTM model gets linear values at 100 units per pixel instead of degrees; x = 0, y = 0
    // gives (5.5e6, 3e5).
    d.CalQuads[i] = Model == cmUTM ? TCalQuad{5.5e6 - 100.0 * y, 3e5 + 100.0 * x, x, y}
                                   : TCalQuad{lat, lon, x, y};
  }
  d.NumCalQuads = kPoints;
  c.SetCalibData(d);
  c.RecalcCalibration();
}

// The benchmark argument indexes this table; DenseRange(0, 5) runs all six entries.
const std::pair<TCalibModel, const char*> kModels[] = {
    {cmParabolicIp, "parabolicip"},  {cmBiquadraticPn, "biquadratic"}, {cmConicConformal, "conic"},
    {cmMillerCylindrical, "miller"}, {cmEquiRect, "equirect"},         {cmUTM, "utm"}};

void BM_Refit(benchmark::State& state) {
  const TCalibModel model = kModels[state.range(0)].first;
  TGeoCalibration c;
  Fill(c, model);
  for (auto _ : state) {
    switch (model) {
      case cmParabolicIp:
        c.RecalcGratMat();
        break;
      case cmBiquadraticPn:
        c.CalcBiquadraticCalibration();
        break;
      case cmConicConformal:
        c.CalcConicCalibration();
        break;
      case cmMillerCylindrical:
        c.CalcMillerCylCalibration();
        break;
      default:
        c.CalcEquiRectCalibration();
        break;
    }
    // Forces the refit's writes to memory so that the loop body is not optimised away.
    benchmark::ClobberMemory();
  }
  state.SetLabel(kModels[state.range(0)].second);
}
BENCHMARK(BM_Refit)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

struct TSample {
  std::vector<TPoint> pixels;
  std::vector<TCoords> positions;
};

// Built on first use from a fixed seed (2) and shared by both conversion benchmarks. Each calls it
// before its timed loop, so building the sample is never timed.
const TSample& Sample() {
  static const TSample s = [] {
    TSample r;
    std::mt19937 rng(2);
    std::uniform_int_distribution<int32_t> px(0, 999), py(0, 799);
    std::uniform_real_distribution<double> lat(44, 50), lon(5, 17);
    for (std::size_t i = 0; i < kConversions; ++i) {
      r.pixels.push_back({px(rng), py(rng)});
      r.positions.push_back({lat(rng), lon(rng)});
    }
    return r;
  }();
  return s;
}

void BM_PixelCoords(benchmark::State& state) {
  TGeoCalibration c;
  Fill(c, kModels[state.range(0)].first);
  const TSample& s = Sample();
  for (auto _ : state) {
    // The results are summed and passed to DoNotOptimize so that the conversions cannot be
    // discarded.
    int64_t sum = 0;
    for (const TCoords& p : s.positions) {
      int32_t x = 0, y = 0;
      c.CalcPixelCoords(p.Latit, p.Longit, x, y);
      sum += x + y;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Each iteration converts the whole sample, so items processed is iterations times kConversions
  // and the reporter gives time per conversion.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kConversions));
  state.SetLabel(kModels[state.range(0)].second);
}
BENCHMARK(BM_PixelCoords)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_LatLong(benchmark::State& state) {
  TGeoCalibration c;
  Fill(c, kModels[state.range(0)].first);
  const TSample& s = Sample();
  for (auto _ : state) {
    double sum = 0;
    for (const TPoint& p : s.pixels) {
      bool valid = false;
      // The valid flag is shared by both calls and never read; only the speed is measured here.
      sum += c.CalcLatitude(p.X, p.Y, valid) + c.CalcLongitude(p.X, p.Y, valid);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kConversions));
  state.SetLabel(kModels[state.range(0)].second);
}
BENCHMARK(BM_LatLong)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The biquadratic design matrix of 200 pixels and its latitude column.
struct TDesign {
  // A holds 6 rows by kPoints columns with 1-based indices, while EA holds the same values as
  // kPoints rows by 6 columns, 0-based.
  TMatrix A;
  TVector b;
  Eigen::MatrixXd EA;
  Eigen::VectorXd Eb;
};

const TDesign& Design() {
  static const TDesign d = [] {
    TGeoCalibration c;
    Fill(c, cmBiquadraticPn);
    TDesign r{TMatrix(6, kPoints), TVector(kPoints), Eigen::MatrixXd(kPoints, 6),
              Eigen::VectorXd(kPoints)};
    for (int32_t i = 1; i <= kPoints; ++i) {
      const TCalQuad& q = c.CalibData().CalQuads[i];
      const double u = q.MapX, v = q.MapY;
      // The six terms of a full quadratic in the pixel coordinates.
      const double t[6] = {1, u, v, u * u, u * v, v * v};
      for (int32_t k = 0; k < 6; ++k) {
        r.A.SetVal(k + 1, i, t[k]);
        r.EA(i - 1, k) = t[k];
      }
      r.b.SetVal(i, q.Latitude);
      r.Eb(i - 1) = q.Latitude;
    }
    return r;
  }();
  return d;
}

void BM_Solve_zylgeo(benchmark::State& state) {
  const TDesign& d = Design();
  for (auto _ : state) {
    // Each solve gets its own copy of A, and the copy's cost is timed along with the solve.
    TMatrix a = d.A;
    TVector c;
    bool singular = false;
    SolveBySVD(a, d.b, c, singular);
    benchmark::DoNotOptimize(c.Data());
  }
}
BENCHMARK(BM_Solve_zylgeo)->Unit(benchmark::kMicrosecond);

void BM_Solve_EigenJacobiSVD(benchmark::State& state) {
  const TDesign& d = Design();
  for (auto _ : state) {
    // Thin U and V are enough for a least-squares solve of a 200 by 6 system.
    Eigen::VectorXd c = d.EA.jacobiSvd(Eigen::ComputeThinU | Eigen::ComputeThinV).solve(d.Eb);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Solve_EigenJacobiSVD)->Unit(benchmark::kMicrosecond);

void BM_Solve_EigenBDCSVD(benchmark::State& state) {
  const TDesign& d = Design();
  for (auto _ : state) {
    Eigen::VectorXd c = d.EA.bdcSvd(Eigen::ComputeThinU | Eigen::ComputeThinV).solve(d.Eb);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Solve_EigenBDCSVD)->Unit(benchmark::kMicrosecond);

// The path is computed once and shared by the write, read and load benchmarks; main deletes the
// file after the run.
String ScratchFile() {
  static const std::string name =
      (std::filesystem::temp_directory_path() / "bench_calibration.xml").string();
  return Utf8ToString(name);
}

void BM_WriteFile(benchmark::State& state) {
  TGeoCalibration c;
  Fill(c, cmBiquadraticPn);
  for (auto _ : state) c.SaveCalDataAsXML(ScratchFile(), u"bench");
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMicrosecond);

void BM_ReadFile(benchmark::State& state) {
  TGeoCalibration c;
  Fill(c, cmBiquadraticPn);
  // The file is written once before the loop, so the loop times only the parsing.
  c.SaveCalDataAsXML(ScratchFile(), u"bench");
  for (auto _ : state) {
    TCalibData d;
    TCalibModel m = cmUndefined;
    benchmark::DoNotOptimize(ParseCalibData(ScratchFile(), u"bench", d, m));
  }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

void BM_LoadFileIntoEngine(benchmark::State& state) {
  TGeoCalibration c;
  Fill(c, cmBiquadraticPn);
  c.SaveCalDataAsXML(ScratchFile(), u"bench");
  for (auto _ : state) benchmark::DoNotOptimize(c.LoadCalDataFromXML(ScratchFile(), u"bench"));
}
BENCHMARK(BM_LoadFileIntoEngine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  zylbench::RatioReporter reporter;
  if (!zylbench::RunBenchmarks(&argc, argv, reporter)) return 1;
  std::remove(StringToUtf8(ScratchFile()).c_str());
  // A ratio above 1 means the zylgeo solve is faster: for example 20 us against 50 us prints
  // 2.50x.
  const double ours = reporter.NsPerItem("BM_Solve_zylgeo");
  if (ours > 0) {
    std::printf("\nSVD least-squares solve, 200 x 6 (CPU time per solve):\n");
    for (const char* peer : {"EigenJacobiSVD", "EigenBDCSVD"}) {
      // Peers are looked up by the family "Solve" and a peer suffix, on CPU time, and are skipped
      // when no result was recorded.
      const double p = reporter.NsPerItem("Solve", peer, zylbench::Basis::Cpu);
      if (p <= 0) continue;
      std::printf("  zylgeo %8.2f us   %-24s %8.2f us   ratio %5.2fx\n", ours / 1e3, peer, p / 1e3,
                  p / ours);
      zylbench::RecordRatio("Solve", peer, p / ours, zylbench::Basis::Cpu);
    }
  }
  return 0;
}
