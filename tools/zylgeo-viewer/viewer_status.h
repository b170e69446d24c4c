// Texts of the viewer's status bar.
#pragma once

#include <QString>
#include <cstdint>

#include "geoatlas/zyl_geoatlas.h"

namespace zylviewer {

/// The position under control pixel (X, Y) of View: latitude and longitude
/// in degrees with 5 decimals and N/S, E/W, the UTM zone, hemisphere,
/// easting and northing in whole metres (on the calibration's ellipsoid),
/// and the map-image pixel, e.g.
/// "52.50000° N  13.40000° E   UTM 33N 391391 E 5817855 N   pixel 400, 500".
/// "outside the map" (with the pixel) when the pixel lies off the map image
/// or the calibration cannot convert it; "no map" without a map image.
QString PositionStatus(const zyl::TGeoMap& View, int32_t X, int32_t Y);

/// The shown map's caption (without one, the file name of the map selected
/// in the atlas's selector, else of the map image) and resolution in metres
/// per pixel, e.g. "Alps  120.5 m/pixel"; the resolution is left out when
/// the calibration has none. "no map" without a map image.
QString MapStatus(const zyl::TGeoAtlas& Atlas);

}  // namespace zylviewer
