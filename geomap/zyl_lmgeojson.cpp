// Landmarks to and from GeoJSON. The parser builds the whole document first
// (it keeps its own stack, so deep nesting costs memory, not the call
// stack); only point geometries give landmarks, everything else is named in
// Skipped. No nlohmann exception leaves this file.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "geomap/zyl_lmexchange.h"
#include "geomap/zyl_lmexchange_detail.h"
#include "geomap/zyl_lmxml_detail.h"

namespace zyl {

using namespace lmexchange_detail;

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::u16string_view kFormat = u"GeoJSON";
// GeometryCollections inside GeometryCollections (which RFC 7946 advises
// against) are followed this deep.
constexpr int kMaxCollectionDepth = 32;
// Tried in this order when Options.NameProperty is empty; the first that holds a string names the
// landmark, so a feature with both "name" and "title" takes "name".
const char* const kDefaultNameKeys[] = {"name", "NAME", "name_en", "title"};

// Decimal text for the ordinals in skip messages such as "feature 3 geometry 2".
String Number(int64_t Value) { return lmxml_detail::DecimalText(Value); }

// The text of an nlohmann exception without its "[json.exception...] " tag.
String ParserMessage(const std::exception& E) {
  // Only a text that starts with '[' loses everything up to and including its first "] ": "[tag]
  // message" becomes "message", and a text without a leading '[' is kept whole.
  std::string_view text = E.what();
  const std::size_t tag = text.find("] ");
  if (!text.empty() && text.front() == '[' && tag != std::string_view::npos) {
    text.remove_prefix(tag + 2);
  }
  return FromUtf8(text);
}

// nlohmann's own type name ("object", "array", "string", "number" and so on), used in messages.
String TypeName(const Json& J) { return FromUtf8(J.type_name()); }

// A string, or a number in its JSON form; false for other types.
bool TextOrNumber(const Json& J, std::string& Text) {
  if (J.is_string()) {
    Text = J.get_ref<const std::string&>();
  } else if (J.is_number()) {
    // dump() gives a number its JSON spelling, so an id of 12 becomes "12" and 1.5 stays "1.5".
    Text = J.dump();
  } else {
    return false;
  }
  return true;
}

const Json* Member(const Json& Object, const char* Key) {
  const auto it = Object.find(Key);
  // A member set to null counts as absent, so "geometry": null reads the same as no geometry
  // member at all.
  return it == Object.end() || it->is_null() ? nullptr : &*it;
}

// The fields of the "zylgeo" object; empty when valid, else the reason.
String ReadExtension(const Json& Ext, TLandMark& L) {
  if (!Ext.is_object()) return u"zylgeo is " + TypeName(Ext) + u", not an object";
  // Each field is looked up in Ext itself or, when its Group is non-empty, in that nested object.
  // A missing group or member leaves that field of L as the template had it.
  for (const TExtensionField& field : ExtensionFields()) {
    const Json* group = &Ext;
    String name = FromUtf8(field.Key);
    if (*field.Group != 0) {
      group = Member(Ext, field.Group);
      if (group == nullptr) continue;
      if (!group->is_object()) {
        return u"zylgeo member " + FromUtf8(field.Group) + u" is not an object";
      }
      // Messages name a grouped field as "group.key".
      name = FromUtf8(field.Group) + u"." + name;
    }
    const Json* value = Member(*group, field.Key);
    if (value == nullptr) continue;
    std::string text;
    bool typed = false;
    // Each field accepts one JSON type only. An integer field refuses 1.0 and "1", and a boolean
    // field refuses 0 and "true". The accepted value goes to field.Set as text, as the GPX reader
    // passes attribute text.
    switch (field.Type) {
      case TFieldType::Integer:
        typed = value->is_number_integer();
        if (typed) text = value->dump();
        break;
      case TFieldType::Boolean:
        typed = value->is_boolean();
        if (typed) text = value->get<bool>() ? "true" : "false";
        break;
      case TFieldType::Text:
        typed = value->is_string();
        if (typed) text = value->get_ref<const std::string&>();
        break;
    }
    if (!typed)
      return u"zylgeo member " + name + u" is " + TypeName(*value) + u", of the wrong type";
    // The first invalid field ends the read, and the feature is skipped; fields set before it stay
    // set in L.
    if (!field.Set(L, text)) {
      return u"zylgeo member " + name + u" \"" + FromUtf8(text) + u"\" is not valid";
    }
  }
  return String();
}

// Walks one parsed document and collects landmarks into Parsed. A bad feature or geometry is added
// to Parsed.Skipped with its name and reason rather than ending the import.
struct TGeoJsonReader {
  const TLandMarkImportOptions& Options;
  TParsedLandMarks Parsed;

