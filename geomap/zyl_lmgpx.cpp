// Landmarks to and from GPX. The reader builds a DOM and matches GPX
// elements by local name, whatever prefix or namespace (1.0 or 1.1) the
// file uses; this library's extension element by its namespace URI. The
// writer builds the text itself: pugixml writes a carriage return in
// element text unescaped, which every reader turns into a line feed.
#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "geomap/zyl_lmexchange.h"
#include "geomap/zyl_lmexchange_detail.h"
#include "geomap/zyl_lmxml_detail.h"

namespace zyl {

using namespace lmexchange_detail;

namespace {

constexpr std::u16string_view kFormat = u"GPX";

String Number(int64_t Value) { return lmxml_detail::DecimalText(Value); }

// Drops everything up to the first colon: "gpx:wpt" gives "wpt" and "wpt" stays as it is. The
// prefix itself is never checked.
std::string_view LocalName(std::string_view Name) {
  const std::size_t colon = Name.find(':');
  return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
}

bool IsElement(const pugi::xml_node& Node, std::string_view Local) {
  return Node.type() == pugi::node_element && LocalName(Node.name()) == Local;
}

// The namespace URI of an element: the declaration of its prefix (or the
// default namespace) on the element or the nearest ancestor.
std::string_view NamespaceOf(const pugi::xml_node& Node) {
  const std::string_view name = Node.name();
  const std::size_t colon = name.find(':');
  // An unprefixed element looks up xmlns and a prefixed one looks up xmlns:prefix; for example
  // "z:landmark" looks for xmlns:z.
  const std::string attribute =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  // Walks up while the node is an element, so the search stops at the document node. The result is
  // empty when no element declares the attribute, and it points into the DOM.
  for (pugi::xml_node n = Node; n.type() == pugi::node_element; n = n.parent()) {
    if (const pugi::xml_attribute a = n.attribute(attribute.c_str())) return a.value();
  }
  return {};
}

// Returns the first child element with that local name, or a null node; child_value() of a null
// node is an empty string in pugixml, which the callers below rely on.
pugi::xml_node Child(const pugi::xml_node& Parent, std::string_view Local) {
  for (const pugi::xml_node& n : Parent.children()) {
    if (IsElement(n, Local)) return n;
  }
  return {};
}

String Quoted(std::string_view Text) { return u"\"" + FromUtf8(Text) + u"\""; }

// A coordinate attribute in Low..High; empty when read, else the reason.
String ReadCoordinate(const pugi::xml_node& Point, const char* Name, const char16_t* What,
                      double Low, double High, double& Value) {
  const pugi::xml_attribute a = Point.attribute(Name);
  if (!a) return String(u"no ") + What;
  // ParseFloat decides what counts as a number; the text is quoted in the message because it may
  // be anything.
  if (!ParseFloat(a.value(), Value))
    return String(What) + u" " + Quoted(a.value()) + u" is not a number";
  // Both bounds are inclusive: latitude 90 and longitude -180 are accepted, 90.0001 is not.
  if (Value < Low || Value > High) {
    return String(What) + u" " + FromUtf8(a.value()) + u" out of range " +
           FromUtf8(FloatText(Low)) + u".." + FromUtf8(FloatText(High));
  }
  return String();
}

// The extension element of this library among Point's children or those
// of its <extensions> (GPX 1.0 has none).
pugi::xml_node ExtensionElement(const pugi::xml_node& Point) {
  // A landmark element directly under the point and one inside <extensions> are both accepted, and
  // the first found in document order wins. Matching is by namespace URI, so any prefix bound to
  // kExtensionNamespace works.
  for (const pugi::xml_node& n : Point.children()) {
    if (n.type() != pugi::node_element) continue;
    if (LocalName(n.name()) == "landmark" && NamespaceOf(n) == kExtensionNamespace) return n;
    if (LocalName(n.name()) == "extensions") {
      for (const pugi::xml_node& e : n.children()) {
        if (IsElement(e, "landmark") && NamespaceOf(e) == kExtensionNamespace) return e;
      }
    }
  }
  return {};
}

// Fills L (a copy of the template) from a <wpt>, <rtept> or <trkpt>;
// empty when it gives a landmark, else the reason.
String ReadPoint(const pugi::xml_node& Point, TLandMark& L) {
  // Latitude is checked first, so a point with both coordinates bad reports latitude only.
  String why = ReadCoordinate(Point, "lat", u"latitude", -90, 90, L.Latitude);
  if (why.empty()) why = ReadCoordinate(Point, "lon", u"longitude", -180, 180, L.Longitude);
  if (!why.empty()) return why;
  // An empty <ele/> or <time/> counts as none.
  L.Altitude = 0;
  const char* ele = Child(Point, "ele").child_value();
  if (!IsBlank(ele) && !ParseFloat(ele, L.Altitude)) {
    return u"elevation " + Quoted(ele) + u" is not a number";
  }
  L.Time = 0;
  const char* time = Child(Point, "time").child_value();
  if (!IsBlank(time) && !ParseIsoTime(time, L.Time)) {
    return u"time " + Quoted(time) + u" is not an ISO 8601 time";
  }
  // Name and cmt are always assigned, even when absent, so a template caption or identifier never
  // carries over. <cmt> holds the identifier, as PutWaypoint writes it.
  L.Caption.Text = FromUtf8(Child(Point, "name").child_value());
  L.Identifier = FromUtf8(Child(Point, "cmt").child_value());
  if (const pugi::xml_node ext = ExtensionElement(Point)) {
    // Each field reads the attribute named by its GpxName. An absent attribute leaves the field as
    // the template had it, and an invalid one skips the whole point.
    for (const TExtensionField& field : ExtensionFields()) {
      const pugi::xml_attribute a = ext.attribute(field.GpxName);
      if (a && !field.Set(L, a.value())) {
        return u"extension attribute " + FromUtf8(field.GpxName) + u" " + Quoted(a.value()) +
               u" is not valid";
      }
    }
  }
  return String();
}

// Collects points and skip reasons for one document; each point starts as a copy of Template.
struct TGpxReader {
  const TLandMark& Template;
  const TLandMarkImportOptions& Options;
  TParsedLandMarks Parsed;

