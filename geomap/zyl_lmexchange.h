// Landmarks to and from the formats other programs write: GPX 1.1 (GPS
// receivers, route planners) and GeoJSON (RFC 7946, GIS tools).
//
// GUI-free, but not part of zylgeo::core: the library zylgeo::exchange
// (part of zylgeo::zylgeo) reads GPX with pugixml and GeoJSON with
// nlohmann/json. The landmark XML dialect keeps its own reader
// (TLandMarkList::LoadLandMarks).
//
// Import appends to the list; clear it first (RemoveAllLandMarks) to
// replace. Each imported landmark starts as a copy of the list's
// LandMarkDefault, so symbol and caption styles come from there unless the
// file carries this library's own fields (below); then its position,
// altitude, time, caption text and identifier are set from the file. Each
// addition goes through AddLandMark, so the list's OnLandMarkAction may
// refuse it (counted in Refused). The file is parsed completely before the
// first addition: a file that is not well-formed raises EZYLGeoMapError and
// adds nothing. Items that are not landmarks (a GeoJSON line, a waypoint
// without a valid position) are skipped and each is named in Skipped.
//
// Export writes every landmark with all of its fields: the standard
// elements or members other programs read (position, elevation, time,
// name), and the rest (class, tag, identifier, symbol and caption styles)
// in this library's own extension, so that exporting and importing again
// gives the same landmarks, with the time kept to the millisecond.
//
// GPX: <wpt> gives a landmark (and, by option, <rtept> and <trkpt>);
// lat/lon attributes in degrees, <ele> metres -> Altitude, <time> (ISO 8601,
// UTC or with an offset) -> Time, <name> -> caption text, <cmt> ->
// identifier (cut to 15 characters). Export writes <wpt> elements; the
// extension is <extensions><zylgeo:landmark .../></extensions> in the
// namespace "https://zylgeo.org/xmlschemas/landmark/1".
//
// GeoJSON: Point features give one landmark, MultiPoint features one per
// position, a bare Point or MultiPoint geometry likewise; positions are
// [longitude, latitude(, altitude)]. The caption comes from the property
// named in the options (default: the first of "name", "NAME", "name_en",
// "title" that is a string), the identifier from "identifier" (else the
// feature's "id"), the time from "time" (ISO 8601). Export writes one Point
// feature per landmark with the properties "name", "identifier", "time" and
// the object "zylgeo" with the remaining fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geomap/zyl_landmarks.h"
#include "platform/rtl/zyl_export.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// What an import takes from the file.
struct TLandMarkImportOptions {
  bool Waypoints = true;     ///< GPX <wpt>
  bool RoutePoints = false;  ///< GPX <rtept> of every route
  bool TrackPoints = false;  ///< GPX <trkpt> of every track segment
  /// Class of imported route and track points (0..255), so that a track can
  /// be shown or hidden apart from the waypoints; -1: the class of
  /// LandMarkDefault.
  int32_t TrackClass = -1;
  /// GeoJSON property that holds the caption; empty: the first of "name",
  /// "NAME", "name_en", "title" that a feature has as a string.
  String NameProperty;
};

/// What an import did.
struct TLandMarkImportResult {
  int32_t Added = 0;    ///< landmarks added to the list
  int32_t Refused = 0;  ///< additions refused by OnLandMarkAction
  /// One line per item of the file that gave no landmark, for example
  /// "feature 3: geometry LineString is not a point".
  std::vector<String> Skipped;
};

/// The file formats of landmarks, as chosen by a file name's extension.
enum TLandMarkFileFormat : uint8_t { lffUnknown, lffLandMarkXML, lffGPX, lffGeoJSON };

/// Format by extension, letter case ignored: ".xml" landmark XML, ".gpx"
/// GPX, ".geojson" and ".json" GeoJSON; otherwise lffUnknown.
ZYL_API TLandMarkFileFormat LandMarkFileFormat(const String& FileName);

/// Adds the landmarks of GPX file FileName to List.
/// @throws EZYLGeoMapError when the file cannot be read or is not GPX;
///   nothing is added then.
ZYL_API TLandMarkImportResult ImportGpx(TLandMarkList& List, const String& FileName,
                                        const TLandMarkImportOptions& Options = {});
/// As ImportGpx from GPX text in memory (UTF-8).
ZYL_API TLandMarkImportResult ImportGpxText(TLandMarkList& List, std::string_view Text,
                                            const TLandMarkImportOptions& Options = {});
/// The whole list as a GPX 1.1 document (UTF-8).
/// @throws EZYLGeoMapError for a position or time that is not finite.
ZYL_API std::string ExportGpxText(const TLandMarkList& List);
/// Writes ExportGpxText to FileName (created or overwritten); nothing is
/// written when the text cannot be made.
ZYL_API void ExportGpx(const TLandMarkList& List, const String& FileName);

/// Adds the landmarks of GeoJSON file FileName to List.
/// @throws EZYLGeoMapError when the file cannot be read or is not GeoJSON;
///   nothing is added then.
ZYL_API TLandMarkImportResult ImportGeoJson(TLandMarkList& List, const String& FileName,
                                            const TLandMarkImportOptions& Options = {});
/// As ImportGeoJson from GeoJSON text in memory (UTF-8).
ZYL_API TLandMarkImportResult ImportGeoJsonText(TLandMarkList& List, std::string_view Text,
                                                const TLandMarkImportOptions& Options = {});
/// The whole list as a GeoJSON FeatureCollection (UTF-8).
/// @throws EZYLGeoMapError for a position or time that is not finite.
ZYL_API std::string ExportGeoJsonText(const TLandMarkList& List);
/// Writes ExportGeoJsonText to FileName (created or overwritten); nothing
/// is written when the text cannot be made.
ZYL_API void ExportGeoJson(const TLandMarkList& List, const String& FileName);

}  // namespace zyl
