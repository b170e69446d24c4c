// Accuracy of CartesianToGeo (Bowring's formula, one step) against
// GeographicLib's exact Geocentric inverse, for ellipsoidal heights from
// -10 km to +1000 km, and of GeoToCartesian against GeographicLib's forward.
// Prints the Markdown table of docs/accuracy.md.
//
//   accuracy_geocentric [step-in-degrees]      (default 0.01)
#include <GeographicLib/Geocentric.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geobasics/zyl_geobasics.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

struct Worst {
  double Lat = 0, Ground = 0, Height = 0;  // degrees, metres, metres
  double AtLatG = 0, AtLatH = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const double step = argc > 1 ? std::atof(argv[1]) : 0.01;
  if (!(step > 0 && step <= 10)) {
    std::fprintf(stderr, "usage: accuracy_geocentric [step-in-degrees, 0 < step <= 10]\n");
    return 2;
  }
  const auto& axes = zyl::GeoEllipsoidData[zyl::gelWGS84];
  const double a = axes.SemiMajor;
  const double e2 = zyl::GeoEllEccSquared(zyl::gelWGS84);
  // The catalogue's own axes, so that only the inverse formula is measured.
  const GeographicLib::Geocentric exact(a, 1 - axes.SemiMinor / a);
  const double heights[] = {-10000, -1000, 0, 1000, 10000, 100000, 400000, 1000000};
  const int count = static_cast<int>(std::lround(90 / step));

  std::printf(
      "| height | max latitude error | ground error | at latitude | max height error "
      "| at latitude |\n|---|---|---|---|---|---|\n");
  double forward_worst = 0;
  for (double h : heights) {
    Worst w;
    for (int i = 0; i <= count; ++i) {
      const double lat = std::min(i * step, 90.0);
      const double lon = 37.5;  // the inverse does not depend on the longitude
      double x, y, z;
      exact.Forward(lat, lon, h, x, y, z);
      double zx, zy, zz;
      zyl::GeoToCartesian(lat, lon, h, zyl::gelWGS84, zx, zy, zz);
      forward_worst = std::max(forward_worst, std::hypot(zx - x, zy - y, zz - z));
      double rlat, rlon, rh;
      zyl::CartesianToGeo(x, y, z, zyl::gelWGS84, rlat, rlon, rh);
      const double s = std::sin(lat * kDeg);
      const double m = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5) + h;  // meridian radius
      const double dlat = std::fabs(rlat - lat);
      const double ground = dlat * kDeg * m;
      const double dh = std::fabs(rh - h);
      if (dlat > w.Lat) w.Lat = dlat;
      if (ground > w.Ground) w.Ground = ground, w.AtLatG = lat;
      if (dh > w.Height) w.Height = dh, w.AtLatH = lat;
    }
    std::printf("| %.0f km | %.1e deg | %.1e mm | %.2f | %.1e mm | %.2f |\n", h / 1000, w.Lat,
                w.Ground * 1000, w.AtLatG, w.Height * 1000, w.AtLatH);
  }
  std::printf("\nGeoToCartesian against GeographicLib's forward, same points: at most %.2e mm\n",
              forward_worst * 1000);
  return 0;
}
