// zylgeo db import-geojson: the features of a GeoJSON text (RFC 7946: a
// FeatureCollection, a Feature or a bare geometry) as database entries.
//
// Geometry type in      -> entries stored (kind by default)
//   Point               -> one town (altitude: the third coordinate)
//   LineString          -> one open line (road)
//   Polygon             -> one closed line (border) per ring: the outer ring,
//                          then its holes
//   MultiPoint          -> one town per point
//   MultiLineString     -> one road per line
//   MultiPolygon        -> per polygon, its outer ring and its holes
//   GeometryCollection  -> the entries of each member (a nested collection's
//                          members join the outer one, reported)
// All entries of a feature share its name, class, tag, date and altitude.
// A feature that one plain entry holds exactly (a Point without a third
// coordinate, a LineString, a Polygon without holes, of a kind that keeps it
// open or closed) is stored as before: its StateFlag is the "state"
// property. Any other feature keeps in the StateFlag of each entry its place
// in the feature (tools/zylgeo/geojson_parts.h), from which export-geojson
// writes it back as one feature of its type.
//
// Nothing is dropped silently: a feature that cannot be stored is skipped and
// named on standard error, and so is every part of one that is left out
// (properties without a field, a name the record cannot hold, empty members);
// the exit status is then 3. Third coordinates of lines and rings are not
// stored (the record has no place for them); a note says how many features
// had them.
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "tools/zylgeo/cli_json.h"
#include "tools/zylgeo/cmd_db.h"
#include "tools/zylgeo/geojson_parts.h"

namespace zyl::cli::db {

namespace {

const char* const kSub = "import-geojson";

// Properties that name a feature when no --name-property is given, in order.
const char* const kNameProperties[] = {"name", "NAME", "name_en", "ADMIN", "A3"};

// One entry to be: a point, a line or a ring.
struct Part {
  TgdbPolygon points;
  GeoType shape;  // Point, LineString or Polygon (one ring)
  PartInfo info;
  float z = 0;  // info.hasZ: the position's third coordinate
};

// Reads one geometry into parts, checked whole before anything is stored.
class GeometryReader {
 public:
  std::vector<Part> parts;
  std::vector<std::string> leftOut;  // things of the geometry not stored
  bool linesHadZ = false;            // a line or ring position had a third coordinate
  std::string why;                   // the reason when Read fails

  bool Read(const Json& G) {
    const std::string typeName = StringOr(Member(&G, "type"), "");
    feature_ = GeoTypeFromName(typeName);
    if (!ReadMember(G, true)) return false;
    if (parts.empty()) return Fail("an empty " + typeName + ", nothing to store");
    parts[0].info.firstOfFeature = true;
    for (size_t i = 0; i < parts.size(); ++i) {
      parts[i].info.feature = feature_;
      parts[i].info.number = uint32_t(i);
    }
    return true;
  }

 private:
  GeoType feature_ = GeoType::None;

  bool Fail(std::string Why) {
    why = std::move(Why);
    return false;
  }

  // A position is [longitude, latitude] or [longitude, latitude, height];
  // one off the globe would turn into an infinite or meaningless box.
  static bool ReadPosition(const Json& J, TSCoords& P, bool& HasZ, float& Z) {
    if (!J.is_array() || J.size() < 2 || !J[0].is_number() || !J[1].is_number()) return false;
    const double lon = J[0].get<double>(), lat = J[1].get<double>();
    if (!OnGlobe(lon, lat)) return false;
    P = {float(lat), float(lon)};
    HasZ = J.size() > 2;
    if (!HasZ) return true;
    if (!J[2].is_number() || !(std::fabs(J[2].get<double>()) <= FLT_MAX)) return false;
    Z = float(J[2].get<double>());
    return true;
  }

  bool AddPoint(const Json& J, GeoType Member) {
    Part p{{}, GeoType::Point, {}, 0};
    TSCoords c;
    if (!ReadPosition(J, c, p.info.hasZ, p.z)) return false;
    p.points.push_back(c);
    p.info.member = Member;
    parts.push_back(std::move(p));
    return true;
  }

