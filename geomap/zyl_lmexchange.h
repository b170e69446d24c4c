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
// altitude, time, caption text and identifier are set from the file (what
// the file lacks becomes 0 or empty, never the template's value). Each
// addition goes through AddLandMark, so the list's OnLandMarkAction may
// refuse it (counted in Refused). The file is parsed completely before the
// first addition: a file that is not well-formed raises EZYLGeoMapError
// (`Component "<list name>": GPX file "<name>": <what>`, "GPX text" for
// text in memory; likewise GeoJSON) and adds nothing. Items that are not
// landmarks (a GeoJSON line, a waypoint without a valid position, a time
// that is not ISO 8601, one of this library's fields with a wrong type or
// value) are skipped and each is named in Skipped: "wpt 3", "rte 1 rtept
// 2", "trk 1 trkseg 2 trkpt 5", "feature 3", "feature 3 position 2",
// "feature 3 geometry 1", "geometry" (a bare one), counted from 1 among the
// elements or members of their kind, followed by the reason.
//
// Export writes every landmark with all of its fields: the standard
// elements or members other programs read (position, elevation, time,
// name, identifier), and the rest (class, tag, symbol and caption styles)
// in this library's own extension, so that exporting and importing again
// gives the same landmarks: positions bit for bit, texts byte for byte,
// the time to the millisecond. Times are UTC, written as
// "YYYY-MM-DDThh:mm:ss.sssZ"; a time of 0 means none and is not written,
// nor is an altitude of 0 (on import an empty `<ele>`, `<time>` or "time"
// likewise counts as none). Font style bits beyond the four styles are not
// kept; a symbol kind outside TLandMarkElement is written as its number and
// read back as lmCross (as in the landmark XML file). Export refuses, before
// any file is created or truncated, a list holding a position, altitude or
// time that is not finite, a time outside the years 1 to 9999, a font name
// with an unpaired surrogate, and (GPX only) a text with a control
// character other than tab, line feed and carriage return, which XML cannot
// carry: EZYLGeoMapError `Component "<list name>": cannot write GPX:
// landmark N: <reason>`. A file that cannot be written raises
// EZYLGeoMapError `... GPX file "<name>": cannot be written: <system text>`.
//
// Both formats hold this library's fields with the same names and values:
// class 0..255, tag, and of the symbol kind (the LMTypeNames text, letter
// case ignored; other text reads as lmCross), size, fgcolor, bgcolor,
// transparent, direction, length; of the caption size, font, styles (words
// "bold", "italic", "underline", "strikeout" separated by blanks), fgcolor,
// bgcolor, transparent, dx, dy, direction, halign ("left", "right",
// "center") and valign ("top", "center", "bottom"; ordinals beyond the names
// as numbers). Colours (0x00BBGGRR) are "#rrggbb", with a set high byte
// (system colours) "#hhrrggbb".
//
// GPX: `<wpt>` gives a landmark (and, by option, `<rtept>` and `<trkpt>`);
// lat/lon attributes in degrees (-90..90, -180..180), `<ele>` metres ->
// Altitude, `<time>` (ISO 8601: a date, or date and time with "Z", an offset
// "+hh:mm", "+hhmm", "+hh" or none, taken as UTC) -> Time, `<name>` -> caption
// text, `<cmt>` -> identifier (cut to 15 characters). Elements are matched by
// local name, with or without the GPX 1.0 or 1.1 namespace. Export writes
// GPX 1.1 `<wpt>` elements; the extension is `<extensions><zylgeo:landmark`
// `.../></extensions>` in the namespace
// "https://zylgeo.org/xmlschemas/landmark/1", found by that URI whatever its
// prefix, in `<extensions>` or (GPX 1.0) in the point itself; its attributes
// are class, tag, kind, size, fgcolor, bgcolor, transparent, direction,
// length and, for the caption, capsize, capfont, capstyles, capfgcolor,
// capbgcolor, captransparent, capdx, capdy, capdirection, caphalign,
// capvalign.
//
// GeoJSON: Point features give one landmark, MultiPoint features one per
// position, GeometryCollections their points, a bare Point, MultiPoint or
// GeometryCollection likewise; positions are [longitude, latitude(,
// altitude)]; collections nested deeper than 32 are skipped. A document that
// is none of these raises EZYLGeoMapError. The caption comes from the
// property named in the options (default: the first of "name", "NAME",
// "name_en", "title" that is a string), the identifier from "identifier"
// (else the feature's "id"; a string or a number in its JSON form), the time
// from "time" (ISO 8601 as for GPX). Export writes one Point feature per
// landmark with the properties "name", "identifier", "time" (each only when
// not empty) and the object "zylgeo" with the members "class", "tag" and the
// objects "symbol" and "caption" holding the other fields (integers and
// Booleans as JSON numbers and Booleans, the rest as strings).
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
  bool Waypoints = true;     ///< GPX `<wpt>`
  bool RoutePoints = false;  ///< GPX `<rtept>` of every route
  bool TrackPoints = false;  ///< GPX `<trkpt>` of every track segment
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
/// @throws EZYLGeoMapError when the file cannot be read or is not GPX, or
///   for a TrackClass outside -1..255; nothing is added then.
ZYL_API TLandMarkImportResult ImportGpx(TLandMarkList& List, const String& FileName,
                                        const TLandMarkImportOptions& Options = {});
/// As ImportGpx from GPX text in memory (UTF-8).
ZYL_API TLandMarkImportResult ImportGpxText(TLandMarkList& List, std::string_view Text,
                                            const TLandMarkImportOptions& Options = {});
/// The whole list as a GPX 1.1 document (UTF-8).
/// @throws EZYLGeoMapError for a landmark export refuses (see above).
ZYL_API std::string ExportGpxText(const TLandMarkList& List);
/// Writes ExportGpxText to FileName (created or overwritten); nothing is
/// written when the text cannot be made.
/// @throws EZYLGeoMapError as ExportGpxText, or when the file cannot be written.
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
/// @throws EZYLGeoMapError for a landmark export refuses (see above).
ZYL_API std::string ExportGeoJsonText(const TLandMarkList& List);
/// Writes ExportGeoJsonText to FileName (created or overwritten); nothing
/// is written when the text cannot be made.
/// @throws EZYLGeoMapError as ExportGeoJsonText, or when the file cannot be
///   written.
ZYL_API void ExportGeoJson(const TLandMarkList& List, const String& FileName);

}  // namespace zyl
