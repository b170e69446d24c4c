// The library evaluates its series the fast way (one sin/cos pair, Clenshaw
// summation, Horner form, merged exponentials). This file keeps a term-by-term
// transcription of the textbook formulas and holds the library to it over a few
// thousand points: the rearrangement may cost rounding, never accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"
#include "support/zyl_univconst.h"

namespace zyl {
namespace {

// π written out to more digits than a double holds, so it rounds to the nearest double.
constexpr double kPi = 3.14159265358979323846;

// Reference implementation built from the ellipsoid's two axes. n is (a−b)/(a+b), ep2 is the
// second eccentricity squared, and alpha scales the arc series. For a sphere n = 0, so alpha = a.
struct Direct {
  double a, b, n, ep2, alpha;

  explicit Direct(TGeoEllipsoid ell)
      : a(GeoEllipsoidData[ell].SemiMajor),
        b(GeoEllipsoidData[ell].SemiMinor),
        n((a - b) / (a + b)),
        ep2((a * a - b * b) / (b * b)),
        alpha((a + b) / 2 * (1 + std::pow(n, 2) / 4 + std::pow(n, 4) / 64)) {}

  // Meridian arc from the equator to phi (radians): alpha times phi plus sines up to the eighth
  // harmonic, with coefficients in powers of n up to n^5. On a sphere every coefficient is 0, so
  // the arc is a·phi.
  double Arc(double phi) const {
    const double beta = -3 * n / 2 + 9 * std::pow(n, 3) / 16 - 3 * std::pow(n, 5) / 32;
    const double gamma = 15 * std::pow(n, 2) / 16 - 15 * std::pow(n, 4) / 32;
    const double delta = -35 * std::pow(n, 3) / 48 + 105 * std::pow(n, 5) / 256;
    const double epsilon = 315 * std::pow(n, 4) / 512;
    return alpha * (phi + beta * std::sin(2 * phi) + gamma * std::sin(4 * phi) +
                    delta * std::sin(6 * phi) + epsilon * std::sin(8 * phi));
  }

  // Inverse of Arc. y / alpha gives a first latitude, which the sine series then corrects to the
  // latitude whose arc is y. On a sphere this returns y / a.
  double Footpoint(double y) const {
    const double yp = y / alpha;
    const double beta = 3 * n / 2 - 27 * std::pow(n, 3) / 32 + 269 * std::pow(n, 5) / 512;
    const double gamma = 21 * std::pow(n, 2) / 16 - 55 * std::pow(n, 4) / 32;
    const double delta = 151 * std::pow(n, 3) / 96 - 417 * std::pow(n, 5) / 128;
    const double epsilon = 1097 * std::pow(n, 4) / 512;
    return yp + beta * std::sin(2 * yp) + gamma * std::sin(4 * yp) + delta * std::sin(6 * yp) +
           epsilon * std::sin(8 * yp);
  }

  // Transverse Mercator in radians relative to lambda0, with no scale factor or false origin,
  // matching what LatLongToTM is compared against. x is a series up to l^7 and y adds terms up to
  // l^8 to the arc. N is the prime-vertical radius, written as a²/(b·sqrt(1+ν²)).
  void Forward(double phi, double lambda, double lambda0, double& x, double& y) const {
    const double nu2 = ep2 * std::pow(std::cos(phi), 2);
    const double N = a * a / (b * std::sqrt(1 + nu2));
    const double t = std::tan(phi), t2 = t * t, c = std::cos(phi), l = lambda - lambda0;
    x = N * c * l + N / 6 * std::pow(c, 3) * (1 - t2 + nu2) * std::pow(l, 3) +
        N / 120 * std::pow(c, 5) * (5 - 18 * t2 + t2 * t2 + 14 * nu2 - 58 * t2 * nu2) *
            std::pow(l, 5) +
        N / 5040 * std::pow(c, 7) * (61 - 479 * t2 + 179 * t2 * t2 - std::pow(t2, 3)) *
            std::pow(l, 7);
    y = Arc(phi) + t / 2 * N * std::pow(c, 2) * std::pow(l, 2) +
        t / 24 * N * std::pow(c, 4) * (5 - t2 + 9 * nu2 + 4 * nu2 * nu2) * std::pow(l, 4) +
        t / 720 * N * std::pow(c, 6) * (61 - 58 * t2 + t2 * t2 + 270 * nu2 - 330 * t2 * nu2) *
            std::pow(l, 6) +
        t / 40320 * N * std::pow(c, 8) * (1385 - 3111 * t2 + 543 * t2 * t2 - std::pow(t2, 3)) *
            std::pow(l, 8);
  }

