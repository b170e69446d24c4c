// zylgeo db export-geojson / import-geojson: entries and their polygons as
// GeoJSON features (RFC 7946), so that the data moves to and from GIS tools.
// Positions are [longitude, latitude]. The entry's kind and fields travel in
// the feature's properties; BLOB contents are not exported (only their size),
// and BLOB features are skipped on import.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "tools/zylgeo/cli_json.h"
#include "tools/zylgeo/cmd_db.h"

namespace zyl::cli::db {

namespace {

// Members keep the order they are written in, as GIS tools show them.
using OrderedJson = nlohmann::ordered_json;

// ---- Export -------------------------------------------------------------------

// A float as the double of its shortest text, so that the output shows
// "48.2" rather than the float's binary expansion and still reads back as
// the same float.
double FloatValue(float V) {
  const std::string text = FloatText(V);
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

OrderedJson Position(const TSCoords& P) {
  return OrderedJson::array({FloatValue(P.Longit), FloatValue(P.Latit)});
}

OrderedJson PointGeometry(const TSCoords& P) {
  return {{"type", "Point"}, {"coordinates", Position(P)}};
}

OrderedJson Geometry(TGeoDB& Db, int32_t Entry) {
  const TgdbData d = Db.Data(Entry);
  if (d.ItemKind == gitTown) return PointGeometry(ExtractLocation(d));
  TgdbPolygon poly;
  if (!IsPolygonKind(d.ItemKind) || !Db.RetrievePolygon(Entry, poly) || poly.empty())
    return nullptr;
  if (poly.size() == 1) return PointGeometry(poly[0]);
  OrderedJson line = OrderedJson::array();
  for (const TSCoords& p : poly) line.push_back(Position(p));
  if (!d.Closed || poly.size() < 3) return {{"type", "LineString"}, {"coordinates", line}};
  line.push_back(Position(poly[0]));  // GeoJSON rings repeat their first position
  return {{"type", "Polygon"}, {"coordinates", OrderedJson::array({line})}};
}

OrderedJson Feature(TGeoDB& Db, int32_t Entry) {
  const TgdbData d = Db.Data(Entry);
  OrderedJson f = {{"type", "Feature"}, {"id", d.ItemId}};
  if (std::isfinite(d.LatLow) && std::isfinite(d.LatHigh) && std::isfinite(d.LongLow) &&
      std::isfinite(d.LongHigh) && d.LatLow <= d.LatHigh && d.LongLow <= d.LongHigh) {
    f["bbox"] = {FloatValue(d.LongLow), FloatValue(d.LatLow), FloatValue(d.LongHigh),
                 FloatValue(d.LatHigh)};
  }
  f["geometry"] = Geometry(Db, Entry);
  // Non-finite numbers are written as null.
  OrderedJson props = {{"name", StringToUtf8(d.Name.ToString())},
                       {"kind", KindName(d.ItemKind)},
                       {"class", int(d.ClassFlag)},
                       {"tag", d.Tag},
                       {"state", d.StateFlag},
                       {"date", d.Date},
                       {"altitude", FloatValue(d.Altitude)}};
  if (d.ItemKind == gitBLOB) props["size"] = d.Size;
  f["properties"] = std::move(props);
  return f;
}

}  // namespace

int RunExportGeojson(const ParsedArgs& parsed, Io& io) {
  TGeoDB db(nullptr);
  const String name = Utf8ToString(parsed.positional[0]);
  if (!FileExists(StripExtension(name) + u".zylgds")) {
    return Fail("export-geojson", "no database " + Quote(parsed.positional[0]), io, kExitUsage);
  }
  db.SetDBName(name);
  std::ofstream file;
  if (parsed.positional.size() > 1) {
    file.open(ToPath(Utf8ToString(parsed.positional[1])), std::ios::binary | std::ios::trunc);
    if (!file)
      return Fail("export-geojson", "cannot create " + Quote(parsed.positional[1]), io,
                  kExitFailure);
  }
  std::ostream& out = parsed.positional.size() > 1 ? file : io.out;
  // One feature per line, written as it is made: a large database is never
  // held as one document.
  out << "{\"type\":\"FeatureCollection\",\"features\":[";
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    out << (e > 1 ? ",\n" : "\n")
        << Feature(db, e).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  }
  out << "\n]}\n";
  if (!out.flush()) return Fail("export-geojson", "cannot write the output", io, kExitFailure);
  return kExitOk;
}

namespace {

// ---- Import -------------------------------------------------------------------

// A position is [longitude, latitude]; one off the globe would turn into an
// infinite or meaningless box.
bool ReadPosition(const Json& J, TSCoords& P) {
  if (!J.is_array() || J.size() < 2 || !J[0].is_number() || !J[1].is_number()) return false;
  const double lon = J[0].get<double>(), lat = J[1].get<double>();
  if (!OnGlobe(lon, lat)) return false;
  P = {float(lat), float(lon)};
  return true;
}

bool ReadLine(const Json& J, TgdbPolygon& Poly) {
  if (!J.is_array()) return false;
  for (const Json& p : J) {
    TSCoords c;
    if (!ReadPosition(p, c)) return false;
    Poly.push_back(c);
  }
  return true;
}

double NumberOr(const Json* Props, const char* Key, double Default) {
  const Json* v = Member(Props, Key);
  return v && v->is_number() ? v->get<double>() : Default;
}

// Adds one feature; false with a reason when it cannot be stored.
bool ImportFeature(TGeoDB& Db, const Json& F, std::string& Why) {
  const Json* geom = Member(&F, "geometry");
  const Json* props = Member(&F, "properties");
  const Json* coords = Member(geom, "coordinates");
  const std::string type = StringOr(Member(geom, "type"), "");
  TgdbPolygon poly;
  bool closed = false;
  if (type == "Point") {
    TSCoords p;
    if (!coords || !ReadPosition(*coords, p)) return Why = "bad Point", false;
    poly.push_back(p);
  } else if (type == "LineString") {
    if (!coords || !ReadLine(*coords, poly)) return Why = "bad LineString", false;
  } else if (type == "Polygon") {
    if (!coords || !coords->is_array() || coords->empty() || !ReadLine((*coords)[0], poly)) {
      return Why = "bad Polygon", false;
    }
    if (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
    closed = true;
  } else {
    return Why = type.empty() ? "no geometry" : "geometry " + type + " is not supported", false;
  }
  TgdbItem kind = type == "Point" ? gitTown : closed ? gitBorder : gitRoute;
  if (const Json* k = Member(props, "kind"); k && k->is_string()) {
    const std::string text = k->get<std::string>();
    if (!ParseKind(text, kind)) return Why = "unknown kind " + Quote(text), false;
  }
  if (kind == gitBLOB || kind == gitUndefined)
    return Why = "kind " + KindName(kind) + " carries no geometry", false;
  const TgdbName name = Utf8ToString(StringOr(Member(props, "name"), ""));
  const double date = NumberOr(props, "date", 0), alt = NumberOr(props, "altitude", 0);
  const auto cls = static_cast<uint8_t>(std::clamp(NumberOr(props, "class", 0), 0.0, 255.0));
  const auto tag =
      static_cast<int32_t>(std::clamp(NumberOr(props, "tag", 0), -2147483648.0, 2147483647.0));
  const auto state =
      static_cast<int32_t>(std::clamp(NumberOr(props, "state", 0), -2147483648.0, 2147483647.0));
  if (kind == gitTown && poly.size() != 1) return Why = "a town needs a Point", false;
  AddGeometryEntry(Db, kind, name, poly, closed, {date, state, float(alt), cls, tag});
  return true;
}

}  // namespace

int RunImportGeojson(const ParsedArgs& parsed, Io& io) {
  std::string text;
  if (parsed.positional.size() > 1) {
    std::ifstream in(ToPath(Utf8ToString(parsed.positional[1])), std::ios::binary);
    if (!in)
      return Fail("import-geojson", "cannot read " + Quote(parsed.positional[1]), io, kExitFailure);
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(io.in), {});
  }
  Json root;
  std::string error;
  if (!ParseJson(text, root, error)) return Fail("import-geojson", error, io, kExitUsage);
  text = std::string();  // the tree holds what is needed; free the text before the import
  std::vector<const Json*> features;
  const std::string type = StringOr(Member(&root, "type"), "");
  if (type == "FeatureCollection") {
    const Json* list = Member(&root, "features");
    if (!list || !list->is_array())
      return Fail("import-geojson", "no features array", io, kExitUsage);
    for (const Json& f : *list) features.push_back(&f);
  } else if (type == "Feature") {
    features.push_back(&root);
  } else {
    return Fail("import-geojson", "not a GeoJSON Feature or FeatureCollection", io, kExitUsage);
  }
  TGeoDB db(nullptr);
  BeginBulkLoad(db, Utf8ToString(parsed.positional[0]));
  int added = 0, skipped = 0;
  for (size_t i = 0; i < features.size(); ++i) {
    std::string why;
    if (ImportFeature(db, *features[i], why)) {
      ++added;
    } else {
      ++skipped;
      io.err << "zylgeo db import-geojson: feature " << i + 1 << ": " << why << ", skipped\n";
    }
  }
  EndBulkLoad(db);
  io.out << "added " << added << ", skipped " << skipped << '\n';
  return skipped == 0 ? kExitOk : kExitUsage;
}

}  // namespace zyl::cli::db
