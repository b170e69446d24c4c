// Calibrations exchanged with GIS tools: the ground-control-point files of a
// georeferencer (".points"), world files (".jgw", ".pgw", ".bpw", ".wld", ...)
// and the WKT coordinate system of their ".prj" companions.
//
// Pixel positions are image coordinates with (0, 0) at the top-left corner
// of the image and (Width, Height) at its bottom-right corner, as the
// calibration's corners are computed; a calibration point stores whole
// pixels, so fractional source positions are rounded when read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geomap/zyl_calibration.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// One ground control point of a points file.
struct TGcpPoint {
  /// Map coordinates: longitude and latitude in degrees in a geographic
  /// system, easting and northing in metres in a projected one.
  double MapX = 0;
  double MapY = 0;
  /// Image position in pixels; the Y axis points up, so a row r is -r.
  double SourceX = 0;
  double SourceY = 0;
  /// Disabled points are kept in the file but take no part in a fit.
  bool Enabled = true;
  friend bool operator==(const TGcpPoint&, const TGcpPoint&) = default;
};

/// The contents of a points file.
struct TGcpFile {
  /// WKT of the map coordinates' system from the "#CRS: " first line; empty
  /// when the file has none.
  std::string CrsWkt;
  std::vector<TGcpPoint> Points;
};

/// Parses the text of a points file: an optional first line "#CRS: WKT", a
/// header line starting "mapX", then one point per line "mapX,mapY,sourceX,
/// sourceY,enable" with any further columns (the residuals a tool writes)
/// ignored. Blank lines and further lines starting with '#' are skipped;
/// a byte-order mark and CR LF line ends are accepted.
/// @throw EZYLGeoMapError naming the line for anything else ("points file
///   line 4: expected mapX,mapY,sourceX,sourceY,enable"), for a value that is
///   not a finite number and for an enable other than 0 or 1.
ZYL_API TGcpFile ParseGcpPoints(std::string_view Text);
/// The text of a points file: the "#CRS: " line when CrsWkt is set, the
/// header line and one line per point with residual columns of 0; numbers
/// in their shortest round-trip form, so parsing gives the same values.
ZYL_API std::string FormatGcpPoints(const TGcpFile& File);

/// The calibration points of a point-based calibration as control points,
/// with CrsWkt the calibration's system (CalibrationWkt). Under cmUTM the
/// map coordinates are the points' easting and northing.
/// @throw EZYLGeoMapError under cmParabolicIp and cmUndefined, whose points
///   are not position-based.
ZYL_API TGcpFile GcpPointsOfCalibration(const TGeoCalibration& Cal);
/// Replaces the calibration points of Cal by the enabled points of File
/// (source positions rounded to whole pixels) and refits. Cal's model must
/// be point-based and match File's system: a projected system (a "PROJCS"
/// or "PROJCRS" WKT) needs cmUTM, and a UTM zone named in it ("UTM zone
/// 33N") must be the record's zone and hemisphere; a geographic or absent
/// system needs one of the geographic point models.
/// @return the number of points stored (at most 200; later points are left
///   out and counted in Skipped).
/// @throw EZYLGeoMapError when the model or system does not fit; Cal is
///   then unchanged.
ZYL_API int32_t SetCalibrationFromGcpPoints(TGeoCalibration& Cal, const TGcpFile& File,
                                            int32_t& Skipped);

/// The six numbers of a world file: X = A·column + B·row + C and
/// Y = D·column + E·row + F, evaluated at pixel centres, (C, F) being the
/// centre of the top-left pixel. X is longitude or easting, Y latitude or
/// northing.
struct TWorldFile {
  double A = 0, D = 0, B = 0, E = 0, C = 0, F = 0;
  friend bool operator==(const TWorldFile&, const TWorldFile&) = default;
};

/// Parses a world file: six finite numbers, one per line, in the order A,
/// D, B, E, C, F (blank lines and surrounding blanks allowed).
/// @throw EZYLGeoMapError for fewer or more numbers or one that is not a
///   finite number ("world file line 3: not a number").
ZYL_API TWorldFile ParseWorldFile(std::string_view Text);
/// The six lines of a world file, each number with 12 significant digits:
/// the error this adds stays below a millionth of a pixel across an image of
/// a million pixels, and the least-squares noise in the last digits of a fit
/// is not written.
ZYL_API std::string FormatWorldFile(const TWorldFile& World);

/// The world file of Cal when its pixel-to-map relation is affine: cmEquiRect
/// (longitude, latitude), cmUTM (easting, northing), and cmBiquadraticPn when
/// its quadratic terms move no point of a Width by Height image by more than
/// a thousandth of a pixel. Rotation terms below 1e-12 of the pixel size
/// (fitting noise) are written as 0.
/// @return false for every other calibration (World unchanged).
ZYL_API bool WorldFileOfCalibration(const TGeoCalibration& Cal, int32_t Width, int32_t Height,
                                    TWorldFile& World);
/// Makes Cal the calibration a world file describes for a Width by Height
/// image: cmUTM in the zone and hemisphere named by PrjWkt when that is a UTM
/// system, else cmEquiRect; four calibration points at the image corners
/// (replacing any), the ellipsoid kept.
/// @throw EZYLGeoMapError for an image of less than 1 by 1 pixel, a
///   projected system that is not UTM, or a world file whose pixel axes are
///   parallel (no inverse).
ZYL_API void SetCalibrationFromWorldFile(TGeoCalibration& Cal, const TWorldFile& World,
                                         std::string_view PrjWkt, int32_t Width, int32_t Height);

/// WKT (version 1, as ".prj" files hold it) of Cal's coordinate system:
/// under cmUTM the UTM zone and hemisphere of the record on its ellipsoid,
/// otherwise geographic longitude and latitude on the record's ellipsoid.
/// WGS 84 is written with its registered datum name so that GIS tools
/// recognise it.
ZYL_API std::string CalibrationWkt(const TGeoCalibration& Cal);

/// The world file name GIS tools look for beside an image: the extension's
/// first and last letters and "w" (".jpg" -> ".jgw", ".png" -> ".pgw",
/// ".bmp" -> ".bpw", ".tif" -> ".tfw"), ".wld" for other extensions and
/// none; letter case follows the image's extension.
ZYL_API String WorldFileName(const String& ImageFile);

}  // namespace zyl
