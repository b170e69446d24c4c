// Universal Polar Stereographic: closed-form forward projection, Newton
// iteration for the inverse.
//
// Both directions need w(chi) = exp(e artanh(e cos chi)) of the colatitude chi.
// For the catalogue's eccentricities (e^2 < 0.007) the exponent is a rapidly
// converging series in e^2 cos^2 chi and the exponential of a number below
// 0.015 a short Taylor polynomial, both to full double precision; that is
// several times cheaper than the library calls, which remain the fallback for
// flatter shapes. The Newton iteration carries sin and cos of chi/2 along with
// chi (rotating them by each step), so that no step needs a library call.
#include <cmath>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"
#include "support/zyl_univconst.h"

namespace zyl {

namespace {

using detail::kDegToRad;
using detail::kRadToDeg;

constexpr double kUPSScale = 0.994;
constexpr double kUPSFalseOrigin = 2000000;
constexpr int32_t kMaxNewtonSteps = 6;

// Limits of the series below; beyond them the library functions are used.
constexpr double kSeriesMaxEccSquared = 0.01;  // q^8/17 < 1e-17
constexpr double kSeriesMaxExp = 0.02;         // v^8/8! < 1e-18
constexpr double kSeriesMaxHalfStep = 0.01;    // d^10 terms < 1e-26

// The polynomials below are evaluated in Estrin's scheme: the iteration is a
// chain of dependent steps, and Estrin's shorter dependency chain is what
// counts there.

// e artanh(e x) for |x| <= 1: sum over k >= 1 of e^(2k) x^(2k-1) / (2k-1).
inline double EAtanhE(double e, double e2, double x) {
  if (e2 > kSeriesMaxEccSquared || e2 < 0) return e * std::atanh(e * x);
  const double q = e2 * x * x, q2 = q * q, q4 = q2 * q2;
  const double lo = (1 + q * (1.0 / 3)) + q2 * (1.0 / 5 + q * (1.0 / 7));
  const double hi = (1.0 / 9 + q * (1.0 / 11)) + q2 * (1.0 / 13 + q * (1.0 / 15));
  return e2 * x * (lo + q4 * hi);
}

inline double ExpSmall(double v) {
  if (std::fabs(v) > kSeriesMaxExp) return std::exp(v);
  const double v2 = v * v, v4 = v2 * v2;
  const double lo = (1 + v) + v2 * (1.0 / 2 + v * (1.0 / 6));
  const double hi = (1.0 / 24 + v * (1.0 / 120)) + v2 * (1.0 / 720 + v * (1.0 / 5040));
  return lo + v4 * hi;
}

// sin d and cos d for the small half steps of the iteration; after the first
// step they are tiny and two terms each are exact to the last bit.
inline void SinCosSmall(double d, double& sd, double& cd) {
  const double d2 = d * d;
  if (d2 < 1e-9) {  // next terms: d^5/120, d^4/24, both < 1e-19
    sd = d - d * d2 * (1.0 / 6);
    cd = 1 - d2 * 0.5;
  } else if (d2 <= kSeriesMaxHalfStep * kSeriesMaxHalfStep) {
    const double d4 = d2 * d2;
    sd = d * ((1 - d2 * (1.0 / 6)) + d4 * ((1.0 / 120 - d2 * (1.0 / 5040)) + d4 * (1.0 / 362880)));
    cd = (1 - d2 * 0.5) + d4 * ((1.0 / 24 - d2 * (1.0 / 720)) + d4 * (1.0 / 40320));
  } else {
    sd = std::sin(d);
    cd = std::cos(d);
  }
}

void UPSInverse(double Easting, double Northing, bool SouthernHemisphere, TGeoEllipsoid Ellipsoid,
                double& Latitude, double& Longitude, int32_t& Steps) {
  const double a = detail::EllipsoidAxes(Ellipsoid).SemiMajor;
  const double b = detail::EllipsoidAxes(Ellipsoid).SemiMinor;
  const double e2 = 1 - (b * b) / (a * a);
  const double e = std::sqrt(std::fabs(e2));
  const double dx = Easting - kUPSFalseOrigin;
  const double dy = Northing - kUPSFalseOrigin;
  const double rho = std::sqrt(dx * dx + dy * dy);
  const double T = rho * std::sqrt(1 - e2) * ExpSmall(EAtanhE(e, e2, 1)) / (kUPSScale * a);
  const double stop = 0.1 * std::sqrt(uc_MinDouble);

  // Newton on F(chi) = 2 tan(chi/2) w - T, w = exp(e artanh(e cos chi)),
  // F' = (1 - e^2) w / (cos^2(chi/2) (1 - e^2 cos^2 chi)). With s, k the sine
  // and cosine of chi/2 the step -F/F' is
  //   -(2 s - T k / w) k (1 - e^2 cos^2 chi) / (1 - e^2),
  // free of divisions; s and k follow chi by rotation through half the step.
  const double invOneMinusE2 = 1 / (1 - e2);
  double chi = 2 * std::atan(T / 2);
  // tan(chi/2) = T/2 gives sine and cosine without a call, unless T is so
  // large (rho beyond any grid) that its square would overflow.
  const double tau = T / 2;
  double k = 1 / std::sqrt(1 + tau * tau);
  double s = tau * k;
  if (!(tau < 1e150)) {
    s = std::sin(chi / 2);
    k = std::cos(chi / 2);
  }
  Steps = 0;
  while (Steps < kMaxNewtonSteps) {
    ++Steps;
    const double c = (k - s) * (k + s);
    const double invW = ExpSmall(-EAtanhE(e, e2, c));
    const double delta = -(2 * s - T * k * invW) * k * (1 - e2 * c * c) * invOneMinusE2;
    const double next = chi + delta;
    // Once chi stops moving every further step would repeat this one exactly.
    const bool still = next == chi;
    chi = next;
    if (std::fabs(delta) < stop || still) break;
    double sd, cd;
    SinCosSmall(delta / 2, sd, cd);
    const double s2 = s * cd + k * sd;
    k = k * cd - s * sd;
    s = s2;
  }

  Latitude = 90 - chi * kRadToDeg;
  if (SouthernHemisphere) Latitude = -Latitude;
  Longitude = (SouthernHemisphere ? std::atan2(dx, dy) : std::atan2(dx, -dy)) * kRadToDeg;
}

}  // namespace

namespace detail {

void UPSToLatLongSteps(double Easting, double Northing, bool SouthernHemisphere,
                       TGeoEllipsoid Ellipsoid, double& Latitude, double& Longitude,
                       int32_t& Steps) {
  UPSInverse(Easting, Northing, SouthernHemisphere, Ellipsoid, Latitude, Longitude, Steps);
}

}  // namespace detail

void LatLongToUPS(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid, double& Easting,
                  double& Northing) {
  const double a = detail::EllipsoidAxes(Ellipsoid).SemiMajor;
  const double b = detail::EllipsoidAxes(Ellipsoid).SemiMinor;
  const double e2 = 1 - (b * b) / (a * a);
  const double e = std::sqrt(std::fabs(e2));
  const double chi = (Latitude < 0 ? 90 + Latitude : 90 - Latitude) * kDegToRad;

  // rho = 0.994 a T / C with T = 2 tan(chi/2) w(chi) and
  // C = sqrt(1 - e^2) w(0); the two exponentials merge into one.
  const double s = std::sin(chi / 2);
  const double k = std::cos(chi / 2);
  const double cosChi = (k - s) * (k + s);
  const double w = ExpSmall(EAtanhE(e, e2, cosChi) - EAtanhE(e, e2, 1));
  const double rho = kUPSScale * a * (2 * s / k) * w / std::sqrt(1 - e2);

  double lon = Longitude;
  if (lon >= 180) {
    lon -= 360;
  } else if (lon < -180) {
    lon += 360;
  }
  const double lambda = lon * kDegToRad;
  const double sinL = std::sin(lambda);
  const double cosL = std::cos(lambda);
  // On the axes the sine or cosine of the rounded angle is not quite 0.
  const double X = lon == -180 ? 0 : rho * sinL;
  double Y = std::fabs(lon) == 90 ? 0 : rho * cosL;
  if (Latitude >= 0) Y = -Y;
  Easting = X + kUPSFalseOrigin;
  Northing = Y + kUPSFalseOrigin;
}

void UPSToLatLong(double Easting, double Northing, bool SouthernHemisphere, TGeoEllipsoid Ellipsoid,
                  double& Latitude, double& Longitude) {
  int32_t steps;
  UPSInverse(Easting, Northing, SouthernHemisphere, Ellipsoid, Latitude, Longitude, steps);
}

}  // namespace zyl