  // Finds the footpoint latitude for northing y, then corrects it with series in even powers of x
  // for latitude and odd powers for longitude. All quantities are evaluated at the footpoint.
  void Inverse(double x, double y, double lambda0, double& phi, double& lambda) const {
    const double phif = Footpoint(y), cf = std::cos(phif);
    const double nu2 = ep2 * cf * cf;
    const double Nf = a * a / (b * std::sqrt(1 + nu2));
    const double tf = std::tan(phif), t2 = tf * tf, t4 = t2 * t2;
    phi = phif + tf / (2 * std::pow(Nf, 2)) * (-1 - nu2) * std::pow(x, 2) +
          tf / (24 * std::pow(Nf, 4)) *
              (5 + 3 * t2 + 6 * nu2 - 6 * t2 * nu2 - 3 * nu2 * nu2 - 9 * t2 * nu2 * nu2) *
              std::pow(x, 4) +
          tf / (720 * std::pow(Nf, 6)) * (-61 - 90 * t2 - 45 * t4 - 107 * nu2 + 162 * t2 * nu2) *
              std::pow(x, 6) +
          tf / (40320 * std::pow(Nf, 8)) * (1385 + 3633 * t2 + 4095 * t4 + 1575 * t4 * t2) *
              std::pow(x, 8);
    lambda = lambda0 + x / (Nf * cf) +
             (-1 - 2 * t2 - nu2) * std::pow(x, 3) / (6 * std::pow(Nf, 3) * cf) +
             (5 + 28 * t2 + 24 * t4 + 6 * nu2 + 8 * t2 * nu2) * std::pow(x, 5) /
                 (120 * std::pow(Nf, 5) * cf) +
             (-61 - 662 * t2 - 1320 * t4 - 720 * t4 * t2) * std::pow(x, 7) /
                 (5040 * std::pow(Nf, 7) * cf);
  }

  // Degrees in, metres out. chi is the colatitude from the nearer pole. Scale 0.994 and false
  // origin 2 000 000 apply on both axes. Longitude is shifted by 360 at most once into [−180,
  // 180). X is forced to 0 at −180 and Y to 0 at ±90, so axis points come out exact. In the north,
  // Y is negated, which puts 85 N, 30 E below 2 000 000 northing.
  void UPSForward(double lat, double lon, double& E, double& N) const {
    const double e2 = 1 - std::pow(b / a, 2), e = std::sqrt(std::fabs(e2));
    const double chi = (lat < 0 ? 90 + lat : 90 - lat) * kPi / 180;
    const double T = 2 * std::tan(chi / 2) * std::exp(e * std::atanh(e * std::cos(chi)));
    const double C = std::sqrt(1 - e2) * std::exp(e * std::atanh(e));
    const double rho = 0.994 * a * T / C;
    if (lon >= 180) {
      lon -= 360;
    } else if (lon < -180) {
      lon += 360;
    }
    const double X = lon == -180 ? 0 : rho * std::sin(lon * kPi / 180);
    double Y = std::fabs(lon) == 90 ? 0 : rho * std::cos(lon * kPi / 180);
    if (lat >= 0) Y = -Y;
    E = X + 2000000;
    N = Y + 2000000;
  }