  // Position [longitude, latitude(, altitude)] into L; empty when valid.
  static String ReadPosition(const Json& P, TLandMark& L) {
    // Only the first three entries are checked and used; a fourth or later entry is ignored,
    // whatever its type.
    if (!P.is_array() || P.size() < 2) return u"position is not an array of two or three numbers";
    for (std::size_t i = 0; i < P.size() && i < 3; ++i) {
      if (!P[i].is_number()) return u"position holds " + TypeName(P[i]) + u", not a number";
      // A NaN would pass the range checks below, because every comparison with it is false, so
      // non-finite values are refused here first.
      if (!std::isfinite(P[i].get<double>())) return u"position holds a number out of range";
    }
    // GeoJSON puts longitude first: [13.4, 52.5] gives Longitude 13.4 and Latitude 52.5.
    const double lon = P[0].get<double>(), lat = P[1].get<double>();
    if (lon < -180 || lon > 180)
      return u"longitude " + FromUtf8(FloatText(lon)) + u" out of range -180..180";
    if (lat < -90 || lat > 90)
      return u"latitude " + FromUtf8(FloatText(lat)) + u" out of range -90..90";
    L.Longitude = lon;
    L.Latitude = lat;
    // A two-element position gets Altitude 0, which the writer also leaves out.
    L.Altitude = P.size() >= 3 ? P[2].get<double>() : 0;
    return String();
  }

  void Position(const Json& P, const TLandMark& Base, const String& Name) {
    // Each position gets a fresh copy of Base, so the points of one MultiPoint share the feature's
    // name, identifier and time.
    TLandMark L = Base;
    const String why = ReadPosition(P, L);
    if (why.empty()) {
      Parsed.LandMarks.push_back(L);
    } else {
      Parsed.Skipped.push_back(Name + u": " + why);
    }
  }

  void Skip(const String& Name, const String& Why) { Parsed.Skipped.push_back(Name + u": " + Why); }

  void Geometry(const Json& G, const TLandMark& Base, const String& Name, int Depth) {
    if (!G.is_object()) return Skip(Name, u"geometry is " + TypeName(G) + u", not an object");
    const Json* type = Member(G, "type");
    if (type == nullptr || !type->is_string()) return Skip(Name, u"geometry has no type");
    const std::string& kind = type->get_ref<const std::string&>();
    if (kind == "GeometryCollection") {
      const Json* parts = Member(G, "geometries");
      if (parts == nullptr || !parts->is_array()) return Skip(Name, u"geometries is not an array");
      // The top geometry has Depth 0, so collections at depths 0 to 31 are expanded. One at depth
      // 32 is reported once and its contents are not read. A malformed one there still reports its
      // geometries first.
      if (Depth >= kMaxCollectionDepth) return Skip(Name, u"geometry collections nested too deep");
      int32_t i = 0;
      for (const Json& part : *parts)
        Geometry(part, Base, Name + u" geometry " + Number(++i), Depth + 1);
      return;
    }
    // LineString, Polygon and the other types are skipped whole and named by their type.
    if (kind != "Point" && kind != "MultiPoint") {
      return Skip(Name, u"geometry " + FromUtf8(kind) + u" is not a point");
    }
    const Json* coordinates = Member(G, "coordinates");
    if (coordinates == nullptr) return Skip(Name, u"geometry has no coordinates");
    // A Point's coordinates go straight to ReadPosition, which reports a non-array. A MultiPoint
    // needs an array of positions, each read and named on its own, e.g. "feature 1 position 2".
    if (kind == "Point") return Position(*coordinates, Base, Name);
    if (!coordinates->is_array()) return Skip(Name, u"coordinates is not an array");
    int32_t i = 0;
    // An empty MultiPoint array gives neither a landmark nor a skip message.
    for (const Json& p : *coordinates) Position(p, Base, Name + u" position " + Number(++i));
  }

