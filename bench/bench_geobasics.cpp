// Throughput of the UTM and UPS conversions against GeographicLib, both run on
// the same million random points (ZYL_BENCH_POINTS overrides the count) in
// this one binary. Each benchmark iteration converts the whole set; after the
// runs a summary prints nanoseconds per point and the ratio for each pair,
// plus the largest disagreement between the two libraries on the set (a guard
// against timing something that is wrong).
//
//   bench_geobasics [--benchmark_min_time=2] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "geobasics/zyl_geobasics.h"

namespace {

// Number of points in each set, shared by every benchmark and by PrintAgreement, so each iteration
// of each benchmark converts the same count of points.
const size_t kPoints = zylbench::EnvCount("ZYL_BENCH_POINTS", 1000000);
// zylgeo's UPS eastings and northings include this false origin, while GeographicLib's
// PolarStereographic works relative to the pole; for example, a zylgeo easting of 2,000,500 m
// becomes 500 m for PolarStereographic::Reverse.
constexpr double kUPSFalseOrigin = 2000000;
// Used only to turn degrees into radians when longitude differences are scaled by cos(lat).
constexpr double kPi = 3.14159265358979323846;

struct GeoPoint {
  double Lat, Lon;
};
// Zone stays 0 for UPS points, which have no zone; South is the hemisphere flag that both
// libraries' inverses need.
struct GridPoint {
  int32_t Zone;
  bool South;
  double Easting, Northing;
};

// Entries match by index: UtmGrid[i] is zylgeo's forward of Utm[i], and UpsGrid[i] is zylgeo's
// forward of Ups[i].
struct Data {
  std::vector<GeoPoint> Utm, Ups;           // geographic inputs
  std::vector<GridPoint> UtmGrid, UpsGrid;  // grid inputs (from zylgeo's forward)
};

// Built once in a function-local static from the fixed seed 42, so every run and every benchmark
// sees identical points.
const Data& Points() {
  static const Data d = [] {
    Data r;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lat(-80, 84), lon(-180, 180), cap(60, 90);
    r.Utm.resize(kPoints);
    r.Ups.resize(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      r.Utm[i] = {lat(rng), lon(rng)};
      // Odd i gives a southern point and even i a northern one, so i=0 gets +cap and i=1 gets
      // -cap; the braced list draws lat before lon, so the sequence is fixed.
      r.Ups[i] = {(i % 2 ? -1 : 1) * cap(rng), lon(rng)};
    }
    // Grid inputs come from zylgeo's forward so both inverses start from identical values; the
    // hemisphere comes from the latitude sign, because LatLongToUTM returns none.
    for (const GeoPoint& p : r.Utm) {
      GridPoint g{};
      zyl::LatLongToUTM(p.Lat, p.Lon, zyl::gelWGS84, g.Zone, g.Easting, g.Northing);
      g.South = p.Lat < 0;
      r.UtmGrid.push_back(g);
    }
    for (const GeoPoint& p : r.Ups) {
      GridPoint g{};
      zyl::LatLongToUPS(p.Lat, p.Lon, zyl::gelWGS84, g.Easting, g.Northing);
      g.South = p.Lat < 0;
      r.UpsGrid.push_back(g);
    }
    return r;
  }();
  return d;
}

using zylbench::RunOverSet;

// The outputs are summed into the returned value so the result depends on every computed
// coordinate.
void BM_UTMForward_zylgeo(benchmark::State& state) {
  const auto& p = Points().Utm;
  RunOverSet(state, p.size(), [&](size_t i) {
    int32_t zone;
    double e, n;
    zyl::LatLongToUTM(p[i].Lat, p[i].Lon, zyl::gelWGS84, zone, e, n);
    return e + n + zone;
  });
}

// GeographicLib chooses the zone itself and also reports the hemisphere, which this benchmark
// ignores.
void BM_UTMForward_GeographicLib(benchmark::State& state) {
  const auto& p = Points().Utm;
  RunOverSet(state, p.size(), [&](size_t i) {
    int zone;
    bool northp;
    double e, n;
    GeographicLib::UTMUPS::Forward(p[i].Lat, p[i].Lon, zone, northp, e, n);
    return e + n + zone;
  });
}

void BM_UTMInverse_zylgeo(benchmark::State& state) {
  const auto& g = Points().UtmGrid;
  RunOverSet(state, g.size(), [&](size_t i) {
    double lat, lon;
    zyl::UTMToLatLong(g[i].Easting, g[i].Northing, g[i].Zone, g[i].South, zyl::gelWGS84, lat, lon);
    return lat + lon;
  });
}

void BM_UTMInverse_GeographicLib(benchmark::State& state) {
  const auto& g = Points().UtmGrid;
  RunOverSet(state, g.size(), [&](size_t i) {
    double lat, lon;
    GeographicLib::UTMUPS::Reverse(g[i].Zone, !g[i].South, g[i].Easting, g[i].Northing, lat, lon);
    return lat + lon;
  });
}

void BM_UPSForward_zylgeo(benchmark::State& state) {
  const auto& p = Points().Ups;
  RunOverSet(state, p.size(), [&](size_t i) {
    double e, n;
    zyl::LatLongToUPS(p[i].Lat, p[i].Lon, zyl::gelWGS84, e, n);
    return e + n;
  });
}

// The hemisphere is taken from the latitude sign, so latitude 0 counts as north.
void BM_UPSForward_GeographicLib(benchmark::State& state) {
  const auto& p = Points().Ups;
  const auto& ups = GeographicLib::PolarStereographic::UPS();
  RunOverSet(state, p.size(), [&](size_t i) {
    double x, y;
    ups.Forward(p[i].Lat >= 0, p[i].Lat, p[i].Lon, x, y);
    return x + y;
  });
}

void BM_UPSInverse_zylgeo(benchmark::State& state) {
  const auto& g = Points().UpsGrid;
  RunOverSet(state, g.size(), [&](size_t i) {
    double lat, lon;
    zyl::UPSToLatLong(g[i].Easting, g[i].Northing, g[i].South, zyl::gelWGS84, lat, lon);
    return lat + lon;
  });
}

void BM_UPSInverse_GeographicLib(benchmark::State& state) {
  const auto& g = Points().UpsGrid;
  const auto& ups = GeographicLib::PolarStereographic::UPS();
  RunOverSet(state, g.size(), [&](size_t i) {
    double lat, lon;
    // The false origin is removed because PolarStereographic expects coordinates relative to the
    // pole.
    ups.Reverse(!g[i].South, g[i].Easting - kUPSFalseOrigin, g[i].Northing - kUPSFalseOrigin, lat,
                lon);
    return lat + lon;
  });
}

BENCHMARK(BM_UTMForward_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTMForward_GeographicLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTMInverse_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTMInverse_GeographicLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UPSForward_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UPSForward_GeographicLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UPSInverse_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UPSInverse_GeographicLib)->Unit(benchmark::kMillisecond);

// Largest disagreement of the two libraries on the benchmark sets.
void PrintAgreement() {
  const Data& d = Points();
  double utmFwd = 0, utmInv = 0, upsFwd = 0, upsInv = 0;
  for (size_t i = 0; i < kPoints; ++i) {
    int zone;
    bool northp;
    double e, n, lat, lon;
    GeographicLib::UTMUPS::Forward(d.Utm[i].Lat, d.Utm[i].Lon, zone, northp, e, n);
    const GridPoint& g = d.UtmGrid[i];
    // Points where the two libraries choose different zones are skipped, since eastings in
    // different zones cannot be compared.
    if (zone == g.Zone) {
      utmFwd = std::max({utmFwd, std::fabs(e - g.Easting), std::fabs(n - g.Northing)});
    }
    GeographicLib::UTMUPS::Reverse(g.Zone, !g.South, g.Easting, g.Northing, lat, lon);
    double lat2, lon2;
    zyl::UTMToLatLong(g.Easting, g.Northing, g.Zone, g.South, zyl::gelWGS84, lat2, lon2);
    utmInv = std::max({utmInv, std::fabs(lat - lat2), std::fabs(lon - lon2)});

    const GridPoint& u = d.UpsGrid[i];
    // The hemisphere comes from !u.South, which agrees with the latitude sign because South was
    // set from Lat < 0.
    GeographicLib::PolarStereographic::UPS().Forward(!u.South, d.Ups[i].Lat, d.Ups[i].Lon, e, n);
    upsFwd = std::max({upsFwd, std::fabs(e + kUPSFalseOrigin - u.Easting),
                       std::fabs(n + kUPSFalseOrigin - u.Northing)});
    GeographicLib::PolarStereographic::UPS().Reverse(!u.South, u.Easting - kUPSFalseOrigin,
                                                     u.Northing - kUPSFalseOrigin, lat, lon);
    zyl::UPSToLatLong(u.Easting, u.Northing, u.South, zyl::gelWGS84, lat2, lon2);
    // remainder folds the longitude difference into [-180, 180], so 179.9999 against -180 counts
    // as -0.0001. Scaling by cos(lat) shrinks longitude error near the poles: at 89 degrees, 1e-6
    // degrees counts as about 1.7e-8.
    upsInv = std::max({upsInv, std::fabs(lat - lat2),
                       std::fabs(std::remainder(lon - lon2, 360.0)) * std::cos(lat * kPi / 180)});
  }
  std::printf(
      "Largest difference from GeographicLib on these points (WGS84; includes zylgeo's\n"
      "catalogued b, 0.18 micrometres shorter than the defining one):\n"
      "  UTM forward  %.3f mm     UTM inverse  %.2e deg\n"
      "  UPS forward  %.3f mm     UPS inverse  %.2e deg (longitude scaled by cos lat)\n",
      utmFwd * 1e3, utmInv, upsFwd * 1e3, upsInv);
}

}  // namespace

int main(int argc, char** argv) {
  // RunBenchmarks failing ends the program with status 1 before any summary is printed.
  Points();  // build the sets before any timing
  zylbench::RatioReporter reporter(kPoints);
  if (!zylbench::RunBenchmarks(&argc, argv, reporter)) return 1;
  zylbench::PrintRatios(reporter, "point",
                        {{"UTMForward", "GeographicLib"},
                         {"UTMInverse", "GeographicLib"},
                         {"UPSForward", "GeographicLib"},
                         {"UPSInverse", "GeographicLib"}});
  PrintAgreement();
  return 0;
}
