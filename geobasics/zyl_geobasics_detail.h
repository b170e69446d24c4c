// Internals of the geodesy module that its tests look into; names and
// signatures may change without notice.
#pragma once

#include <cstdint>
#include <limits>
#include <numbers>

#include "geobasics/zyl_geobasics.h"

namespace zyl::detail {

inline constexpr double kDegToRad = std::numbers::pi / 180;
inline constexpr double kRadToDeg = 180 / std::numbers::pi;

inline constexpr TGeoEllipsoidAxes kNoEllipsoid{std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::quiet_NaN()};

/// The axes of a catalogued ellipsoid. An ordinal outside the catalogue (a
/// damaged byte read from a file) gives NaN axes, so that every result derived
/// from them is NaN instead of a read beyond the table.
inline const TGeoEllipsoidAxes& EllipsoidAxes(TGeoEllipsoid Ellipsoid) {
  return Ellipsoid < GeoEllipsoidCount ? GeoEllipsoidData[Ellipsoid] : kNoEllipsoid;
}

/// Footpoint latitude of a Transverse Mercator northing: the latitude whose
/// meridian arc is y (radians; y in metres, unscaled, no false northing).
double FootpointLatitude(double y, TGeoEllipsoid Ellipsoid);

/// UPSToLatLong that also reports how many Newton steps it took (1..6).
void UPSToLatLongSteps(double Easting, double Northing, bool SouthernHemisphere,
                       TGeoEllipsoid Ellipsoid, double& Latitude, double& Longitude,
                       int32_t& Steps);

}  // namespace zyl::detail