  // Inverts T = 2·tan(chi/2)·w by Newton's method, starting from the spherical solution
  // 2·atan(T/2). It takes at most six steps and stops once a step falls below
  // 0.1·sqrt(uc_MinDouble). In the north, longitude uses −dy to undo the forward negation of Y.
  void UPSInverse(double E, double N, bool south, double& lat, double& lon) const {
    const double e2 = 1 - std::pow(b / a, 2), e = std::sqrt(std::fabs(e2));
    const double dx = E - 2000000, dy = N - 2000000, rho = std::sqrt(dx * dx + dy * dy);
    const double T = rho * std::sqrt(1 - e2) * std::exp(e * std::atanh(e)) / (0.994 * a);
    double chi = 2 * std::atan(T / 2);
    for (int i = 0; i < 6; ++i) {
      const double c = std::cos(chi), w = std::exp(e * std::atanh(e * c));
      const double F = 2 * std::tan(chi / 2) * w - T;
      const double Fp = (1 - e2) * w / (std::pow(std::cos(chi / 2), 2) * (1 - e2 * c * c));
      const double delta = -F / Fp;
      chi += delta;
      if (std::fabs(delta) < 0.1 * std::sqrt(uc_MinDouble)) break;
    }
    lat = 90 - chi * 180 / kPi;
    if (south) lat = -lat;
    lon = (south ? std::atan2(dx, dy) : std::atan2(dx, -dy)) * 180 / kPi;
  }
};

// A sphere is included so that n = 0 and the zero-eccentricity paths are exercised too.
const TGeoEllipsoid kEllipsoids[] = {gelWGS84, gelClrk80, gelBess41, gelSphere};

// Both evaluations round: the arc's phi + sum already has a granularity of
// 1.4e-9 m, and northings near 1e7 m or longitudes near pi are resolved to
// 1.9e-9 m and 2.8e-9 m. Measured worst differences: 5.6e-9 m forward,
// 5.7e-9 m inverse, i.e. three units in the last place; 1e-8 m leaves margin
// while any wrong coefficient shows up as millimetres or more.
constexpr double kTolMetres = 1e-8;

// Uses a fixed seed, so the 3000 points per ellipsoid are the same on every run. Latitudes stay
// within ±84° and longitudes within ±4° of a random central meridian. The footpoint difference is
// in radians and is scaled by a into metres.
TEST(SeriesEvaluation, TransverseMercatorMatchesDirectFormulas) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> latDist(-84, 84), dlDist(-4, 4), lon0Dist(-180, 180);
  for (TGeoEllipsoid ell : kEllipsoids) {
    const Direct d(ell);
    double worstArc = 0, worstXY = 0, worstInv = 0, worstFoot = 0;
    for (int i = 0; i < 3000; ++i) {
      const double phi = latDist(rng) * kPi / 180, lam0 = lon0Dist(rng) * kPi / 180;
      const double lam = lam0 + dlDist(rng) * kPi / 180;
      double x, y, xd, yd;
      LatLongToTM(phi, lam, lam0, ell, x, y);
      d.Forward(phi, lam, lam0, xd, yd);
      worstXY = std::max({worstXY, std::fabs(x - xd), std::fabs(y - yd)});
      worstArc = std::max(worstArc, std::fabs(ArcLengthOfMeridian(phi, ell) - d.Arc(phi)));
      worstFoot = std::max(worstFoot,
                           d.a * std::fabs(detail::FootpointLatitude(yd, ell) - d.Footpoint(yd)));

      // Radians to metres on the ground.
      double p, l, pd, ld;
      // Both inverses start from the reference forward output, so any difference comes from the
      // inverse alone.
      TMToLatLong(xd, yd, lam0, ell, p, l);
      d.Inverse(xd, yd, lam0, pd, ld);
      // Scaling by a turns radians into metres. 1e-8 m on a ≈ 6.4e6 m is about 1.6e-15 rad.
      worstInv = std::max({worstInv, d.a * std::fabs(p - pd), d.a * std::fabs(l - ld)});
    }
    EXPECT_LT(worstArc, kTolMetres) << static_cast<int>(ell);
    EXPECT_LT(worstFoot, kTolMetres) << static_cast<int>(ell);
    EXPECT_LT(worstXY, kTolMetres) << static_cast<int>(ell);
    EXPECT_LT(worstInv, kTolMetres) << static_cast<int>(ell);
  }
}

TEST(SeriesEvaluation, UPSMatchesDirectFormulas) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> latDist(60, 90), lonDist(-180, 180);
  for (TGeoEllipsoid ell : kEllipsoids) {
    const Direct d(ell);
    double worstFwd = 0, worstInv = 0;
    for (int i = 0; i < 3000; ++i) {
      // Odd i gives a southern point, so both caps get about 1500 points each.
      const double lat = (i % 2 ? -1 : 1) * latDist(rng), lon = lonDist(rng);
      double e, n, ed, nd;
      LatLongToUPS(lat, lon, ell, e, n);
      d.UPSForward(lat, lon, ed, nd);
      worstFwd = std::max({worstFwd, std::fabs(e - ed), std::fabs(n - nd)});

      double la, lo, lad, lod;
      UPSToLatLong(ed, nd, lat < 0, ell, la, lo);
      d.UPSInverse(ed, nd, lat < 0, lad, lod);
      // Longitude error is reduced with remainder, so 179.9 against −179.9 counts as 0.2°. It is
      // then shrunk by cos(lat) to the parallel's radius and compared with the latitude error,
      // both in metres.
      const double ground =
          (kPi / 180) * d.a *
          std::max(std::fabs(la - lad),
                   std::fabs(std::remainder(lo - lod, 360.0)) * std::cos(lat * kPi / 180));
      worstInv = std::max(worstInv, ground);
    }
    EXPECT_LT(worstFwd, kTolMetres) << static_cast<int>(ell);
    EXPECT_LT(worstInv, kTolMetres) << static_cast<int>(ell);
  }
}

}  // namespace
}  // namespace zyl
