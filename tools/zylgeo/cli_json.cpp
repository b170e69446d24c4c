// Shared pieces of the tool's JSON readers.
#include "tools/zylgeo/cli_json.h"

#include <cmath>

namespace zyl::cli {

namespace {

constexpr int kMaxDepth = 512;

// Whether arrays and objects nest deeper than kMaxDepth anywhere in Text
// (brackets inside strings do not count). A scan before the parse: a parser
// callback that counts levels makes the parse several times slower.
bool NestsTooDeep(const std::string& Text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

bool ParseJson(const std::string& Text, Json& Out, std::string& Error) {
  // Refused before the parse: copying and destroying such a tree would
  // recurse too deep. Up to a first syntax error the scan and the parser
  // agree, so no partial tree the parser drops is deeper either.
  if (NestsTooDeep(Text)) {
    Error = "invalid JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  try {
    Out = Json::parse(Text);
    return true;
  } catch (const Json::parse_error& e) {
    // what(): "[json.exception.parse_error.101] parse error at line 1, column 2: DETAIL"
    std::string detail = e.what();
    if (const size_t at = detail.find(": "); at != std::string::npos) detail.erase(0, at + 2);
    Error = "invalid JSON at byte " + std::to_string(e.byte) + ": " + detail;
  } catch (const Json::exception& e) {
    // A number beyond the double range.
    std::string detail = e.what();
    if (const size_t at = detail.find("] "); at != std::string::npos) detail.erase(0, at + 2);
    Error = "invalid JSON: " + detail;
  }
  return false;
}

const Json* Member(const Json* Object, const char* Key) {
  if (Object == nullptr || !Object->is_object()) return nullptr;
  const auto it = Object->find(Key);
  return it != Object->end() ? &*it : nullptr;
}

std::string StringOr(const Json* Value, std::string Default) {
  return Value && Value->is_string() ? Value->get<std::string>() : std::move(Default);
}

bool OnGlobe(double Longitude, double Latitude) {
  // Written so that NaN fails too.
  return std::fabs(Longitude) <= 180 && std::fabs(Latitude) <= 90;
}

int32_t AddGeometryEntry(TGeoDB& Db, TgdbItem Kind, const TgdbName& Name, const TgdbPolygon& Poly,
                         bool Closed, const EntryFields& F) {
  switch (Kind) {
    case gitTown:
      return Db.AddTown(Name, F.date, F.state, Poly.at(0), F.altitude, F.classNumber, F.tag);
    case gitBorder:
      return Db.AddBorder(Name, Poly, Closed, F.date, F.state, 0, 0, 0, 0, F.altitude,
                          F.classNumber, F.tag);
    case gitCity:
      return Db.AddCity(Name, Poly, Closed, F.date, F.state, 0, 0, 0, 0, F.altitude, F.classNumber,
                        F.tag);
    case gitLake:
      return Db.AddLake(Name, Poly, F.date, F.state, 0, 0, 0, 0, F.altitude, F.classNumber, F.tag);
    case gitRiver:
      return Db.AddRiver(Name, Poly, F.date, F.state, 0, 0, 0, 0, F.altitude, F.classNumber, F.tag);
    case gitRoad:
      return Db.AddRoad(Name, Poly, F.date, F.state, 0, 0, 0, 0, F.altitude, F.classNumber, F.tag);
    default:
      return Db.AddRoute(Name, Poly, F.date, F.state, 0, 0, 0, 0, F.altitude, F.classNumber, F.tag);
  }
}

}  // namespace zyl::cli

namespace zyl::cli {

void BeginBulkLoad(TGeoDB& Db, const String& Name) {
  Db.SetSyncWrites(false);
  Db.SetDBName(Name);
  Db.SetLazyWrite(true);
}

void EndBulkLoad(TGeoDB& Db) {
  Db.SetLazyWrite(false);
  Db.SetSyncWrites(true);
}

}  // namespace zyl::cli
