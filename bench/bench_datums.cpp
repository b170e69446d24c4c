// Throughput of the geocentric conversions against GeographicLib's
// Geocentric, and of HelmertTransform against the same transformation built
// as a PROJ pipeline (geocentric conversion, the two seven-parameter Helmert
// steps, inverse conversion) run with proj_trans_generic. Every benchmark
// converts the same million points per iteration (ZYL_BENCH_POINTS overrides
// the count); a summary prints nanoseconds per point, the ratios, and the
// largest disagreement with the peers on the set (a guard against timing
// something that is wrong).
//
//   bench_datums [--benchmark_min_time=2] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <proj.h>

#include <GeographicLib/Geocentric.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "geobasics/zyl_geobasics.h"

namespace {

const size_t kPoints = zylbench::EnvCount("ZYL_BENCH_POINTS", 1000000);
// OSGB 1936 (Airy 1830) to Amersfoort (Bessel 1841): both legs carry all
// seven parameters, so neither side can skip a step.
constexpr int32_t kFrom = 183;
constexpr int32_t kTo = 13;

struct Data {
  std::vector<double> Lat, Lon, H;  // geographic inputs
  std::vector<double> X, Y, Z;      // their geocentric coordinates on WGS84
};

const Data& Points() {
  static const Data d = [] {
    Data r;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lat(-89.9, 89.9), lon(-180, 180), h(-500, 9000);
    for (size_t i = 0; i < kPoints; ++i) {
      r.Lat.push_back(lat(rng));
      r.Lon.push_back(lon(rng));
      r.H.push_back(h(rng));
      double x = 0, y = 0, z = 0;
      zyl::GeoToCartesian(r.Lat.back(), r.Lon.back(), r.H.back(), zyl::gelWGS84, x, y, z);
      r.X.push_back(x);
      r.Y.push_back(y);
      r.Z.push_back(z);
    }
    return r;
  }();
  return d;
}

const GeographicLib::Geocentric& Wgs84() {
  // The catalogue's own axes, so that both sides compute the same thing.
  static const GeographicLib::Geocentric g(zyl::GeoEllipsoidData[zyl::gelWGS84].SemiMajor,
                                           1 - zyl::GeoEllipsoidData[zyl::gelWGS84].SemiMinor /
                                                   zyl::GeoEllipsoidData[zyl::gelWGS84].SemiMajor);
  return g;
}

template <typename Body>
void RunOverSet(benchmark::State& state, Body body) {
  zylbench::RunOverSet(state, kPoints, body);
}

void BM_ToCartesian_zylgeo(benchmark::State& state) {
  const Data& d = Points();
  RunOverSet(state, [&](size_t i) {
    double x = 0, y = 0, z = 0;
    zyl::GeoToCartesian(d.Lat[i], d.Lon[i], d.H[i], zyl::gelWGS84, x, y, z);
    return x + y + z;
  });
}

void BM_ToCartesian_GeographicLib(benchmark::State& state) {
  const Data& d = Points();
  const auto& g = Wgs84();
  RunOverSet(state, [&](size_t i) {
    double x = 0, y = 0, z = 0;
    g.Forward(d.Lat[i], d.Lon[i], d.H[i], x, y, z);
    return x + y + z;
  });
}

void BM_ToGeo_zylgeo(benchmark::State& state) {
  const Data& d = Points();
  RunOverSet(state, [&](size_t i) {
    double lat = 0, lon = 0, h = 0;
    zyl::CartesianToGeo(d.X[i], d.Y[i], d.Z[i], zyl::gelWGS84, lat, lon, h);
    return lat + lon + h;
  });
}

void BM_ToGeo_GeographicLib(benchmark::State& state) {
  const Data& d = Points();
  const auto& g = Wgs84();
  RunOverSet(state, [&](size_t i) {
    double lat = 0, lon = 0, h = 0;
    g.Reverse(d.X[i], d.Y[i], d.Z[i], lat, lon, h);
    return lat + lon + h;
  });
}

// The PROJ pipeline equivalent to HelmertTransform(kFrom, ..., kTo): the
// target row's parameters negated in the second Helmert step, as the
// library does. Longitude first, as PROJ's pipelines take it.
std::string PipelineText() {
  zyl::TGeoDatum from, to;
  zyl::GetGeoDatum(kFrom, from);
  zyl::GetGeoDatum(kTo, to);
  const auto ellps = [](zyl::TGeoEllipsoid e) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " +a=%.17g +b=%.17g", zyl::GeoEllipsoidData[e].SemiMajor,
                  zyl::GeoEllipsoidData[e].SemiMinor);
    return std::string(buf);
  };
  const auto helmert = [](const zyl::TGeoDatum& d, double sign) {
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  " +step +proj=helmert +x=%.17g +y=%.17g +z=%.17g +rx=%.17g +ry=%.17g"
                  " +rz=%.17g +s=%.17g +convention=position_vector",
                  sign * d.DeltaX, sign * d.DeltaY, sign * d.DeltaZ, sign * d.RotX, sign * d.RotY,
                  sign * d.RotZ, sign * d.ScalePPM);
    return std::string(buf);
  };
  return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart" +
         ellps(from.Ellipsoid) + helmert(from, 1) + helmert(to, -1) + " +step +inv +proj=cart" +
         ellps(to.Ellipsoid) + " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
}