  // The fields a feature's properties and id give every landmark of it;
  // empty when valid, else the reason.
  String ReadProperties(const Json& Feature, TLandMark& L) const {
    // Stands in for absent or null properties, so the lookups below find nothing.
    static const Json kNone = Json::object();
    const Json* props = Member(Feature, "properties");
    if (props != nullptr && !props->is_object()) return u"properties is not an object";
    const Json& p = props != nullptr ? *props : kNone;
    std::string text;
    // An explicit NameProperty replaces the default keys entirely. A non-string value under it
    // leaves the caption empty rather than falling back to "name".
    if (!Options.NameProperty.empty()) {
      const Json* name = Member(p, Utf8(Options.NameProperty).c_str());
      if (name != nullptr && name->is_string()) text = name->get_ref<const std::string&>();
    } else {
      for (const char* key : kDefaultNameKeys) {
        const Json* name = Member(p, key);
        if (name != nullptr && name->is_string()) {
          text = name->get_ref<const std::string&>();
          break;
        }
      }
    }
    // The caption is always overwritten, so a template caption never carries into a feature
    // without a name.
    L.Caption.Text = FromUtf8(text);
    text.clear();
    // properties.identifier wins over the feature's top-level id; the message names whichever of
    // the two was read.
    const Json* id = Member(p, "identifier");
    const char* idName = "identifier";
    if (id == nullptr) {
      id = Member(Feature, "id");
      idName = "id";
    }
    if (id != nullptr && !TextOrNumber(*id, text)) {
      return FromUtf8(idName) + u" is " + TypeName(*id) + u", not a string or number";
    }
    L.Identifier = FromUtf8(text);
    // Reset so that the template's time never survives a feature that has no time.
    L.Time = 0;
    // An empty time counts as none.
    if (const Json* time = Member(p, "time")) {
      // A non-string time, or a non-blank string that ParseIsoTime refuses, skips the whole
      // feature. dump() shows the value in its JSON form, quotes included.
      if (!time->is_string() || (!IsBlank(time->get_ref<const std::string&>()) &&
                                 !ParseIsoTime(time->get_ref<const std::string&>(), L.Time))) {
        return u"time " + FromUtf8(time->dump()) + u" is not an ISO 8601 time";
      }
    }
    // zylgeo is applied last, after name, identifier and time; an error in it skips the feature.
    if (const Json* ext = Member(p, "zylgeo")) return ReadExtension(*ext, L);
    return String();
  }

