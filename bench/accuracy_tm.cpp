// Accuracy of the Transverse Mercator series (LatLongToTM / LatLongToUTM)
// against GeographicLib's exact Transverse Mercator, and of the round trip
// LatLongToUTM -> UTMToLatLong. Prints the Markdown tables of docs/accuracy.md.
//
//   accuracy_tm [step-in-degrees]      (default 0.05)
#include <GeographicLib/Constants.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geobasics/zyl_geobasics.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kScale = 0.9996;

struct Worst {
  double E = 0, N = 0, LatE = 0, LatN = 0;
};

// Series against the exact projection at a fixed distance dl (degrees) east of
// the central meridian, latitudes lat0..lat1.
Worst SeriesError(const GeographicLib::TransverseMercatorExact& exact, double dl, double lat0,
                  double lat1, double step) {
  Worst w;
  const int count = static_cast<int>(std::lround((lat1 - lat0) / step));
  for (int i = 0; i <= count; ++i) {
    const double lat = std::min(lat0 + i * step, lat1);
    double x, y, xe, ye;
    zyl::LatLongToTM(lat * kDeg, dl * kDeg, 0, zyl::gelWGS84, x, y);
    exact.Forward(0, lat, dl, xe, ye);
    const double dE = std::fabs(x * kScale - xe), dN = std::fabs(y * kScale - ye);
    if (dE > w.E) w.E = dE, w.LatE = lat;
    if (dN > w.N) w.N = dN, w.LatN = lat;
  }
  return w;
}

// Ground distance (metres) between two nearby positions, spherical
// approximation (good to 1 % for the tiny distances measured here).
double Ground(double lat1, double lon1, double lat2, double lon2) {
  const double a = zyl::GeoEllipsoidData[zyl::gelWGS84].SemiMajor;
  const double dn = (lat2 - lat1) * kDeg * a;
  const double de = (lon2 - lon1) * kDeg * a * std::cos(lat1 * kDeg);
  return std::hypot(dn, de);
}

}  // namespace

