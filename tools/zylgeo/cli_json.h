// What the tool's JSON readers (GeoJSON, TopoJSON) share: a depth-limited
// parse with messages naming the failing byte, member access that tolerates
// any JSON type, and the store of one geometry as a database entry.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "geodb/zyl_geodb.h"

namespace zyl::cli {

using Json = nlohmann::json;

/// The document, or false with a message naming the byte where it breaks.
/// Arrays and objects nested deeper than 512 levels are refused (copying and
/// destroying such a tree would recurse too deep).
bool ParseJson(const std::string& Text, Json& Out, std::string& Error);

/// Member Key of Object; null when Object is null, not an object or has no
/// such member.
const Json* Member(const Json* Object, const char* Key);

/// Value as a string, or Default when it is null or not a string.
std::string StringOr(const Json* Value, std::string Default);

/// Whether a longitude/latitude pair lies on the globe (and is finite).
bool OnGlobe(double Longitude, double Latitude);

/// The fields of an entry besides its kind, name and points.
struct EntryFields {
  double date = 0;
  int32_t state = 0;
  float altitude = 0;
  uint8_t classNumber = 0;
  int32_t tag = 0;
};

/// Adds Poly as an entry of Kind (a town takes Poly's single point; the
/// box is computed from the points). Kind must be neither gitBLOB nor
/// gitUndefined. Returns the entry number (-1 when no database is open).
int32_t AddGeometryEntry(TGeoDB& Db, TgdbItem Kind, const TgdbName& Name, const TgdbPolygon& Poly,
                         bool Closed, const EntryFields& Fields);

}  // namespace zyl::cli

namespace zyl::cli {

/// Opens the database Name for a bulk load: one session, nothing synced per
/// entry, indexes kept in memory.
void BeginBulkLoad(TGeoDB& Db, const String& Name);
/// Writes the indexes and makes the load durable.
/// @throw EInOutError when an index file cannot be written or a sync fails.
void EndBulkLoad(TGeoDB& Db);

}  // namespace zyl::cli
