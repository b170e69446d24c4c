// zylgeo db export-geojson: the entries of a database as GeoJSON features
// (RFC 7946), so that the data moves to GIS tools. Positions are [longitude,
// latitude], each coordinate the shortest decimal that reads back as the
// stored 32-bit float. A plain entry is one feature: a town a Point, an open
// line a LineString, a closed one a Polygon; its kind and fields travel in
// the properties. The parts of a feature stored by import-geojson
// (tools/zylgeo/geojson_parts.h) are joined again into one feature of their
// type. BLOB contents are not exported (only their size).
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "tools/zylgeo/cmd_db.h"
#include "tools/zylgeo/geojson_parts.h"

namespace zyl::cli::db {

namespace {

// Members keep the order they are written in, as GIS tools show them.
using OrderedJson = nlohmann::ordered_json;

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

OrderedJson Line(const TgdbPolygon& Poly) {
  OrderedJson line = OrderedJson::array();
  for (const TSCoords& p : Poly) line.push_back(Position(p));
  return line;
}

// GeoJSON rings repeat their first position.
OrderedJson Ring(const TgdbPolygon& Poly) {
  OrderedJson ring = Line(Poly);
  if (!Poly.empty()) ring.push_back(Position(Poly[0]));
  return ring;
}

bool HasBox(const TgdbData& D) {
  return std::isfinite(D.LatLow) && std::isfinite(D.LatHigh) && std::isfinite(D.LongLow) &&
         std::isfinite(D.LongHigh) && D.LatLow <= D.LatHigh && D.LongLow <= D.LongHigh;
}

OrderedJson Box(float LatLow, float LatHigh, float LongLow, float LongHigh) {
  return {FloatValue(LongLow), FloatValue(LatLow), FloatValue(LongHigh), FloatValue(LatHigh)};
}

// ---- Plain entries ------------------------------------------------------------

OrderedJson PlainGeometry(TGeoDB& Db, int32_t Entry, const TgdbData& D) {
  if (D.ItemKind == gitTown) return PointGeometry(ExtractLocation(D));
  TgdbPolygon poly;
  if (!IsPolygonKind(D.ItemKind) || !Db.RetrievePolygon(Entry, poly) || poly.empty())
    return nullptr;
  if (poly.size() == 1) return PointGeometry(poly[0]);
  if (!D.Closed || poly.size() < 3) return {{"type", "LineString"}, {"coordinates", Line(poly)}};
  return {{"type", "Polygon"}, {"coordinates", OrderedJson::array({Ring(poly)})}};
}

OrderedJson PlainFeature(TGeoDB& Db, int32_t Entry) {
  const TgdbData d = Db.Data(Entry);
  OrderedJson f = {{"type", "Feature"}, {"id", int32_t{d.ItemId}}};
  if (HasBox(d)) f["bbox"] = Box(d.LatLow, d.LatHigh, d.LongLow, d.LongHigh);
  f["geometry"] = PlainGeometry(Db, Entry, d);
  // Non-finite numbers are written as null.
  OrderedJson props = {{"name", StringToUtf8(d.Name.ToString())},
                       {"kind", KindName(d.ItemKind)},
                       {"class", int(d.ClassFlag)},
                       {"tag", int32_t{d.Tag}},
                       {"state", int32_t{d.StateFlag}},
                       {"date", double{d.Date}},
                       {"altitude", FloatValue(d.Altitude)}};
  if (d.ItemKind == gitBLOB) props["size"] = d.Size;
  f["properties"] = std::move(props);
  return f;
}

// ---- Features stored as parts ---------------------------------------------------

// The record is packed: its fields are read into values, never bound to
// references (a double may sit at any address).
struct StoredPart {
  int32_t entry;
  TgdbData data;
  PartInfo info;
};

// The runs of parts that form features, found in identifier order: Leader[e]
// is the entry that starts the feature of entry e (e itself for plain
// entries and first parts), Runs[leader] its parts.
struct FeatureRuns {
  std::vector<int32_t> leader;
  std::vector<std::vector<StoredPart>> runs;
};

// Whether Next continues the feature whose first part found is Lead: its
// identifier lies as far above Lead's as its number above Lead's number.
bool Continues(const StoredPart& Lead, const StoredPart& Next) {
  if (Next.info.firstOfFeature || Next.info.feature != Lead.info.feature ||
      Next.data.Name != Lead.data.Name ||
      (uint32_t(Next.data.ItemId - Lead.data.ItemId) & 0xFFF) !=
          ((Next.info.number - Lead.info.number) & 0xFFF))
    return false;
  return Next.info.feature == GeoType::GeometryCollection || !Next.info.firstOfMember;
}

FeatureRuns FindRuns(const TGeoDB& Db) {
  const int32_t n = Db.NumEntries();
  FeatureRuns r;
  r.leader.resize(size_t(n) + 1);
  r.runs.resize(size_t(n) + 1);
  int32_t current = 0;  // leader of the run being extended, 0 when none
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t e = Db.IxItemID(i).index;
    StoredPart part{e, Db.Data(e), {}};
    if (!DecodePart(part.data.StateFlag, part.info)) {
      r.leader[size_t(e)] = e;
      current = 0;
      continue;
    }
    // A part that cannot continue the run (its first part was deleted)
    // starts a feature of its own.
    if (current == 0 || !Continues(r.runs[size_t(current)].front(), part)) {
      current = e;
      part.info.firstOfMember = true;
      part.info.hole = false;
    } else if (part.info.member != r.runs[size_t(current)].back().info.member) {
      // A member whose first part was deleted: its other parts form one.
      part.info.firstOfMember = true;
      part.info.hole = false;
    }
    r.leader[size_t(e)] = current;
    r.runs[size_t(current)].push_back(part);
  }
  return r;
}

OrderedJson PartPosition(TGeoDB& Db, const StoredPart& P) {
  TSCoords c = ExtractLocation(P.data);
  TgdbPolygon poly;
  if (P.data.ItemKind != gitTown && Db.RetrievePolygon(P.entry, poly) && !poly.empty()) c = poly[0];
  OrderedJson pos = Position(c);
  if (P.info.hasZ) pos.push_back(FloatValue(P.data.Altitude));
  return pos;
}

TgdbPolygon PartPoints(TGeoDB& Db, const StoredPart& P) {
  TgdbPolygon poly;
  if (P.data.ItemKind == gitTown) return {ExtractLocation(P.data)};
  Db.RetrievePolygon(P.entry, poly);
  return poly;
}

// The geometry of one member from its parts (all of the member's type).
OrderedJson MemberGeometry(TGeoDB& Db, GeoType Type, const StoredPart* First, size_t Count) {
  OrderedJson coords = OrderedJson::array();
  switch (Type) {
    case GeoType::Point:
      coords = PartPosition(Db, First[0]);
      break;
    case GeoType::LineString:
      coords = Line(PartPoints(Db, First[0]));
      break;
    case GeoType::MultiPoint:
      for (size_t i = 0; i < Count; ++i) coords.push_back(PartPosition(Db, First[i]));
      break;
    case GeoType::MultiLineString:
      for (size_t i = 0; i < Count; ++i) coords.push_back(Line(PartPoints(Db, First[i])));
      break;
    case GeoType::Polygon:
      for (size_t i = 0; i < Count; ++i) coords.push_back(Ring(PartPoints(Db, First[i])));
      break;
    default:  // MultiPolygon: an outer ring begins a polygon, holes join it
      for (size_t i = 0; i < Count; ++i) {
        if (!First[i].info.hole || coords.empty()) coords.push_back(OrderedJson::array());
        coords.back().push_back(Ring(PartPoints(Db, First[i])));
      }
      break;
  }
  return {{"type", GeoTypeName(Type)}, {"coordinates", std::move(coords)}};
}

OrderedJson PartsFeature(TGeoDB& Db, const std::vector<StoredPart>& Parts) {
  const TgdbData& lead = Parts[0].data;
  OrderedJson f = {{"type", "Feature"}, {"id", int32_t{lead.ItemId}}};
  float latLow = 90, latHigh = -90, longLow = 180, longHigh = -180;
  bool boxed = true;
  for (const StoredPart& p : Parts) {
    boxed = boxed && HasBox(p.data);
    latLow = std::min(latLow, p.data.LatLow), latHigh = std::max(latHigh, p.data.LatHigh);
    longLow = std::min(longLow, p.data.LongLow), longHigh = std::max(longHigh, p.data.LongHigh);
  }
  if (boxed) f["bbox"] = Box(latLow, latHigh, longLow, longHigh);
  // Members: a part that begins one, then the parts that continue it.
  OrderedJson members = OrderedJson::array();
  for (size_t i = 0; i < Parts.size();) {
    size_t end = i + 1;
    while (end < Parts.size() && !Parts[end].info.firstOfMember) ++end;
    members.push_back(MemberGeometry(Db, Parts[i].info.member, &Parts[i], end - i));
    i = end;
  }
  const GeoType type = Parts[0].info.feature;
  if (type == GeoType::GeometryCollection) {
    f["geometry"] = {{"type", "GeometryCollection"}, {"geometries", std::move(members)}};
  } else {
    f["geometry"] = std::move(members[0]);
  }
  OrderedJson props = {{"name", StringToUtf8(lead.Name.ToString())}};
  // The kind when the parts share one; a collection of points and lines of
  // the kinds by default has none, and an import gives them those kinds again.
  bool oneKind = true;
  for (const StoredPart& p : Parts) oneKind = oneKind && p.data.ItemKind == lead.ItemKind;
  if (oneKind) props["kind"] = KindName(lead.ItemKind);
  props["class"] = int(lead.ClassFlag);
  props["tag"] = int32_t{lead.Tag};
  props["date"] = double{lead.Date};
  // The feature's altitude is that of a part whose position had no third
  // coordinate (those parts carry their own).
  for (const StoredPart& p : Parts) {
    if (!p.info.hasZ) {
      props["altitude"] = FloatValue(p.data.Altitude);
      break;
    }
  }
  f["properties"] = std::move(props);
  return f;
}

}  // namespace