  void Feature(const Json& F, const TLandMark& Template, const String& Name) {
    if (!F.is_object()) return Skip(Name, u"feature is " + TypeName(F) + u", not an object");
    const Json* type = Member(F, "type");
    // Comparing the JSON value with a string also refuses a non-string type.
    if (type == nullptr || *type != "Feature") return Skip(Name, u"type is not \"Feature\"");
    TLandMark base = Template;
    // Properties are read once per feature into base, and every point of its geometry copies base.
    const String why = ReadProperties(F, base);
    if (!why.empty()) return Skip(Name, why);
    const Json* geometry = Member(F, "geometry");
    if (geometry == nullptr) return Skip(Name, u"no geometry");
    // Every feature starts its geometry at Depth 0.
    Geometry(*geometry, base, Name, 0);
  }
};

TLandMarkImportResult ImportFromText(TLandMarkList& List, std::string_view Text,
                                     const TLandMarkImportOptions& Options, const String& Source) {
  Json root;
  try {
    root = Json::parse(Text.begin(), Text.end());
  } catch (const Json::parse_error& e) {
    // A parse_error carries the byte position of the failure, which goes into the message.
    RaiseError(
        List, Source,
        u"not JSON at byte " + Number(static_cast<int64_t>(e.byte)) + u": " + ParserMessage(e));
  } catch (const Json::exception& e) {
    // Any other nlohmann exception raised while parsing gets a message without a position.
    RaiseError(List, Source, u"not JSON: " + ParserMessage(e));
  }
  if (!root.is_object())
    RaiseError(List, Source, u"the document is " + TypeName(root) + u", not an object");
  const Json* type = Member(root, "type");
  if (type == nullptr || !type->is_string()) RaiseError(List, Source, u"the document has no type");
  const std::string& kind = type->get_ref<const std::string&>();
  // Landmarks only gather in reader.Parsed during the walk; List receives them through AddParsed
  // at the end.
  TGeoJsonReader reader{Options, {}};
  // Every landmark starts from List.LandMarkDefault(), and the reader overwrites only what the
  // document gives.
  TLandMark base = List.LandMarkDefault();
  if (kind == "FeatureCollection") {
    const Json* features = Member(root, "features");
    if (features == nullptr || !features->is_array()) {
      RaiseError(List, Source, u"the member features is not an array");
    }
    int32_t i = 0;
    // Features are named by their 1-based position in the array.
    for (const Json& f : *features) reader.Feature(f, base, u"feature " + Number(++i));
  } else if (kind == "Feature") {
    // A lone Feature document is named "feature 1", as the first of a collection would be.
    reader.Feature(root, base, u"feature 1");
  } else if (kind == "Point" || kind == "MultiPoint" || kind == "GeometryCollection" ||
             kind == "LineString" || kind == "MultiLineString" || kind == "Polygon" ||
             kind == "MultiPolygon") {
    // A bare geometry carries no name, identifier or time.
    base.Caption.Text = TLMText();
    base.Identifier = TLMIdentifier();
    base.Time = 0;
    // Named just "geometry", so skip messages read e.g. "geometry position 2" or "geometry
    // geometry 1".
    reader.Geometry(root, base, u"geometry", 0);
  } else {
    // Any other type, including one in the wrong case, is an error for the whole document rather
    // than a skip.
    RaiseError(List, Source, u"type \"" + FromUtf8(kind) + u"\" is not a GeoJSON type");
  }
  return AddParsed(List, std::move(reader.Parsed));
}

OrderedJson Feature(const TLandMark& L) {
  // Written as [longitude, latitude], with altitude appended only when it is nonzero; ReadPosition
  // reads a missing altitude back as 0.
  OrderedJson coordinates = OrderedJson::array({L.Longitude, L.Latitude});
  if (L.Altitude != 0) coordinates.push_back(L.Altitude);
  OrderedJson properties = OrderedJson::object();
  // An empty caption, an empty identifier and a zero time are left out, and the reader turns their
  // absence back into the same empty or 0 values.
  if (!L.Caption.Text.Empty()) properties["name"] = Utf8(L.Caption.Text.ToString());
  if (!L.Identifier.Empty()) properties["identifier"] = Utf8(L.Identifier.ToString());
  if (L.Time != 0) properties["time"] = IsoTimeText(L.Time);
  OrderedJson ext = OrderedJson::object();
  // Every extension field is always written, nested as ReadExtension expects. Integer text from
  // Get goes through stoll. A boolean is true only for the exact text "true".
  for (const TExtensionField& field : ExtensionFields()) {
    OrderedJson& group = *field.Group != 0 ? ext[field.Group] : ext;
    const std::string text = field.Get(L);
    switch (field.Type) {
      case TFieldType::Integer:
        group[field.Key] = std::stoll(text);
        break;
      case TFieldType::Boolean:
        group[field.Key] = text == "true";
        break;
      case TFieldType::Text:
        group[field.Key] = text;
        break;
    }
  }
  properties["zylgeo"] = std::move(ext);
  // ordered_json keeps members in insertion order, so each feature is written as type, geometry,
  // properties.
  return OrderedJson{{"type", "Feature"},
                     {"geometry", {{"type", "Point"}, {"coordinates", std::move(coordinates)}}},
                     {"properties", std::move(properties)}};
}

}  // namespace

TLandMarkImportResult ImportGeoJson(TLandMarkList& List, const String& FileName,
                                    const TLandMarkImportOptions& Options) {
  const String source = SourceName(kFormat, &FileName);
  // The same source name labels read errors and parse errors.
  return ImportFromText(List, ReadFileBytes(List, FileName, source), Options, source);
}

TLandMarkImportResult ImportGeoJsonText(TLandMarkList& List, std::string_view Text,
                                        const TLandMarkImportOptions& Options) {
  // Text import has no file name, so SourceName gets nullptr.
  return ImportFromText(List, Text, Options, SourceName(kFormat, nullptr));
}

std::string ExportGeoJsonText(const TLandMarkList& List) {
  // Runs before any text is built.
  CheckExportable(List, kFormat, false);
  // One feature per line, each dumped as it is made: the list is never held
  // twice as a JSON document.
  std::string text = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  try {
    // Landmark indices run from 1 to NumLandMarks. A comma follows every feature but the last, so
    // an empty list gives a "features" array holding only a line feed.
    for (int32_t i = 1; i <= List.NumLandMarks(); ++i) {
      text += Feature(List.LandMark(i)).dump();
      text += i < List.NumLandMarks() ? ",\n" : "\n";
    }
  } catch (const OrderedJson::exception& e) {
    // Unreachable while every text is valid UTF-8; kept as a clear error.
    throw EZYLGeoMapError(ComponentPrefix(List.Name()) + u"cannot write GeoJSON: " +
                          ParserMessage(e));
  }
  return text + "]}\n";
}

void ExportGeoJson(const TLandMarkList& List, const String& FileName) {
  // The text is complete before WriteFileBytes is called, so an error while building it never
  // reaches the file.
  const std::string text = ExportGeoJsonText(List);
  WriteFileBytes(List, FileName, SourceName(kFormat, &FileName), text);
}

}  // namespace zyl
