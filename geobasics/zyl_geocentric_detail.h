// The arithmetic of the geocentric conversions, shared by zyl_geocentric.cpp
// and the datum transformation (zyl_datums.cpp), which inlines it.
#pragma once

#include <cmath>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"

namespace zyl::detail {

/// What the conversions need of an ellipsoid.
struct Spheroid {
  double A;          ///< semi-major axis
  double B;          ///< semi-minor axis
  double E2;         ///< squared first eccentricity
  double OneMinusF;  ///< 1 - f = b/a (1 for a sphere, whose reciprocal flattening 0 means f = 0)
};

inline Spheroid SpheroidOf(TGeoEllipsoid Ellipsoid) {
  const TGeoEllipsoidAxes& axes = EllipsoidAxes(Ellipsoid);
  return {axes.SemiMajor, axes.SemiMinor, GeoEllEccSquared(Ellipsoid),
          axes.SemiMinor / axes.SemiMajor};
}

/// Geographic to geocentric from the sines and cosines of latitude and
/// longitude.
inline void ToCartesian(const Spheroid& S, double SinPhi, double CosPhi, double SinLambda,
                        double CosLambda, double Height, double& X, double& Y, double& Z) {
  const double n = S.A / std::sqrt(1 - S.E2 * SinPhi * SinPhi);
  X = (n + Height) * CosPhi * CosLambda;
  Y = (n + Height) * CosPhi * SinLambda;
  Z = (n * (1 - S.E2) + Height) * SinPhi;
}

/// Bowring's one step off the polar axis (p = sqrt(X^2 + Y^2) > 0): the
/// latitude as the direction (Num, Den), tan(phi) = Num/Den with Den >= 0, and
/// the height.
inline void BowringStep(const Spheroid& S, double p, double Z, double& Num, double& Den,
                        double& Height) {
  const double r = std::sqrt(p * p + Z * Z);
  // tan u = (Z/p) ((1 - f) + e^2 a / r). sin u and cos u come without
  // trigonometric calls, which also keeps cos u exact for tiny p (cos of an
  // angle rounded to pi/2 would be 6e-17 and could flip the pole).
  const double tu_num = Z * (S.OneMinusF + S.E2 * S.A / r);
  const double tu_len = std::sqrt(tu_num * tu_num + p * p);
  const double sin_u = tu_num / tu_len;
  const double cos_u = p / tu_len;
  Num = Z * S.OneMinusF + S.E2 * S.A * sin_u * sin_u * sin_u;
  Den = S.OneMinusF * (p - S.E2 * S.A * cos_u * cos_u * cos_u);
  // Deep inside, within e^2 a (43 km on WGS 84) of the axis, Den turns
  // negative: the latitude is the arctangent of the ratio, -90..90, whose
  // normal crosses the axis before reaching the point (atan2 of the pair
  // would give latitudes beyond +-90 and a height for the opposite normal).
  if (Den < 0) {
    Num = 0.0 - Num;  // not -Num: the equatorial plane keeps latitude +0
    Den = -Den;
  }
  const double len = std::sqrt(Num * Num + Den * Den);
  const double sin_phi = Num / len;
  const double cos_phi = Den / len;
  Height = p * cos_phi + Z * sin_phi - S.A * std::sqrt(1 - S.E2 * sin_phi * sin_phi);
}

/// Latitude and height on the polar axis (p = 0): the pole of Z's sign (the
/// north pole for the centre), height |Z| - b.
inline void PolarAxis(const Spheroid& S, double Z, double& Latitude, double& Height) {
  Latitude = Z < 0 ? -90 : 90;
  Height = std::fabs(Z) - S.B;
}

}  // namespace zyl::detail
