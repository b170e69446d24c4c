// What the calibration window reads from the user: the point-based models it
// offers and the coordinates typed for a calibration point.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "geomap/zyl_geomaptypes.h"

namespace zylviewer {

/// A model a scan can be calibrated with from single points.
struct TModelChoice {
  zyl::TCalibModel Model;
  const char* Title;
  /// Points the model needs before its fit means anything: with fewer the
  /// engine leaves its parameters as they were (conic, Miller) or returns a
  /// least-squares solution of an underdetermined system (polynomials).
  int32_t MinPoints;
};

/// The choices in the order the window lists them: equirectangular,
/// biquadratic polynomial, conic conformal, Miller cylindrical, UTM grid.
std::span<const TModelChoice> ModelChoices();
/// The choice of Model; the first choice for a model not offered.
const TModelChoice& ModelChoice(zyl::TCalibModel Model);
/// Whether Model's points hold UTM metres (northing, easting) rather than
/// degrees (latitude, longitude).
inline bool UsesMetres(zyl::TCalibModel Model) { return Model == zyl::cmUTM; }

/// The four kinds of coordinate a calibration point takes.
enum class TCoordField { Latitude, Longitude, Northing, Easting };

/// Name of the field for messages ("Latitude", ..., "Easting").
QString FieldName(TCoordField Field);

/// Reads a coordinate as the user typed it; blanks at either end ignored,
/// a decimal comma taken as a decimal point.
/// - Latitude and longitude: decimal degrees, -90..90 and -180..180, with a
///   sign or with a hemisphere letter (N or S, E or W; either case) before
///   or after the number, and an optional degree sign: "47.5", "-8.25",
///   "47.5 N", "S 33.9", "8.25°W". A sign together with a letter, or a
///   letter of the other axis, is refused.
/// - Northing and easting: metres, blanks between digit groups allowed
///   ("5 817 855"); northing 0..10,000,000, easting 0..1,000,000.
/// @return empty when Value was set; otherwise the reason, to show the user
///   (Value unchanged). Typed degrees in a metre field and metres in a
///   degree field are named as such.
QString ParseCoordinate(const QString& Text, TCoordField Field, double& Value);

}  // namespace zylviewer