struct Proj {
  PJ_CONTEXT* Ctx = proj_context_create();
  PJ* P = proj_create(Ctx, PipelineText().c_str());
  ~Proj() {
    proj_destroy(P);
    proj_context_destroy(Ctx);
  }
};

// PROJ transforms in place: each iteration starts from a fresh copy of the
// inputs, made outside the timing.
void TransformWithProj(const Proj& proj, std::vector<double>& lon, std::vector<double>& lat,
                       std::vector<double>& h) {
  proj_trans_generic(proj.P, PJ_FWD, lon.data(), sizeof(double), kPoints, lat.data(),
                     sizeof(double), kPoints, h.data(), sizeof(double), kPoints, nullptr, 0, 0);
}

void BM_Helmert_zylgeo(benchmark::State& state) {
  const Data& d = Points();
  std::vector<double> lat(kPoints), lon(kPoints), h(kPoints);
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) {
      zyl::HelmertTransform(kFrom, d.Lat[i], d.Lon[i], d.H[i], kTo, lat[i], lon[i], h[i]);
    }
    benchmark::DoNotOptimize(lat.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}

void BM_Helmert_PROJ(benchmark::State& state) {
  const Data& d = Points();
  const Proj proj;
  if (proj.P == nullptr) {
    state.SkipWithError("PROJ rejected the pipeline");
    return;
  }
  std::vector<double> lat, lon, h;
  for (auto _ : state) {
    state.PauseTiming();
    lat = d.Lat;
    lon = d.Lon;
    h = d.H;
    state.ResumeTiming();
    TransformWithProj(proj, lon, lat, h);
    benchmark::DoNotOptimize(lat.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}

BENCHMARK(BM_ToCartesian_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCartesian_GeographicLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToGeo_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToGeo_GeographicLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Helmert_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Helmert_PROJ)->Unit(benchmark::kMillisecond);

// Largest disagreement with the peers on the benchmark set.
void PrintAgreement() {
  const Data& d = Points();
  const auto& g = Wgs84();
  double fwd = 0, inv_lat = 0, inv_h = 0;
  for (size_t i = 0; i < kPoints; ++i) {
    double x = 0, y = 0, z = 0, lat = 0, lon = 0, h = 0;
    g.Forward(d.Lat[i], d.Lon[i], d.H[i], x, y, z);
    fwd = std::max(fwd, std::hypot(x - d.X[i], y - d.Y[i], z - d.Z[i]));
    g.Reverse(d.X[i], d.Y[i], d.Z[i], lat, lon, h);
    double zlat, zlon, zh;
    zyl::CartesianToGeo(d.X[i], d.Y[i], d.Z[i], zyl::gelWGS84, zlat, zlon, zh);
    inv_lat = std::max(inv_lat, std::fabs(zlat - lat));
    inv_h = std::max(inv_h, std::fabs(zh - h));
  }
  const Proj proj;
  double helmert_lat = 0, helmert_h = 0;
  if (proj.P != nullptr) {
    std::vector<double> lat = d.Lat, lon = d.Lon, h = d.H;
    TransformWithProj(proj, lon, lat, h);
    for (size_t i = 0; i < kPoints; ++i) {
      double zlat, zlon, zh;
      zyl::HelmertTransform(kFrom, d.Lat[i], d.Lon[i], d.H[i], kTo, zlat, zlon, zh);
      helmert_lat = std::max({helmert_lat, std::fabs(zlat - lat[i]),
                              std::fabs(std::remainder(zlon - lon[i], 360.0)) *
                                  std::cos(zlat * 3.14159265358979323846 / 180)});
      helmert_h = std::max(helmert_h, std::fabs(zh - h[i]));
    }
  }
  std::printf(
      "Largest difference from the peers on these points:\n"
      "  GeoToCartesian vs GeographicLib   %.2e mm\n"
      "  CartesianToGeo vs GeographicLib   %.2e deg, height %.2e mm\n"
      "  HelmertTransform %d -> %d vs PROJ  %.2e deg (longitude scaled by cos lat), height "
      "%.2e mm\n",
      fwd * 1e3, inv_lat, inv_h * 1e3, kFrom, kTo, helmert_lat, helmert_h * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  Points();  // build the set before any timing
  zylbench::RatioReporter reporter(kPoints);
  if (!zylbench::RunBenchmarks(&argc, argv, reporter)) return 1;
  zylbench::PrintRatios(
      reporter, "point",
      {{"ToCartesian", "GeographicLib"}, {"ToGeo", "GeographicLib"}, {"Helmert", "PROJ"}});
  PrintAgreement();
  return 0;
}
