// zylgeo db import-topojson: the polygons and lines of a TopoJSON topology as
// database entries. A topology stores each shared boundary once (its arcs);
// geometries list arc indexes, a negative index ~i meaning arc i reversed. A
// quantized topology ("transform") holds integer arcs, each position a delta
// from the previous one. Every ring becomes one closed entry (the outer ring
// class 0, holes class 1, so that a drawer can cut them out again), every
// line one open entry. Rings are made flat for an equirectangular map: cut at
// the antimeridian, or closed over the pole they surround.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "tools/zylgeo/cli_json.h"
#include "tools/zylgeo/cmd_db.h"

namespace zyl::cli::db {

namespace {

struct Lonlat {
  double lon, lat;
};
using Arc = std::vector<Lonlat>;

constexpr uint8_t kOuterRingClass = 0;
constexpr uint8_t kHoleClass = 1;

// All arcs in degrees, or false with a reason.
bool DecodeArcs(const Json& Root, std::vector<Arc>& Arcs, std::string& Why) {
  const Json* arcs = Member(&Root, "arcs");
  if (!arcs || !arcs->is_array()) return Why = "no arcs array", false;
  double sx = 1, sy = 1, tx = 0, ty = 0;
  const Json* transform = Member(&Root, "transform");
  if (transform) {
    const Json* scale = Member(transform, "scale");
    const Json* translate = Member(transform, "translate");
    const auto pair = [](const Json* J) {
      return J && J->is_array() && J->size() == 2 && (*J)[0].is_number() && (*J)[1].is_number();
    };
    if (!pair(scale) || !pair(translate)) return Why = "bad transform", false;
    sx = (*scale)[0].get<double>(), sy = (*scale)[1].get<double>();
    tx = (*translate)[0].get<double>(), ty = (*translate)[1].get<double>();
  }
  Arcs.reserve(arcs->size());
  for (size_t a = 0; a < arcs->size(); ++a) {
    const Json& arc = (*arcs)[a];
    if (!arc.is_array()) return Why = "arc " + std::to_string(a) + " is not an array", false;
    Arc out;
    out.reserve(arc.size());
    double x = 0, y = 0;
    for (const Json& p : arc) {
      if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
        return Why = "arc " + std::to_string(a) + " has a bad position", false;
      if (transform) {
        x += p[0].get<double>(), y += p[1].get<double>();
        out.push_back({x * sx + tx, y * sy + ty});
      } else {
        out.push_back({p[0].get<double>(), p[1].get<double>()});
      }
      if (!OnGlobe(out.back().lon, out.back().lat))
        return Why = "arc " + std::to_string(a) + " leaves the globe", false;
    }
    Arcs.push_back(std::move(out));
  }
  return true;
}

// Arc indexes joined into one line: consecutive arcs share their end point,
// which is kept once.
bool StitchArcs(const Json& Indexes, const std::vector<Arc>& Arcs, Arc& Line, std::string& Why) {
  if (!Indexes.is_array() || Indexes.empty()) return Why = "bad arc list", false;
  for (const Json& index : Indexes) {
    // An unsigned index beyond the int64 range would wrap to a valid one.
    if (!index.is_number_integer() ||
        (index.is_number_unsigned() && index.get<uint64_t>() > uint64_t(INT64_MAX)))
      return Why = "bad arc index", false;
    const int64_t i = index.get<int64_t>();
    const bool reversed = i < 0;
    const int64_t arc = reversed ? ~i : i;
    if (arc >= int64_t(Arcs.size()))
      return Why = "arc index " + std::to_string(i) + " out of range", false;
    const Arc& points = Arcs[size_t(arc)];
    const size_t n = points.size();
    for (size_t k = Line.empty() ? 0 : 1; k < n; ++k) {
      Line.push_back(points[reversed ? n - 1 - k : k]);
    }
  }
  return true;
}

// The part of Ring on one side of the meridian Edge (Sutherland-Hodgman).
Arc ClipAtMeridian(const Arc& Ring, double Edge, bool KeepWest) {
  const auto inside = [&](const Lonlat& p) { return KeepWest ? p.lon <= Edge : p.lon >= Edge; };
  Arc out;
  for (size_t i = 0; i < Ring.size(); ++i) {
    const Lonlat& prev = Ring[i == 0 ? Ring.size() - 1 : i - 1];
    const Lonlat& cur = Ring[i];
    if (inside(cur) != inside(prev)) {
      const double t = (Edge - prev.lon) / (cur.lon - prev.lon);
      out.push_back({Edge, prev.lat + t * (cur.lat - prev.lat)});
    }
    if (inside(cur)) out.push_back(cur);
  }
  return out;
}

// A ring around a pole crosses the antimeridian once; on a flat map it is
// closed over the pole instead: down the antimeridian to the pole, along it,
// and back up the other side.
Arc CloseOverPole(const Arc& Ring, size_t Crossing) {
  const Lonlat& a = Ring[Crossing];
  const Lonlat& b = Ring[(Crossing + 1) % Ring.size()];
  const double edge = a.lon > 0 ? 180 : -180;
  const double bLon = b.lon + 2 * edge;  // b seen from a's side
  const double t = bLon == a.lon ? 0 : (edge - a.lon) / (bLon - a.lon);
  const double lat = a.lat + t * (b.lat - a.lat);
  double latSum = 0;
  for (const Lonlat& p : Ring) latSum += p.lat;
  const double pole = latSum < 0 ? -90 : 90;
  Arc out(Ring.begin(), Ring.begin() + std::ptrdiff_t(Crossing) + 1);
  for (const Lonlat& p :
       {Lonlat{edge, lat}, Lonlat{edge, pole}, Lonlat{-edge, pole}, Lonlat{-edge, lat}}) {
    if (p.lon != out.back().lon || p.lat != out.back().lat) out.push_back(p);
  }
  for (size_t i = Crossing + 1; i < Ring.size(); ++i) {
    if (Ring[i].lon != out.back().lon || Ring[i].lat != out.back().lat) out.push_back(Ring[i]);
  }
  return out;
}

// A ring that crosses the antimeridian (a step of more than 180 degrees of
// longitude) would, on a flat map, run across the whole width; it is cut there
// into a western and an eastern ring. A ring around a pole (its steps add up
// to a full turn) is closed over the pole; one with several such crossings
// stays as it is.
std::vector<Arc> CutAtAntimeridian(const Arc& Ring) {
  Arc unwrapped = Ring;
  double shift = 0, lowest = Ring[0].lon, highest = Ring[0].lon;
  size_t crossings = 0, crossing = 0;
  for (size_t i = 1; i <= Ring.size(); ++i) {
    const double step = Ring[i % Ring.size()].lon - Ring[i - 1].lon;
    if (std::fabs(step) > 180) ++crossings, crossing = i - 1;
    if (step > 180) shift -= 360;
    if (step < -180) shift += 360;
    if (i == Ring.size()) break;
    unwrapped[i].lon += shift;
    lowest = std::min(lowest, unwrapped[i].lon), highest = std::max(highest, unwrapped[i].lon);
  }
  if (shift != 0) return {crossings == 1 ? CloseOverPole(Ring, crossing) : Ring};
  if (lowest >= -180 && highest <= 180) return {Ring};
  const double edge = highest > 180 ? 180 : -180;
  std::vector<Arc> parts = {ClipAtMeridian(unwrapped, edge, true),
                            ClipAtMeridian(unwrapped, edge, false)};
  for (Lonlat& p : parts[edge > 0 ? 1 : 0]) p.lon += edge > 0 ? -360 : 360;
  return parts;
}

struct Part {
  TgdbPolygon points;
  bool ring;
  uint8_t classNumber;
};

struct Importer {
  const std::vector<Arc>& arcs;
  std::string nameProperty;

