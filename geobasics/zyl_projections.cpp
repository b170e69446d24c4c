// Meridian arc, Transverse Mercator series and the UTM grid on top of it.
// UPS is in zyl_ups.cpp.
//
// Speed matters here (a map view converts every grid line point, callers
// convert point clouds), so each call spends one sin/cos pair per latitude:
// the multiple-angle terms come from that pair by Clenshaw summation, tan from
// sin/cos, and the series in the longitude difference run in Horner form.
// tests/geobasics/test_series_direct.cpp keeps a term-by-term transcription of
// the formulas and holds these evaluations to it.
#include <cmath>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"

namespace zyl {

namespace {

using detail::kDegToRad;
using detail::kRadToDeg;

constexpr double kUTMScale = 0.9996;
constexpr double kUTMFalseEasting = 500000;
constexpr double kUTMFalseNorthingSouth = 10000000;

// sum c[k] sin(2k phi), k = 1..4, from s = sin phi and c = cos phi
// (Clenshaw recurrence on theta = 2 phi).
inline double SineSeries4(double s, double c, double c1, double c2, double c3, double c4) {
  const double sin2 = 2 * s * c;
  const double x = 2 * (c - s) * (c + s);  // 2 cos 2phi
  const double b4 = c4;
  const double b3 = c3 + x * b4;
  const double b2 = c2 + x * b3 - b4;
  const double b1 = c1 + x * b2 - b3;
  return b1 * sin2;
}

// The shape numbers every projection call derives afresh from a and b.
struct Shape {
  double a, b;
  double n, n2, n3, n4, n5;
  double alpha;  // mean meridian radius factor of the arc series
};

inline Shape MakeShape(TGeoEllipsoid Ellipsoid) {
  Shape sh;
  sh.a = detail::EllipsoidAxes(Ellipsoid).SemiMajor;
  sh.b = detail::EllipsoidAxes(Ellipsoid).SemiMinor;
  sh.n = (sh.a - sh.b) / (sh.a + sh.b);
  sh.n2 = sh.n * sh.n;
  sh.n3 = sh.n2 * sh.n;
  sh.n4 = sh.n2 * sh.n2;
  sh.n5 = sh.n4 * sh.n;
  sh.alpha = (sh.a + sh.b) / 2 * (1 + sh.n2 / 4 + sh.n4 / 64);
  return sh;
}

// Meridian arc from s = sin phi, c = cos phi.
inline double ArcFromSinCos(const Shape& sh, double phi, double s, double c) {
  const double beta = -3 * sh.n / 2 + 9 * sh.n3 / 16 - 3 * sh.n5 / 32;
  const double gamma = 15 * sh.n2 / 16 - 15 * sh.n4 / 32;
  const double delta = -35 * sh.n3 / 48 + 105 * sh.n5 / 256;
  const double epsilon = 315 * sh.n4 / 512;
  return sh.alpha * (phi + SineSeries4(s, c, beta, gamma, delta, epsilon));
}

inline double Footpoint(const Shape& sh, double y) {
  const double yp = y / sh.alpha;
  const double beta = 3 * sh.n / 2 - 27 * sh.n3 / 32 + 269 * sh.n5 / 512;
  const double gamma = 21 * sh.n2 / 16 - 55 * sh.n4 / 32;
  const double delta = 151 * sh.n3 / 96 - 417 * sh.n5 / 128;
  const double epsilon = 1097 * sh.n4 / 512;
  return yp + SineSeries4(std::sin(yp), std::cos(yp), beta, gamma, delta, epsilon);
}

// Second eccentricity squared e'^2 = (a^2 - b^2) / b^2.
inline double SecondEccSquared(const Shape& sh) {
  return (sh.a * sh.a - sh.b * sh.b) / (sh.b * sh.b);
}

void TMForward(const Shape& sh, double phi, double l, double& x, double& y) {
  const double s = std::sin(phi);
  const double c = std::cos(phi);
  const double nu2 = SecondEccSquared(sh) * c * c;
  const double N = sh.a * sh.a / (sh.b * std::sqrt(1 + nu2));
  const double t = s / c;
  const double t2 = t * t;
  const double t4 = t2 * t2;
  const double t6 = t4 * t2;
  // With L = l cos phi the l^k terms carry cos^k phi implicitly.
  const double L = c * l;
  const double L2 = L * L;

  const double a3 = (1 - t2 + nu2) * (1.0 / 6);
  const double a5 = (5 - 18 * t2 + t4 + 14 * nu2 - 58 * t2 * nu2) * (1.0 / 120);
  const double a7 = (61 - 479 * t2 + 179 * t4 - t6) * (1.0 / 5040);
  x = N * L * (1 + L2 * (a3 + L2 * (a5 + L2 * a7)));

  const double b4 = (5 - t2 + 9 * nu2 + 4 * nu2 * nu2) * (1.0 / 24);
  const double b6 = (61 - 58 * t2 + t4 + 270 * nu2 - 330 * t2 * nu2) * (1.0 / 720);
  const double b8 = (1385 - 3111 * t2 + 543 * t4 - t6) * (1.0 / 40320);
  y = ArcFromSinCos(sh, phi, s, c) + N * t * L2 * (0.5 + L2 * (b4 + L2 * (b6 + L2 * b8)));
}

void TMInverse(const Shape& sh, double x, double y, double& phi, double& dlambda) {
  const double phif = Footpoint(sh, y);
  const double sf = std::sin(phif);
  const double cf = std::cos(phif);
  const double nu2 = SecondEccSquared(sh) * cf * cf;
  const double Nf = sh.a * sh.a / (sh.b * std::sqrt(1 + nu2));
  const double tf = sf / cf;
  const double t2 = tf * tf;
  const double t4 = t2 * t2;
  const double t6 = t4 * t2;
  const double nu4 = nu2 * nu2;
  const double D = x / Nf;
  const double D2 = D * D;

  const double p2 = (-1 - nu2) * 0.5;
  const double p4 = (5 + 3 * t2 + 6 * nu2 - 6 * t2 * nu2 - 3 * nu4 - 9 * t2 * nu4) * (1.0 / 24);
  const double p6 = (-61 - 90 * t2 - 45 * t4 - 107 * nu2 + 162 * t2 * nu2) * (1.0 / 720);
  const double p8 = (1385 + 3633 * t2 + 4095 * t4 + 1575 * t6) * (1.0 / 40320);
  phi = phif + tf * D2 * (p2 + D2 * (p4 + D2 * (p6 + D2 * p8)));

  const double q3 = (-1 - 2 * t2 - nu2) * (1.0 / 6);
  const double q5 = (5 + 28 * t2 + 24 * t4 + 6 * nu2 + 8 * t2 * nu2) * (1.0 / 120);
  const double q7 = (-61 - 662 * t2 - 1320 * t4 - 720 * t6) * (1.0 / 5040);
  dlambda = D / cf * (1 + D2 * (q3 + D2 * (q5 + D2 * q7)));
}

inline double CentralMeridian(int32_t Zone) {
  return Zone >= 1 && Zone <= 60 ? (6 * Zone - 183) * kDegToRad : 0;
}

inline void UTMZone(double Latitude, double Longitude, int32_t& Zone, char16_t& ZoneLetter) {
  Zone = 0;
  ZoneLetter = u' ';
  // Negated so that NaN lands outside as well.
  if (!(Latitude >= -80 && Latitude <= 84 && Longitude >= -180 && Longitude < 180)) return;
  // Both sums are non-negative here, so truncation is the floor.
  int32_t k = static_cast<int32_t>(Latitude + 80) / 8;
  if (k >= 6) ++k;      // skip I
  if (k >= 12) ++k;     // skip O
  if (k >= 21) k = 21;  // X stretches to 84
  ZoneLetter = static_cast<char16_t>(u'C' + k);
  Zone = static_cast<int32_t>((Longitude + 180) / 6) + 1;
  // A longitude a hair below 180 can round up to 360 in the sum.
  if (Zone > 60) Zone = 60;
  if (ZoneLetter == u'V' && Longitude >= 3 && Longitude < 12) {
    Zone = 32;  // Norway
  } else if (ZoneLetter == u'X' && Longitude >= 0 && Longitude < 42) {
    Zone = 2 * static_cast<int32_t>((Longitude + 3) / 12) + 31;  // Svalbard
  }
}

}  // namespace

namespace detail {

double FootpointLatitude(double y, TGeoEllipsoid Ellipsoid) {
  return Footpoint(MakeShape(Ellipsoid), y);
}

}  // namespace detail

double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid) {
  return ArcFromSinCos(MakeShape(Ellipsoid), Phi, std::sin(Phi), std::cos(Phi));
}