int main(int argc, char** argv) {
  const double step = argc > 1 ? std::atof(argv[1]) : 0.05;
  if (!(step > 0)) {
    std::fprintf(stderr, "usage: accuracy_tm [step-in-degrees > 0]\n");
    return 2;
  }
  const double a = zyl::GeoEllipsoidData[zyl::gelWGS84].SemiMajor;
  const double b = zyl::GeoEllipsoidData[zyl::gelWGS84].SemiMinor;
  // Same ellipsoid as the series (the catalogued axes) so that only the series
  // is measured; and the defining WGS84 flattening for comparison.
  const GeographicLib::TransverseMercatorExact exactCat(a, 1 - b / a, kScale);
  const GeographicLib::TransverseMercatorExact exactDef(
      GeographicLib::Constants::WGS84_a(), GeographicLib::Constants::WGS84_f(), kScale);

  std::printf("Latitude step %g degrees.\n\n", step);
  std::printf("### Series against the exact Transverse Mercator, latitudes 0..84\n\n");
  std::printf(
      "| from central meridian | max easting error | at latitude | max northing error | "
      "at latitude | max (defining WGS84 f) E / N |\n|---|---|---|---|---|---|\n");
  for (double dl : {1.0, 2.0, 3.0, 3.5}) {
    const Worst w = SeriesError(exactCat, dl, 0, 84, step);
    const Worst d = SeriesError(exactDef, dl, 0, 84, step);
    std::printf("| %.1f deg | %.4f mm | %.2f | %.4f mm | %.2f | %.4f / %.4f mm |\n", dl, w.E * 1e3,
                w.LatE, w.N * 1e3, w.LatN, d.E * 1e3, d.N * 1e3);
  }

  // Norway's zone 32 and Svalbard's zones reach 6 degrees from their central
  // meridians (at latitudes 56..64 and 72..84).
  {
    const Worst w = SeriesError(exactCat, 6, 56, 84, step);
    std::printf("| 6.0 deg, latitudes 56..84 | %.4f mm | %.2f | %.4f mm | %.2f | |\n", w.E * 1e3,
                w.LatE, w.N * 1e3, w.LatN);
  }

  std::printf("\n### Beyond the zone, latitudes 0..84 (largest of easting and northing)\n\n");
  std::printf("| from central meridian | max error |\n|---|---|\n");
  for (double dl : {4.0, 5.0, 6.0, 8.0, 10.0}) {
    const Worst w = SeriesError(exactCat, dl, 0, 84, step);
    std::printf("| %.1f deg | %.4f mm |\n", dl, std::max(w.E, w.N) * 1e3);
  }

  std::printf("\n### Same, by latitude band (easting / northing, mm)\n\n");
  std::printf("| from central meridian | 0..30 | 30..60 | 60..84 |\n|---|---|---|---|\n");
  for (double dl : {1.0, 2.0, 3.0, 3.5}) {
    std::printf("| %.1f deg |", dl);
    for (auto band : {std::pair{0.0, 30.0}, std::pair{30.0, 60.0}, std::pair{60.0, 84.0}}) {
      const Worst w = SeriesError(exactCat, dl, band.first, band.second, step);
      std::printf(" %.4f / %.4f |", w.E * 1e3, w.N * 1e3);
    }
    std::printf("\n");
  }

  std::printf("\n### Round trip LatLongToTM -> TMToLatLong, latitudes -80..84\n\n");
  std::printf("| within | max ground error | max latitude error | max longitude error |\n");
  std::printf("|---|---|---|---|\n");
  for (double lim : {1.0, 2.0, 3.0, 3.5}) {
    double worstGround = 0, worstLat = 0, worstLon = 0;
    const int nLat = static_cast<int>(std::lround(164 / step));
    const int nLon = static_cast<int>(std::lround(2 * lim / step));
    for (int i = 0; i <= nLat; ++i) {
      const double lat = std::min(-80 + i * step, 84.0);
      for (int j = 0; j <= nLon; ++j) {
        const double dl = std::min(-lim + j * step, lim);
        double x, y, phi, lam;
        zyl::LatLongToTM(lat * kDeg, dl * kDeg, 0, zyl::gelWGS84, x, y);
        zyl::TMToLatLong(x, y, 0, zyl::gelWGS84, phi, lam);
        const double lat2 = phi / kDeg, lon2 = lam / kDeg;
        worstGround = std::max(worstGround, Ground(lat, dl, lat2, lon2));
        worstLat = std::max(worstLat, std::fabs(lat2 - lat));
        worstLon = std::max(worstLon, std::fabs(lon2 - dl));
      }
    }
    std::printf("| %.1f deg | %.3g m | %.2g deg | %.2g deg |\n", lim, worstGround, worstLat,
                worstLon);
  }

  // The whole UTM domain with the zone rules, Norway and Svalbard included
  // (their widened zones reach 6 degrees from the central meridian).
  const double uStep = step * 4;
  double worstGround = 0, worstLat = 0, worstLon = 0, worstAt[2] = {0, 0};
  const int nLat = static_cast<int>(std::lround(164 / uStep));
  const int nLon = static_cast<int>(std::lround(360 / uStep));
  for (int i = 0; i <= nLat; ++i) {
    const double lat = std::min(-80 + i * uStep, 84.0);
    for (int j = 0; j < nLon; ++j) {
      const double lon = -180 + j * uStep;
      int32_t zone;
      double e, n, lat2, lon2;
      zyl::LatLongToUTM(lat, lon, zyl::gelWGS84, zone, e, n);
      zyl::UTMToLatLong(e, n, zone, lat < 0, zyl::gelWGS84, lat2, lon2);
      const double g = Ground(lat, lon, lat2, lon2);
      if (g > worstGround) worstGround = g, worstAt[0] = lat, worstAt[1] = lon;
      worstLat = std::max(worstLat, std::fabs(lat2 - lat));
      worstLon = std::max(worstLon, std::fabs(lon2 - lon));
    }
  }
  std::printf(
      "\n### Round trip LatLongToUTM -> UTMToLatLong over the UTM domain (step %g deg)\n\n"
      "| max ground error | at | max latitude error | max longitude error |\n|---|---|---|---|\n"
      "| %.3g m | %.2f, %.2f | %.2g deg | %.2g deg |\n",
      uStep, worstGround, worstAt[0], worstAt[1], worstLat, worstLon);

  // UPS: forward then inverse at every latitude of each hemisphere's grid.
  double upsWorst = 0, upsAt = 0;
  for (int i = 0; i <= nLat; ++i) {
    for (int j = 0; j < nLon; ++j) {
      const double lat = std::min(i * 90.0 / nLat, 90.0), lon = -180 + j * uStep;
      for (double sign : {1.0, -1.0}) {
        double e, n, lat2, lon2;
        zyl::LatLongToUPS(sign * lat, lon, zyl::gelWGS84, e, n);
        zyl::UPSToLatLong(e, n, sign * lat < 0, zyl::gelWGS84, lat2, lon2);
        // At the pole any longitude is the same point.
        const double g = Ground(sign * lat, lon, lat2, lon + std::remainder(lon2 - lon, 360.0));
        if (g > upsWorst) upsWorst = g, upsAt = sign * lat;
      }
    }
  }
  std::printf(
      "\n### Round trip LatLongToUPS -> UPSToLatLong, latitudes -90..90 (step %g deg)\n\n"
      "| max ground error | at latitude |\n|---|---|\n| %.3g m | %.2f |\n",
      uStep, upsWorst, upsAt);
  return 0;
}
