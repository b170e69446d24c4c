// Opening what the user names (command line, File menu, drops): calibration
// files become maps of the atlas, landmark files (landmark XML, GPX,
// GeoJSON) add to the landmarks of the atlas's view, folders contribute
// the calibration and landmark XML files they hold.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "geoatlas/zyl_geoatlas.h"

namespace zylviewer {

/// What one OpenPaths call did.
struct TOpenReport {
  int32_t MapsRegistered = 0;  ///< calibration files registered or refreshed
  int32_t LandMarksAdded = 0;  ///< landmarks added to the view
  int32_t ItemsSkipped = 0;    ///< items of GPX/GeoJSON files that gave no landmark
  /// One line per path that could not be opened ("<path>: <reason>").
  QStringList Errors;
};

/// Opens every path in order and keeps going after a failure:
/// - a folder: its *.xml files in name order; each is registered as a map or
///   else read as a landmark set; other XML files are passed over silently;
/// - a .xml file: registered as a map, else read as a landmark set, else an
///   error;
/// - a .gpx, .geojson or .json file: its waypoints and track points (GPX) or
///   points (GeoJSON) are added to the view's landmarks;
/// - anything else, or a path that does not exist: an error.
/// Landmarks are appended, never replace those already shown: the view's
/// list stays the same across map switches. The selector keeps showing the
/// map that was selected before; when no map was selected and maps were
/// registered, the least detailed of them (the largest metres per pixel;
/// the first of equals) is selected and fitted to the view.
/// Never throws for file content; errors land in the report.
TOpenReport OpenPaths(zyl::TGeoAtlas& Atlas, const QStringList& Paths);

/// The report's errors as one text for a message box or stderr; empty when
/// there were none.
QString ErrorText(const TOpenReport& Report);

}  // namespace zylviewer