  void Point(const pugi::xml_node& Node, bool IsTrackOrRoute, const String& Name) {
    TLandMark L = Template;
    // A negative TrackClass keeps the template's class for route and track points.
    if (IsTrackOrRoute && Options.TrackClass >= 0) {
      L.ClassFlag = static_cast<uint8_t>(Options.TrackClass);
    }
    const String why = ReadPoint(Node, L);
    if (why.empty()) {
      Parsed.LandMarks.push_back(L);
    } else {
      Parsed.Skipped.push_back(Name + u": " + why);
    }
  }

  void Read(const pugi::xml_node& Root) {
    // Counters advance even for kinds the options turn off, so "wpt 3" always names the third
    // <wpt> in the file.
    int32_t wpt = 0, rte = 0, trk = 0;
    for (const pugi::xml_node& n : Root.children()) {
      if (IsElement(n, "wpt")) {
        ++wpt;
        if (Options.Waypoints) Point(n, false, u"wpt " + Number(wpt));
      } else if (IsElement(n, "rte")) {
        ++rte;
        if (!Options.RoutePoints) continue;
        int32_t pt = 0;
        // Only direct children named rtept count; other children such as a route's <name> are
        // passed over.
        for (const pugi::xml_node& p : n.children()) {
          if (IsElement(p, "rtept"))
            Point(p, true, u"rte " + Number(rte) + u" rtept " + Number(++pt));
        }
      } else if (IsElement(n, "trk")) {
        ++trk;
        if (!Options.TrackPoints) continue;
        int32_t seg = 0;
        // Segments are numbered within their track and points within their segment, e.g. "trk 2
        // trkseg 1 trkpt 5".
        for (const pugi::xml_node& s : n.children()) {
          if (!IsElement(s, "trkseg")) continue;
          const String segName = u"trk " + Number(trk) + u" trkseg " + Number(++seg);
          int32_t pt = 0;
          for (const pugi::xml_node& p : s.children()) {
            if (IsElement(p, "trkpt")) Point(p, true, segName + u" trkpt " + Number(++pt));
          }
        }
      }
    }
  }
};

TLandMarkImportResult ImportFromText(TLandMarkList& List, std::string_view Text,
                                     const TLandMarkImportOptions& Options, const String& Source) {
  // Checked before the text is parsed, so a bad option is reported even for a malformed file.
  if (Options.TrackClass < -1 || Options.TrackClass > 255) {
    RaiseError(List, Source,
               u"track class " + Number(Options.TrackClass) + u" out of range -1..255");
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result result =
      doc.load_buffer(Text.data(), Text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!result) {
    // The parser's offset is clamped into 0..Text.size() before the text is sliced.
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<ptrdiff_t>(result.offset, 0)), Text.size());
    const std::string_view before = Text.substr(0, offset);
    const std::size_t line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
    RaiseError(List, Source,
               u"not well-formed XML at line " + Number(static_cast<int64_t>(line + 1)) +
                   u", column " + Number(static_cast<int64_t>(column + 1)) + u": " +
                   FromUtf8(result.description()));
  }
  const pugi::xml_node root = doc.document_element();
  // Only the root's local name is checked, so any prefix and any version attribute pass.
  if (LocalName(root.name()) != "gpx") {
    RaiseError(List, Source, u"the root element is <" + FromUtf8(root.name()) + u">, not <gpx>");
  }
  // Every point starts as a copy of List.LandMarkDefault().
  TGpxReader reader{List.LandMarkDefault(), Options, {}};
  reader.Read(root);
  return AddParsed(List, std::move(reader.Parsed));
}

// ---- writing -------------------------------------------------------------------

// Appends Text escaped for element content or (InAttribute) a double-quoted
// attribute value; references keep the characters a reader would change.
void PutEscaped(std::string& Out, std::string_view Text, bool InAttribute) {
  // \r becomes &#13; everywhere because a parser turns a raw carriage return into a line feed. In
  // attribute values, tab and line feed get references too, since attribute normalisation turns
  // them into spaces. No apostrophe escape is needed, as values are always double-quoted.
  for (const char c : Text) {
    switch (c) {
      case '&':
        Out += "&amp;";
        break;
      case '<':
        Out += "&lt;";
        break;
      case '>':
        Out += "&gt;";
        break;
      case '\r':
        Out += "&#13;";
        break;
      case '"':
        Out += InAttribute ? "&quot;" : "\"";
        break;
      case '\t':
        Out += InAttribute ? "&#9;" : "\t";
        break;
      case '\n':
        Out += InAttribute ? "&#10;" : "\n";
        break;
      default:
        Out += c;
    }
  }
}

// Writes a leading space, then name="value" with the value escaped for double quotes.
void PutAttribute(std::string& Out, std::string_view Name, std::string_view Value) {
  Out += ' ';
  Out += Name;
  Out += "=\"";
  PutEscaped(Out, Value, true);
  Out += '"';
}

// Writes a one-line child of <wpt>, indented four spaces.
void PutElement(std::string& Out, std::string_view Name, std::string_view Text) {
  Out += "    <";
  Out += Name;
  Out += '>';
  PutEscaped(Out, Text, false);
  Out += "</";
  Out += Name;
  Out += ">\n";
}

// Every landmark becomes a <wpt>, never a route or track point. ele, time, name and cmt are
// written only when set, the same conditions ReadPoint turns back into 0 or empty.
void PutWaypoint(std::string& Out, const TLandMark& L) {
  Out += "  <wpt";
  PutAttribute(Out, "lat", FloatText(L.Latitude));
  PutAttribute(Out, "lon", FloatText(L.Longitude));
  Out += ">\n";
  if (L.Altitude != 0) PutElement(Out, "ele", FloatText(L.Altitude));
  if (L.Time != 0) PutElement(Out, "time", IsoTimeText(L.Time));
  if (!L.Caption.Text.Empty()) PutElement(Out, "name", Utf8(L.Caption.Text.ToString()));
  if (!L.Identifier.Empty()) PutElement(Out, "cmt", Utf8(L.Identifier.ToString()));
  // Every extension field is written as an attribute of an empty landmark element, under the
  // zylgeo prefix bound on the root.
  Out += "    <extensions>\n      <zylgeo:landmark";
  for (const TExtensionField& field : ExtensionFields()) {
    PutAttribute(Out, field.GpxName, field.Get(L));
  }
  Out += " />\n    </extensions>\n  </wpt>\n";
}

}  // namespace