double UTMCentralMeridian(int32_t Zone) { return CentralMeridian(Zone); }

void LatLongToTM(double Phi, double Lambda, double Lambda0, TGeoEllipsoid Ellipsoid, double& x,
                 double& y) {
  TMForward(MakeShape(Ellipsoid), Phi, Lambda - Lambda0, x, y);
}

void TMToLatLong(double x, double y, double Lambda0, TGeoEllipsoid Ellipsoid, double& Phi,
                 double& Lambda) {
  double dlambda;
  TMInverse(MakeShape(Ellipsoid), x, y, Phi, dlambda);
  Lambda = Lambda0 + dlambda;
}

void GeoToUTMZone(double Latitude, double Longitude, int32_t& Zone, char16_t& ZoneLetter) {
  UTMZone(Latitude, Longitude, Zone, ZoneLetter);
}

String GeoToUTMZone(double Latitude, double Longitude) {
  int32_t zone;
  char16_t letter;
  UTMZone(Latitude, Longitude, zone, letter);
  if (zone == 0) return String();
  String r;
  if (zone >= 10) r += static_cast<char16_t>(u'0' + zone / 10);
  r += static_cast<char16_t>(u'0' + zone % 10);
  r += letter;
  return r;
}

void LatLongToUTM(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid, int32_t& Zone,
                  double& Easting, double& Northing) {
  char16_t letter;
  UTMZone(Latitude, Longitude, Zone, letter);
  double x, y;
  TMForward(MakeShape(Ellipsoid), Latitude * kDegToRad,
            Longitude * kDegToRad - CentralMeridian(Zone), x, y);
  Easting = x * kUTMScale + kUTMFalseEasting;
  Northing = y * kUTMScale + 0.0;  // + 0.0: latitude -0 gives northing 0, not -0
  if (Northing < 0) Northing += kUTMFalseNorthingSouth;
}

void UTMToLatLong(double Easting, double Northing, int32_t Zone, bool SouthernHemisphere,
                  TGeoEllipsoid Ellipsoid, double& Latitude, double& Longitude) {
  const double x = (Easting - kUTMFalseEasting) / kUTMScale;
  const double y = (SouthernHemisphere ? Northing - kUTMFalseNorthingSouth : Northing) / kUTMScale;
  double phi, dlambda;
  TMInverse(MakeShape(Ellipsoid), x, y, phi, dlambda);
  Latitude = phi * kRadToDeg;
  Longitude = (CentralMeridian(Zone) + dlambda) * kRadToDeg;
}

}  // namespace zyl