int RunExportGeojson(const ParsedArgs& parsed, Io& io) {
  TGeoDB db(nullptr);
  const String name = Utf8ToString(parsed.positional[0]);
  if (!FileExists(StripExtension(name) + u".zylgds")) {
    return Fail("export-geojson", "no database " + QuoteFile(parsed.positional[0]), io, kExitUsage);
  }
  db.SetDBName(name);
  std::ofstream file;
  if (parsed.positional.size() > 1) {
    file.open(ToPath(Utf8ToString(parsed.positional[1])), std::ios::binary | std::ios::trunc);
    if (!file)
      return Fail("export-geojson", "cannot create " + QuoteFile(parsed.positional[1]), io,
                  kExitFailure);
  }
  std::ostream& out = parsed.positional.size() > 1 ? file : io.out;
  const FeatureRuns runs = FindRuns(db);
  // One feature per line, in entry order, written as it is made: a large
  // database is never held as one document.
  out << "{\"type\":\"FeatureCollection\",\"features\":[";
  bool first = true;
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    if (runs.leader[size_t(e)] != e) continue;  // written with its feature
    const std::vector<StoredPart>& parts = runs.runs[size_t(e)];
    const OrderedJson f = parts.empty() ? PlainFeature(db, e) : PartsFeature(db, parts);
    out << (first ? "\n" : ",\n") << f.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    first = false;
  }
  out << "\n]}\n";
  if (!out.flush()) return Fail("export-geojson", "cannot write the output", io, kExitFailure);
  return kExitOk;
}

}  // namespace zyl::cli::db
