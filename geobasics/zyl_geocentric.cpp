// Conversion between geographic and geocentric Cartesian coordinates. The
// datum transformation that builds on it lives in zyl_datums.cpp.
#include <cmath>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"
#include "geobasics/zyl_geocentric_detail.h"

namespace zyl {

void GeoToCartesian(double Latitude, double Longitude, double Height, TGeoEllipsoid Ellipsoid,
                    double& X, double& Y, double& Z) {
  const double phi = Latitude * detail::kDegToRad;
  const double lambda = Longitude * detail::kDegToRad;
  detail::ToCartesian(detail::SpheroidOf(Ellipsoid), std::sin(phi), std::cos(phi), std::sin(lambda),
                      std::cos(lambda), Height, X, Y, Z);
}

void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Latitude,
                    double& Longitude, double& Height) {
  const detail::Spheroid s = detail::SpheroidOf(Ellipsoid);
  const double p = std::sqrt(X * X + Y * Y);
  if (p == 0) {
    // atan2 would give 180 for X = -0.0; on the axis every longitude is right.
    detail::PolarAxis(s, Z, Latitude, Height);
    Longitude = 0;
    return;
  }
  double num = 0;
  double den = 0;
  detail::BowringStep(s, p, Z, num, den, Height);
  Latitude = std::atan2(num, den) * detail::kRadToDeg;
  Longitude = std::atan2(Y, X) * detail::kRadToDeg;
}

}  // namespace zyl