  // One ring (cut at the antimeridian when it crosses it) or line; false
  // with a reason when it is not usable.
  bool Collect(const Json& Indexes, bool Ring, uint8_t Class, std::vector<Part>& Parts,
               std::string& Why) const {
    Arc line;
    if (!StitchArcs(Indexes, arcs, line, Why)) return false;
    if (Ring && line.size() > 1 && line.front().lon == line.back().lon &&
        line.front().lat == line.back().lat) {
      line.pop_back();
    }
    if (line.size() < (Ring ? 3u : 2u)) return Why = "a degenerate ring or line", false;
    for (const Arc& piece : Ring ? CutAtAntimeridian(line) : std::vector<Arc>{line}) {
      if (piece.size() < (Ring ? 3u : 2u)) continue;  // a sliver on the cut
      TgdbPolygon points;
      points.reserve(piece.size());
      for (const Lonlat& p : piece) points.push_back({float(p.lat), float(p.lon)});
      Parts.push_back({std::move(points), Ring, Class});
    }
    return true;
  }

  // The rings and lines of one geometry object (not a collection), checked
  // whole before anything is stored, so that a bad geometry adds nothing.
  bool Geometry(const Json& G, std::vector<Part>& Parts, std::string& Why) const {
    const std::string type = StringOr(Member(&G, "type"), "");
    const Json* list = Member(&G, "arcs");
    const bool known = type == "LineString" || type == "MultiLineString" || type == "Polygon" ||
                       type == "MultiPolygon";
    if (!known)
      return Why = (type.empty() ? "a geometry without type"
                                 : "geometry " + type + " is not supported"),
             false;
    if (!list || !list->is_array()) return Why = "geometry " + type + " without arcs", false;
    if (type == "LineString") return Collect(*list, false, 0, Parts, Why);
    if (type == "MultiLineString") {
      for (const Json& line : *list)
        if (!Collect(line, false, 0, Parts, Why)) return false;
      return true;
    }
    const auto polygon = [&](const Json& Rings) {
      if (!Rings.is_array() || Rings.empty()) return Why = "bad polygon", false;
      for (size_t r = 0; r < Rings.size(); ++r)
        if (!Collect(Rings[r], true, r == 0 ? kOuterRingClass : kHoleClass, Parts, Why))
          return false;
      return true;
    };
    if (type == "Polygon") return polygon(*list);
    for (const Json& p : *list)
      if (!polygon(p)) return false;
    return true;
  }