  // A line or ring of at least one position; a ring's closing position
  // (a repeat of its first) is not stored.
  bool AddLine(const Json& J, GeoType Member, bool Ring, bool Hole) {
    if (!J.is_array() || J.empty()) return false;
    Part p{{}, Ring ? GeoType::Polygon : GeoType::LineString, {}, 0};
    p.points.reserve(J.size());
    for (const Json& position : J) {
      TSCoords c;
      bool hasZ = false;
      float z = 0;
      if (!ReadPosition(position, c, hasZ, z)) return false;
      linesHadZ = linesHadZ || hasZ;
      p.points.push_back(c);
    }
    if (Ring && p.points.size() > 1 && p.points.front() == p.points.back()) p.points.pop_back();
    p.info.member = Member;
    p.info.hole = Hole;
    parts.push_back(std::move(p));
    return true;
  }

  bool AddPolygon(const Json& Rings, GeoType Member) {
    if (!Rings.is_array()) return false;
    for (size_t r = 0; r < Rings.size(); ++r) {
      if (!AddLine(Rings[r], Member, true, r > 0)) return false;
    }
    return true;
  }

  bool ReadMember(const Json& G, bool Top) {
    const std::string typeName = StringOr(Member(&G, "type"), "");
    const GeoType type = GeoTypeFromName(typeName);
    if (type == GeoType::None) {
      return Fail(typeName.empty() ? "a geometry without type"
                                   : "geometry " + Quote(typeName) + " is not a GeoJSON geometry");
    }
    if (type == GeoType::GeometryCollection) {
      const Json* list = Member(&G, "geometries");
      if (!list || !list->is_array()) return Fail("a GeometryCollection without geometries");
      if (!Top)
        leftOut.push_back("the nesting of a GeometryCollection (its members joined the outer one)");
      for (const Json& g : *list) {
        if (!ReadMember(g, false)) return false;
      }
      return true;
    }
    const Json* coords = Member(&G, "coordinates");
    const size_t before = parts.size();
    bool ok = coords && coords->is_array();
    switch (type) {
      case GeoType::Point:
        ok = ok && AddPoint(*coords, type);
        break;
      case GeoType::LineString:
        ok = ok && AddLine(*coords, type, false, false);
        break;
      case GeoType::Polygon:
        ok = ok && AddPolygon(*coords, type);
        break;
      case GeoType::MultiPoint:
        for (size_t i = 0; ok && i < coords->size(); ++i) ok = AddPoint((*coords)[i], type);
        break;
      case GeoType::MultiLineString:
        for (size_t i = 0; ok && i < coords->size(); ++i)
          ok = AddLine((*coords)[i], type, false, false);
        break;
      default:  // MultiPolygon
        for (size_t i = 0; ok && i < coords->size(); ++i) {
          const size_t first = parts.size();
          ok = AddPolygon((*coords)[i], type);
          if (ok && parts.size() == first) leftOut.push_back("an empty polygon of a MultiPolygon");
        }
        break;
    }
    if (!ok) return Fail("bad " + typeName);
    if (parts.size() == before) {
      if (!Top) leftOut.push_back("an empty " + typeName + " member");
      return true;
    }
    parts[before].info.firstOfMember = true;
    parts[before].info.hole = false;  // a polygon whose first ring is missing has none
    return true;
  }
};

// Whether a plain entry of Kind exports as exactly this geometry.
bool PlainEntryHolds(const GeometryReader& G, TgdbItem Kind) {
  if (G.parts.size() != 1) return false;
  const Part& p = G.parts[0];
  switch (p.info.feature) {
    case GeoType::Point:
      return !p.info.hasZ;
    case GeoType::LineString:
      return p.points.size() >= 2 && Kind != gitLake;
    case GeoType::Polygon:
      return p.points.size() >= 3 && (Kind == gitBorder || Kind == gitCity || Kind == gitLake);
    default:
      return false;
  }
}

TgdbItem DefaultKind(GeoType Shape) {
  return Shape == GeoType::Point ? gitTown : Shape == GeoType::LineString ? gitRoad : gitBorder;
}

struct Options {
  std::optional<TgdbItem> kind;        // --kind
  std::optional<std::string> nameKey;  // --name-property
};

// What an import could not store, counted by description in the order met.
class LeftOutList {
 public:
  void Add(const std::string& What) {
    if (counts_[What]++ == 0) order_.push_back(What);
  }
  bool Empty() const { return order_.empty(); }
  void Write(Io& io) const {
    for (const std::string& what : order_) {
      io.err << "zylgeo db " << kSub << ": not stored: " << what << " (" << counts_.at(what)
             << (counts_.at(what) == 1 ? " feature)\n" : " features)\n");
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, int> counts_;
};

class Importer {
 public:
  Importer(TGeoDB& Db, const Options& O, Io& io) : db_(Db), options_(O), io_(io) {}

  int added = 0, skipped = 0, entries = 0, linesWithZ = 0;
  bool leftOut = false;
  LeftOutList properties;

  // Stores feature number Index (from 1); false with the reason when it is
  // skipped (nothing of it stored).
  bool Feature(const Json& F, size_t Index, std::string& Why) {
    const Json* geometry = Member(&F, "geometry");
    if (!geometry || geometry->is_null()) return Why = "no geometry", false;
    GeometryReader g;
    if (!g.Read(*geometry)) return Why = g.why, false;
    const Json* props = Member(&F, "properties");

    std::optional<TgdbItem> kind = options_.kind;
    if (const Json* k = Member(props, "kind"); !kind && k && k->is_string()) {
      TgdbItem parsed;
      const std::string text = k->get<std::string>();
      if (!ParseKind(text, parsed)) return Why = "unknown kind " + Quote(text), false;
      if (parsed == gitBLOB || parsed == gitUndefined)
        return Why = "kind " + KindName(parsed) + " carries no geometry", false;
      kind = parsed;
    }
    std::vector<TgdbItem> kinds;
    for (const Part& p : g.parts) {
      kinds.push_back(kind.value_or(DefaultKind(p.shape)));
      if (kinds.back() == gitTown && p.shape != GeoType::Point)
        return Why = "a town needs a Point", false;
    }

    EntryFields fields;
    std::optional<int32_t> state;
    const std::string nameKey = NameKey(props);
    std::string name;
    static const Json kNoProperties = Json::object();
    const Json& propertyObject = props && props->is_object() ? *props : kNoProperties;
    for (const auto& [key, value] : propertyObject.items()) {
      if (value.is_null()) continue;
      if (!nameKey.empty() && key == nameKey && (value.is_string() || value.is_number())) {
        name = value.is_string() ? value.get<std::string>() : value.dump();
      } else if (key == "kind") {
        if (!value.is_string()) properties.Add("property \"kind\" (not a kind name)");
      } else if (!Field(key, value, fields, state)) {
        properties.Add("property " + Quote(key) +
                       (IsFieldKey(key) ? " (value out of range)" : " (no field for it)"));
      }
    }
    const bool plain = PlainEntryHolds(g, kinds[0]);
    if (!plain && state.value_or(0) != 0)
      properties.Add("property \"state\" of a feature stored in parts (the parts use the field)");
    const TgdbName stored = Utf8ToString(name);
    if (StringToUtf8(stored.ToString()) != name) {
      io_.err << "zylgeo db " << kSub << ": feature " << Index << ": name " << Quote(name)
              << " stored as " << Quote(StringToUtf8(stored.ToString())) << '\n';
      leftOut = true;
    }
    for (const std::string& what : g.leftOut) {
      io_.err << "zylgeo db " << kSub << ": feature " << Index << ": not stored: " << what << '\n';
      leftOut = true;
    }
    linesWithZ += g.linesHadZ;

    for (size_t i = 0; i < g.parts.size(); ++i) {
      const Part& p = g.parts[i];
      EntryFields f = fields;
      f.state = plain ? state.value_or(0) : EncodePart(p.info);
      if (p.info.hasZ) f.altitude = p.z;
      AddGeometryEntry(db_, kinds[i], stored, p.points, p.shape == GeoType::Polygon, f);
      ++entries;
    }
    return true;
  }

 private:
  TGeoDB& db_;
  const Options& options_;
  Io& io_;

  std::string NameKey(const Json* Props) const {
    if (options_.nameKey) return *options_.nameKey;
    for (const char* key : kNameProperties) {
      const Json* v = Member(Props, key);
      if (v && (v->is_string() || v->is_number())) return key;
    }
    return {};
  }

  static bool IsFieldKey(const std::string& Key) {
    return Key == "class" || Key == "tag" || Key == "state" || Key == "date" || Key == "altitude";
  }

  // Stores a property that has a record field; false when Key has none or
  // the value does not fit it.
  static bool Field(const std::string& Key, const Json& Value, EntryFields& F,
                    std::optional<int32_t>& State) {
    if (!Value.is_number()) return false;
    const double v = Value.get<double>();
    const auto integer = [&](double Low, double High) {
      return v >= Low && v <= High && v == std::floor(v);
    };
    if (Key == "class" && integer(0, 255)) {
      F.classNumber = static_cast<uint8_t>(v);
    } else if (Key == "tag" && integer(INT32_MIN, INT32_MAX)) {
      F.tag = static_cast<int32_t>(v);
    } else if (Key == "state" && integer(INT32_MIN, INT32_MAX)) {
      State = static_cast<int32_t>(v);
    } else if (Key == "date" && std::isfinite(v)) {
      F.date = v;
    } else if (Key == "altitude" && std::fabs(v) <= FLT_MAX) {
      F.altitude = float(v);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

int RunImportGeojson(const ParsedArgs& parsed, Io& io) {
  if (parsed.positional.size() > 2) return Fail(kSub, "too many arguments", io, kExitUsage);
  Options options;
  if (auto k = parsed.Value("kind")) {
    TgdbItem kind;
    if (!ParseKind(*k, kind) || kind == gitBLOB || kind == gitUndefined)
      return Fail(kSub, "kind " + Quote(*k) + " cannot carry a geometry", io, kExitUsage);
    options.kind = kind;
  }
  if (auto n = parsed.Value("name-property")) options.nameKey = std::string(*n);
  std::string text;
  if (parsed.positional.size() > 1) {
    std::ifstream in(ToPath(Utf8ToString(parsed.positional[1])), std::ios::binary);
    if (!in) return Fail(kSub, "cannot read " + QuoteFile(parsed.positional[1]), io, kExitFailure);
    std::ostringstream whole;
    whole << in.rdbuf();
    text = std::move(whole).str();
  } else {
    text.assign(std::istreambuf_iterator<char>(io.in), {});
  }
  Json root;
  std::string error;
  if (!ParseJson(text, root, error)) return Fail(kSub, error, io, kExitUsage);
  text = std::string();  // the tree holds what is needed; free the text before the import
  std::vector<const Json*> features;
  const std::string type = StringOr(Member(&root, "type"), "");
  Json bare;  // a bare geometry, read as a feature without properties
  if (type == "FeatureCollection") {
    const Json* list = Member(&root, "features");
    if (!list || !list->is_array()) return Fail(kSub, "no features array", io, kExitUsage);
    for (const Json& f : *list) features.push_back(&f);
  } else if (type == "Feature") {
    features.push_back(&root);
  } else if (GeoTypeFromName(type) != GeoType::None) {
    bare = {{"type", "Feature"}, {"geometry", std::move(root)}};
    features.push_back(&bare);
  } else {
    return Fail(kSub, "not a GeoJSON text (a Feature, a FeatureCollection or a geometry)", io,
                kExitUsage);
  }
  TGeoDB db(nullptr);
  BeginBulkLoad(db, Utf8ToString(parsed.positional[0]));
  Importer importer(db, options, io);
  for (size_t i = 0; i < features.size(); ++i) {
    std::string why;
    if (importer.Feature(*features[i], i + 1, why)) {
      ++importer.added;
    } else {
      ++importer.skipped;
      io.err << "zylgeo db " << kSub << ": feature " << i + 1 << ": " << why << ", skipped\n";
    }
  }
  EndBulkLoad(db);
  importer.properties.Write(io);
  if (importer.linesWithZ > 0) {
    io.err << "zylgeo db " << kSub << ": note: third coordinates of lines and rings ignored ("
           << importer.linesWithZ << (importer.linesWithZ == 1 ? " feature)\n" : " features)\n");
  }
  io.out << "added " << importer.entries << " entries from " << features.size()
         << " features, skipped " << importer.skipped << '\n';
  const bool complete = importer.skipped == 0 && !importer.leftOut && importer.properties.Empty();
  return complete ? kExitOk : kExitSkipped;
}

}  // namespace zyl::cli::db