TLandMarkImportResult ImportGpx(TLandMarkList& List, const String& FileName,
                                const TLandMarkImportOptions& Options) {
  const String source = SourceName(kFormat, &FileName);
  return ImportFromText(List, ReadFileBytes(List, FileName, source), Options, source);
}

TLandMarkImportResult ImportGpxText(TLandMarkList& List, std::string_view Text,
                                    const TLandMarkImportOptions& Options) {
  return ImportFromText(List, Text, Options, SourceName(kFormat, nullptr));
}

std::string ExportGpxText(const TLandMarkList& List) {
  CheckExportable(List, kFormat, true);
  // The default namespace is GPX 1.1, and the zylgeo prefix is bound to kExtensionNamespace, which
  // ExtensionElement matches when reading.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"zylgeo\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
      "xmlns:zylgeo=\"";
  out += kExtensionNamespace;
  out += "\">\n";
  // Landmarks are written in list order, with indices 1 to NumLandMarks.
  for (int32_t i = 1; i <= List.NumLandMarks(); ++i) PutWaypoint(out, List.LandMark(i));
  out += "</gpx>\n";
  return out;
}

void ExportGpx(const TLandMarkList& List, const String& FileName) {
  // The whole text is built before WriteFileBytes is called.
  const std::string text = ExportGpxText(List);
  WriteFileBytes(List, FileName, SourceName(kFormat, &FileName), text);
}

}  // namespace zyl
