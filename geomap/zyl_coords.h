// Geographic position and hemisphere, value types the map module shares
// with the geodesy and atlas modules. (The 32-bit position TSCoords of the
// database records lives with the database.)
#pragma once

#include <cstdint>

namespace zyl {

/// Latitude and longitude in degrees.
struct TCoords {
  double Latit = 0;   ///< degrees, positive north
  double Longit = 0;  ///< degrees, positive east
  friend bool operator==(const TCoords&, const TCoords&) = default;
};

/// Hemisphere of a UTM grid position.
enum THemisphere : uint8_t { hemiNorth, hemiSouth };

}  // namespace zyl
