// zylgeo db export-geojson / import-geojson: entries and their polygons as
// GeoJSON features (RFC 7946), so that the data moves to and from GIS tools.
// Positions are [longitude, latitude]. The entry's kind and fields travel in
// the feature's properties; BLOB contents are not exported (only their size),
// and BLOB features are skipped on import.
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/cmd_db.h"

namespace zyl::cli::db {

namespace {

// ---- A small JSON reader ----------------------------------------------------

struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json* Find(const std::string& key) const {
    const auto it = members.find(key);
    return type == kObject && it != members.end() ? &it->second : nullptr;
  }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view Text) : s_(Text) {}

  bool Parse(Json& Out, std::string& Error) {
    if (!Value(Out, 0)) {
      Error = "invalid JSON near byte " + std::to_string(pos_ + 1);
      return false;
    }
    Blank();
    if (pos_ != s_.size()) {
      Error = "text after the JSON value at byte " + std::to_string(pos_ + 1);
      return false;
    }
    return true;
  }

 private:
  void Blank() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Literal(std::string_view W) {
    if (s_.substr(pos_, W.size()) != W) return false;
    pos_ += W.size();
    return true;
  }
  bool Hex4(uint32_t& V) {
    if (pos_ + 4 > s_.size()) return false;
    const auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, V, 16);
    if (r.ptr != s_.data() + pos_ + 4) return false;
    pos_ += 4;
    return true;
  }
  static void PutUtf8(std::string& Out, uint32_t Cp) {
    if (Cp < 0x80) {
      Out += char(Cp);
    } else if (Cp < 0x800) {
      Out += char(0xC0 | (Cp >> 6));
      Out += char(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
      Out += char(0xE0 | (Cp >> 12));
      Out += char(0x80 | ((Cp >> 6) & 0x3F));
      Out += char(0x80 | (Cp & 0x3F));
    } else {
      Out += char(0xF0 | (Cp >> 18));
      Out += char(0x80 | ((Cp >> 12) & 0x3F));
      Out += char(0x80 | ((Cp >> 6) & 0x3F));
      Out += char(0x80 | (Cp & 0x3F));
    }
  }
  bool String(std::string& Out) {
    ++pos_;  // the opening quote
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        Out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          Out += e;
          break;
        case 'b':
          Out += '\b';
          break;
        case 'f':
          Out += '\f';
          break;
        case 'n':
          Out += '\n';
          break;
        case 'r':
          Out += '\r';
          break;
        case 't':
          Out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            uint32_t lo = 0;
            if (!Literal("\\u") || !Hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          PutUtf8(Out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  bool Value(Json& Out, int Depth) {
    if (Depth > 64) return false;
    Blank();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') {
      Out.type = Json::kObject;
      ++pos_;
      Blank();
      if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
      for (;;) {
        Blank();
        std::string key;
        if (pos_ >= s_.size() || s_[pos_] != '"' || !String(key)) return false;
        Blank();
        if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
        if (!Value(Out.members[key], Depth + 1)) return false;
        Blank();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == '}') return ++pos_, true;
        if (s_[pos_++] != ',') return false;
      }
    }
    if (c == '[') {
      Out.type = Json::kArray;
      ++pos_;
      Blank();
      if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
      for (;;) {
        Out.items.emplace_back();
        if (!Value(Out.items.back(), Depth + 1)) return false;
        Blank();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == ']') return ++pos_, true;
        if (s_[pos_++] != ',') return false;
      }
    }
    if (c == '"') {
      Out.type = Json::kString;
      return String(Out.text);
    }
    if (Literal("true")) return Out.type = Json::kBool, Out.boolean = true, true;
    if (Literal("false")) return Out.type = Json::kBool, true;
    if (Literal("null")) return Out.type = Json::kNull, true;
    size_t end = pos_;
    while (end < s_.size() &&
           std::string_view("+-.eE0123456789").find(s_[end]) != std::string_view::npos)
      ++end;
    if (end == pos_) return false;
    const auto r = std::from_chars(s_.data() + pos_, s_.data() + end, Out.number);
    if (r.ptr != s_.data() + end || !std::isfinite(Out.number)) return false;
    Out.type = Json::kNumber;
    pos_ = end;
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// ---- Export -------------------------------------------------------------------

std::string JsonString(const std::string& S) {
  std::string out = "\"";
  for (const char c : S) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Position(const TSCoords& P) {
  std::string s(1, '[');
  s += FloatText(P.Longit);
  s += ',';
  s += FloatText(P.Latit);
  s += ']';
  return s;
}

std::string PointGeometry(const TSCoords& P) {
  std::string s = "{\"type\":\"Point\",\"coordinates\":";
  s += Position(P);
  s += '}';
  return s;
}

std::string Geometry(TGeoDB& Db, int32_t Entry) {
  const TgdbData d = Db.Data(Entry);
  if (d.ItemKind == gitTown) return PointGeometry(ExtractLocation(d));
  TgdbPolygon poly;
  if (!IsPolygonKind(d.ItemKind) || !Db.RetrievePolygon(Entry, poly) || poly.empty()) return "null";
  if (poly.size() == 1) return PointGeometry(poly[0]);
  const bool ring = d.Closed && poly.size() >= 3;
  std::string s = ring ? "{\"type\":\"Polygon\",\"coordinates\":[["
                       : "{\"type\":\"LineString\",\"coordinates\":[";
  for (size_t i = 0; i < poly.size(); ++i) {
    if (i > 0) s += ',';
    s += Position(poly[i]);
  }
  if (ring) {
    s += ',';
    s += Position(poly[0]);  // GeoJSON rings repeat their first position
    s += ']';
  }
  s += "]}";
  return s;
}

std::string Number(double V) {
  if (!std::isfinite(V)) return "null";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, r.ptr);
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
  out << "{\"type\":\"FeatureCollection\",\"features\":[";
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    const TgdbData d = db.Data(e);
    out << (e > 1 ? ",\n" : "\n") << "{\"type\":\"Feature\",\"id\":" << d.ItemId;
    if (std::isfinite(d.LatLow) && std::isfinite(d.LatHigh) && std::isfinite(d.LongLow) &&
        std::isfinite(d.LongHigh) && d.LatLow <= d.LatHigh && d.LongLow <= d.LongHigh) {
      out << ",\"bbox\":[" << FloatText(d.LongLow) << ',' << FloatText(d.LatLow) << ','
          << FloatText(d.LongHigh) << ',' << FloatText(d.LatHigh) << ']';
    }
    out << ",\"geometry\":" << Geometry(db, e)
        << ",\"properties\":{\"name\":" << JsonString(StringToUtf8(d.Name.ToString()))
        << ",\"kind\":\"" << KindName(d.ItemKind) << "\",\"class\":" << int(d.ClassFlag)
        << ",\"tag\":" << d.Tag << ",\"state\":" << d.StateFlag << ",\"date\":" << Number(d.Date)
        << ",\"altitude\":" << Number(d.Altitude);
    if (d.ItemKind == gitBLOB) out << ",\"size\":" << d.Size;
    out << "}}";
  }
  out << "\n]}\n";
  if (!out.flush()) return Fail("export-geojson", "cannot write the output", io, kExitFailure);
  return kExitOk;
}

namespace {

// A position is [longitude, latitude]; one off the globe would turn into an
// infinite or meaningless box.
bool ReadPosition(const Json& J, TSCoords& P) {
  if (J.type != Json::kArray || J.items.size() < 2 || J.items[0].type != Json::kNumber ||
      J.items[1].type != Json::kNumber || std::fabs(J.items[0].number) > 180 ||
      std::fabs(J.items[1].number) > 90) {
    return false;
  }
  P = {float(J.items[1].number), float(J.items[0].number)};
  return true;
}

bool ReadLine(const Json& J, TgdbPolygon& Poly) {
  if (J.type != Json::kArray) return false;
  for (const Json& p : J.items) {
    TSCoords c;
    if (!ReadPosition(p, c)) return false;
    Poly.push_back(c);
  }
  return true;
}

double NumberOr(const Json* Props, const char* Key, double Default) {
  const Json* v = Props ? Props->Find(Key) : nullptr;
  return v && v->type == Json::kNumber ? v->number : Default;
}

// Adds one feature; false with a reason when it cannot be stored.
bool ImportFeature(TGeoDB& Db, const Json& F, std::string& Why) {
  const Json* geom = F.Find("geometry");
  const Json* props = F.Find("properties");
  const Json* gtype = geom ? geom->Find("type") : nullptr;
  const Json* coords = geom ? geom->Find("coordinates") : nullptr;
  const std::string type = gtype && gtype->type == Json::kString ? gtype->text : "";
  TgdbPolygon poly;
  bool closed = false;
  if (type == "Point") {
    TSCoords p;
    if (!coords || !ReadPosition(*coords, p)) return Why = "bad Point", false;
    poly.push_back(p);
  } else if (type == "LineString") {
    if (!coords || !ReadLine(*coords, poly)) return Why = "bad LineString", false;
  } else if (type == "Polygon") {
    if (!coords || coords->type != Json::kArray || coords->items.empty() ||
        !ReadLine(coords->items[0], poly)) {
      return Why = "bad Polygon", false;
    }
    if (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
    closed = true;
  } else {
    return Why = type.empty() ? "no geometry" : "geometry " + type + " is not supported", false;
  }
  TgdbItem kind = type == "Point" ? gitTown : closed ? gitBorder : gitRoute;
  if (const Json* k = props ? props->Find("kind") : nullptr; k && k->type == Json::kString) {
    if (!ParseKind(k->text, kind)) return Why = "unknown kind " + Quote(k->text), false;
  }
  if (kind == gitBLOB || kind == gitUndefined)
    return Why = "kind " + KindName(kind) + " carries no geometry", false;
  const Json* n = props ? props->Find("name") : nullptr;
  const TgdbName name = Utf8ToString(n && n->type == Json::kString ? n->text : "");
  const double date = NumberOr(props, "date", 0), alt = NumberOr(props, "altitude", 0);
  const auto cls = static_cast<uint8_t>(std::clamp(NumberOr(props, "class", 0), 0.0, 255.0));
  const auto tag =
      static_cast<int32_t>(std::clamp(NumberOr(props, "tag", 0), -2147483648.0, 2147483647.0));
  const auto state =
      static_cast<int32_t>(std::clamp(NumberOr(props, "state", 0), -2147483648.0, 2147483647.0));
  switch (kind) {
    case gitTown:
      if (poly.size() != 1) return Why = "a town needs a Point", false;
      Db.AddTown(name, date, state, poly[0], float(alt), cls, tag);
      break;
    case gitBorder:
      Db.AddBorder(name, poly, closed, date, state, 0, 0, 0, 0, float(alt), cls, tag);
      break;
    case gitCity:
      Db.AddCity(name, poly, closed, date, state, 0, 0, 0, 0, float(alt), cls, tag);
      break;
    case gitLake:
      Db.AddLake(name, poly, date, state, 0, 0, 0, 0, float(alt), cls, tag);
      break;
    case gitRiver:
      Db.AddRiver(name, poly, date, state, 0, 0, 0, 0, float(alt), cls, tag);
      break;
    case gitRoad:
      Db.AddRoad(name, poly, date, state, 0, 0, 0, 0, float(alt), cls, tag);
      break;
    default:
      Db.AddRoute(name, poly, date, state, 0, 0, 0, 0, float(alt), cls, tag);
      break;
  }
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
  if (!JsonParser(text).Parse(root, error)) return Fail("import-geojson", error, io, kExitUsage);
  std::vector<const Json*> features;
  const Json* type = root.Find("type");
  if (type && type->type == Json::kString && type->text == "FeatureCollection") {
    const Json* list = root.Find("features");
    if (!list || list->type != Json::kArray)
      return Fail("import-geojson", "no features array", io, kExitUsage);
    for (const Json& f : list->items) features.push_back(&f);
  } else if (type && type->type == Json::kString && type->text == "Feature") {
    features.push_back(&root);
  } else {
    return Fail("import-geojson", "not a GeoJSON Feature or FeatureCollection", io, kExitUsage);
  }
  TGeoDB db(nullptr);
  // A bulk load: one session, nothing synced per feature; made durable once
  // at the end.
  db.SetSyncWrites(false);
  db.SetDBName(Utf8ToString(parsed.positional[0]));
  db.SetLazyWrite(true);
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
  db.SetLazyWrite(false);
  db.SetSyncWrites(true);
  io.out << "added " << added << ", skipped " << skipped << '\n';
  return skipped == 0 ? kExitOk : kExitUsage;
}

}  // namespace zyl::cli::db
