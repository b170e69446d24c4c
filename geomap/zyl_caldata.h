// Free functions on calibration data, without a map view: reading a
// calibration set from a file into a plain record, writing one, and the
// position test against a map's corners. GUI-free: the command-line tool,
// the fuzzers and the 32-bit core build include this header (with the
// engine's zyl_calibration.h), never the map view's chief header.
#pragma once

#include "geomap/zyl_calibration.h"
#include "geomap/zyl_geomaptypes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_textfile.h"

namespace zyl {

/// Reads the calibration set DataID (ASCII case and blanks at either end
/// ignored; empty: the first set) of the calibration file FName into
/// CalData, without a map view.
///
/// Only what the set provides changes: the lines (NumCalLines starts at 0;
/// lines of fewer than three points are kept), the points, corners,
/// resolution, UTM zone and hemisphere, ellipsoid (an unknown identifier
/// keeps the old one), MapFName (letter case as written) and Caption (both
/// trimmed of blanks at either end). Model (out):
/// cmBiquadraticPn unless the header line names a model; an unknown name
/// gives cmUndefined.
/// @return true when the set was found; false when the file cannot be
///   opened or holds no such set (CalData and Model then unchanged).
/// @throw EZYLGeoMapError "ParseCalibData: invalid type of graticule line:
///   type="..."" and "ParseCalibData: specified number of calibration points
///   and actual number does not match" (also for counts beyond the record's
///   capacities); CalData holds what was read so far.
ZYL_API bool ParseCalibData(const String& FName, const String& DataID, TCalibData& CalData,
                            TCalibModel& Model);
/// As above, reading InStream from its position; false for a null stream.
ZYL_API bool ParseCalibData(TStream* InStream, const String& DataID, TCalibData& CalData,
                            TCalibModel& Model);

/// Writes one calibration set for CalData under Model to File (open for
/// writing), with the XML declaration first when WriteHeader is true.
/// Identifier, map name and caption are written as they are; the readers
/// give them back, blanks at either end trimmed.
/// @throw EZYLGeoMapError "WriteRawCalDataToOpenXMLFile: cannot write the
///   calibration: the caption holds a double quote" (likewise "identifier",
///   "map name"; also for a line break, another control character but the
///   tab, an unpaired surrogate) before anything is written.
ZYL_API void WriteRawCalDataToOpenXMLFile(TTextFile& File, bool WriteHeader, const String& DataID,
                                          const TCalibData& CalData, TCalibModel Model);

/// Whether the position (degrees; x = longitude, y = latitude, no
/// wrap-around) lies strictly inside the convex quadrilateral of Corners,
/// in either orientation. Points on an edge or corner, and every point of a
/// degenerate quadrilateral, are outside.
ZYL_API bool PositionInMap(double Latit, double Longit, const TCornerArray& Corners);

}  // namespace zyl