  // The entry name: the name property, else the identifier, else Fallback.
  TgdbName Name(const Json& G, const std::string& Fallback) const {
    std::string name = StringOr(Member(Member(&G, "properties"), nameProperty.c_str()), "");
    if (name.empty()) {
      const Json* id = Member(&G, "id");
      name = id && id->is_string()   ? id->get<std::string>()
             : id && id->is_number() ? id->dump()
                                     : Fallback;
    }
    return Utf8ToString(name);
  }
};

// The geometries of an object in file order, collections flattened.
void Flatten(const Json& G, std::vector<const Json*>& Out) {
  const Json* list = Member(&G, "geometries");
  if (StringOr(Member(&G, "type"), "") == "GeometryCollection" && list && list->is_array()) {
    for (const Json& g : *list) Flatten(g, Out);
  } else {
    Out.push_back(&G);
  }
}

}  // namespace

int RunImportTopojson(const ParsedArgs& parsed, Io& io) {
  const char* sub = "import-topojson";
  if (parsed.positional.size() > 2) return Fail(sub, "too many arguments", io, kExitUsage);
  TgdbItem kind = gitBorder;
  if (auto k = parsed.Value("kind");
      k && (!ParseKind(*k, kind) || kind == gitBLOB || kind == gitUndefined || kind == gitTown)) {
    return Fail(sub, "kind " + Quote(*k) + " cannot carry rings or lines", io, kExitUsage);
  }
  int32_t tag = 0;
  if (auto t = parsed.Value("tag"); t && !ParseInteger(*t, tag))
    return Fail(sub, "bad tag " + Quote(*t), io, kExitUsage);
  std::string text;
  if (parsed.positional.size() > 1) {
    std::ifstream in(ToPath(Utf8ToString(parsed.positional[1])), std::ios::binary);
    if (!in) return Fail(sub, "cannot read " + QuoteFile(parsed.positional[1]), io, kExitFailure);
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(io.in), {});
  }
  Json root;
  std::string why;
  if (!ParseJson(text, root, why)) return Fail(sub, why, io, kExitUsage);
  text = std::string();
  if (StringOr(Member(&root, "type"), "") != "Topology")
    return Fail(sub, "not a TopoJSON Topology", io, kExitUsage);
  const Json* objects = Member(&root, "objects");
  if (!objects || !objects->is_object()) return Fail(sub, "no objects", io, kExitUsage);
  std::vector<Arc> arcs;
  if (!DecodeArcs(root, arcs, why)) return Fail(sub, why, io, kExitUsage);

  std::vector<std::pair<std::string, const Json*>> chosen;
  if (auto name = parsed.Value("object")) {
    const Json* o = Member(objects, std::string(*name).c_str());
    if (!o) return Fail(sub, "no object " + Quote(*name), io, kExitUsage);
    chosen.emplace_back(*name, o);
  } else {
    for (const auto& [name, o] : objects->items()) chosen.emplace_back(name, &o);
  }

  TGeoDB db(nullptr);
  BeginBulkLoad(db, Utf8ToString(parsed.positional[0]));
  const Importer importer{arcs, std::string(parsed.Value("name-property").value_or("name"))};
  int geometries = 0, skipped = 0, added = 0;
  for (const auto& [name, object] : chosen) {
    std::vector<const Json*> list;
    Flatten(*object, list);
    for (size_t i = 0; i < list.size(); ++i) {
      ++geometries;
      std::vector<Part> parts;
      if (!importer.Geometry(*list[i], parts, why)) {
        ++skipped;
        io.err << "zylgeo db " << sub << ": object " << name << ", geometry " << i + 1 << ": "
               << why << ", skipped\n";
        continue;
      }
      const TgdbName entryName = importer.Name(*list[i], name);
      for (const Part& p : parts) {
        AddGeometryEntry(db, kind, entryName, p.points, p.ring, {0, 0, 0, p.classNumber, tag});
        ++added;
      }
    }
  }
  EndBulkLoad(db);
  io.out << "added " << added << " entries from " << geometries << " geometries, skipped "
         << skipped << '\n';
  return skipped == 0 ? kExitOk : kExitSkipped;
}

}  // namespace zyl::cli::db
