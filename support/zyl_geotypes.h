// Geographic value types shared by the geodesy, database and map modules.
#pragma once

#include <cstdint>

namespace zyl {

/// Latitude and longitude in degrees.
struct TCoords {
  double Latit = 0;   ///< degrees, positive north
  double Longit = 0;  ///< degrees, positive east
  friend bool operator==(const TCoords&, const TCoords&) = default;
};

/// Latitude and longitude in degrees as 32-bit floats: database records,
/// polygons and index keys, where the layout is part of the file format.
struct TSCoords {
  float Latit = 0;
  float Longit = 0;
  friend bool operator==(const TSCoords&, const TSCoords&) = default;
};
static_assert(sizeof(TSCoords) == 8);

/// Hemisphere of a UTM grid position.
enum THemisphere : uint8_t { hemiNorth, hemiSouth };

}  // namespace zyl
