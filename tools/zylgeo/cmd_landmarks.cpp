// zylgeo landmarks convert / info: landmark files of every format the
// library reads (landmark XML, GPX, GeoJSON). convert reads one file and
// writes another, the formats chosen by the extensions; info summarises one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "geomap/zyl_lmexchange.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"
#include "tools/zylgeo/cli_files.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/cli_points.h"

namespace zyl::cli {

namespace {

// Implements the landmarks subcommand with two actions on landmark files: convert and info.
// RunLandmarks parses all options once and dispatches on the first positional argument. Both
// actions take each file's format from its extension through FileFormat, check the format-specific
// options with ReadOptions and load the input with ReadLandMarks into a fresh TLandMarkList.
// convert then writes the list in the output format through WriteLandMarks, while info scans every
// landmark for ranges and counts and prints a two-column table. Skipped or refused input items
// turn an otherwise successful run into kExitSkipped.
constexpr std::string_view kCommand = "landmarks";

// This set identifier is written to landmark XML output when --out-data-id is not given.
constexpr char kDefaultOutDataId[] = "landmarks";

// Each entry gives the long name, the short letter (0 for none) and whether the option takes a
// value. Only data-id and out-data-id have short letters.
constexpr OptionSpec kOptions[] = {{"data-id", 'i', true},     {"out-data-id", 'o', true},
                                   {"tracks", 0, false},       {"routes", 0, false},
                                   {"no-waypoints", 0, false}, {"track-class", 0, true},
                                   {"name-property", 0, true}};

struct TReadOptions {
  String dataId;  // landmark XML set; empty: the first
  // These options go to the GPX and GeoJSON importers. Landmark XML input uses only dataId.
  TLandMarkImportOptions import;
};

// Gives the short names used in the convert summary line and the info table. Any value not listed
// becomes "unknown".
const char* FormatName(TLandMarkFileFormat Format) {
  switch (Format) {
    case lffLandMarkXML:
      return "xml";
    case lffGPX:
      return "gpx";
    case lffGeoJSON:
      return "geojson";
    default:
      return "unknown";
  }
}

// The format of a file named on the command line; false with a message for
// an extension no reader or writer knows.
bool FileFormat(std::string_view File, TLandMarkFileFormat& Format, std::string& Error) {
  // Detection is left to LandMarkFileFormat on the UTF-16 name, and only lffUnknown is refused.
  Format = LandMarkFileFormat(Utf8ToString(File));
  if (Format != lffUnknown) return true;
  Error = "unknown landmark file format of " + QuoteFile(File) +
          " (known extensions: .xml landmark XML, .gpx GPX, .geojson or .json GeoJSON)";
  return false;
}

// Options that only one format uses are refused for the others rather than
// ignored, so that no request is dropped unnoticed.
bool ReadOptions(const ParsedArgs& Parsed, TLandMarkFileFormat In,
                 std::optional<TLandMarkFileFormat> Out, TReadOptions& Options,
                 std::string& Error) {
  // Returns true when the option is absent or applies to this format, and otherwise sets Error.
  // The chain below stops at the first misused option.
  auto onlyFor = [&](std::string_view option, bool applies, const char* what) {
    if (applies || !Parsed.Has(option)) return true;
    Error = "--" + std::string(option) + " applies to " + what + " only";
    return false;
  };
  if (!onlyFor("data-id", In == lffLandMarkXML, "landmark XML input") ||
      !onlyFor("out-data-id", Out == lffLandMarkXML, "landmark XML output") ||
      !onlyFor("tracks", In == lffGPX, "GPX input") ||
      !onlyFor("routes", In == lffGPX, "GPX input") ||
      !onlyFor("no-waypoints", In == lffGPX, "GPX input") ||
      !onlyFor("track-class", In == lffGPX, "GPX input") ||
      !onlyFor("name-property", In == lffGeoJSON, "GeoJSON input")) {
    return false;
  }
  if (const auto id = Parsed.Value("data-id")) Options.dataId = Utf8ToString(*id);
  // These flags are always assigned. Without options, track and route points are left out and
  // waypoints are read.
  Options.import.TrackPoints = Parsed.Has("tracks");
  Options.import.RoutePoints = Parsed.Has("routes");
  Options.import.Waypoints = !Parsed.Has("no-waypoints");
  if (const auto c = Parsed.Value("track-class")) {
    // TrackClass is parsed in place. A failed parse or a value outside 0..255 is reported with the
    // option text as typed.
    if (!ParseInteger(*c, Options.import.TrackClass) || Options.import.TrackClass < 0 ||
        Options.import.TrackClass > 255) {
      Error = "bad --track-class " + Quote(*c) + " (0..255)";
      return false;
    }
  }
  if (const auto p = Parsed.Value("name-property")) {
    // An empty value is refused instead of being stored as an empty property name.
    if (p->empty()) {
      Error = "--name-property needs a property name";
      return false;
    }
    Options.import.NameProperty = Utf8ToString(*p);
  }
  return true;
}

// Reads File into the empty List. A missing file or set is reported here
// (false); a file that cannot be read or parsed raises. Items the import
// left out are listed on io.err; the result tells whether there were any.
bool ReadLandMarks(std::string_view File, TLandMarkFileFormat Format, const TReadOptions& Options,
                   TLandMarkList& List, bool& Skipped, Io& io) {
  const String name = Utf8ToString(File);
  // The file is checked first, so a missing file gives a plain message and kExitFailure instead of
  // an exception from the readers.
  if (!FileExists(name)) {
    io.err << "zylgeo landmarks: cannot open " << QuoteFile(File) << '\n';
    return false;
  }
  // This stays default-constructed for landmark XML input, which fills nothing into it.
  TLandMarkImportResult result;
  if (Format == lffLandMarkXML) {
    // An empty dataId selects the first set, and false means no matching set exists.
    if (!List.LoadLandMarks(name, Options.dataId)) {
      io.err << "zylgeo landmarks: no landmark set"
             << (Options.dataId.empty() ? std::string()
                                        : " with id " + Quote(StringToUtf8(Options.dataId)))
             << " in " << QuoteFile(File) << '\n';
      return false;
    }
  } else if (Format == lffGPX) {
    result = ImportGpx(List, name, Options.import);
  } else {
    result = ImportGeoJson(List, name, Options.import);
  }
  for (const String& item : result.Skipped) {
    io.err << "zylgeo landmarks: skipped: " << StringToUtf8(item) << '\n';
  }
  // The tool's list has no veto handler; counted all the same.
  if (result.Refused > 0) io.err << "zylgeo landmarks: refused: " << result.Refused << '\n';
  // Skipped is only an out-value for the caller's exit status, and the true return still means the
  // list was read.
  Skipped = !result.Skipped.empty() || result.Refused > 0;
  return true;
}

// Writes the list so that a failure never leaves a truncated File.
void WriteLandMarks(TLandMarkList& List, std::string_view File, TLandMarkFileFormat Format,
                    const String& DataId) {
  // The format chooses the writer that fills Part, and only landmark XML takes DataId.
  WriteReplacing(Utf8ToString(File), [&](const String& Part) {
    if (Format == lffLandMarkXML) {
      List.SaveLandmarks(Part, DataId);
    } else if (Format == lffGPX) {
      ExportGpx(List, Part);
    } else {
      ExportGeoJson(List, Part);
    }
  });
}

int RunConvert(const ParsedArgs& Parsed, Io& io) {
  const auto& pos = Parsed.positional;
  // pos[0] is the action itself, so convert needs exactly three positional arguments.
  if (pos.size() != 3) return UsageError(kCommand, "convert needs IN and OUT", io);
  std::string error;
  TLandMarkFileFormat in = lffUnknown, out = lffUnknown;
  TReadOptions options;
  if (!FileFormat(pos[1], in, error) || !FileFormat(pos[2], out, error) ||
      !ReadOptions(Parsed, in, out, options, error)) {
    return UsageError(kCommand, error, io);
  }
  const auto outId = Parsed.Value("out-data-id");
  // --out-data-id is accepted only for XML output. For other formats this default is computed but
  // not passed to any writer.
  const String outDataId = Utf8ToString(outId ? *outId : kDefaultOutDataId);
  TLandMarkList list;
  // The list name is fixed, while the set identifier for XML output comes separately from
  // outDataId.
  list.SetName(u"landmarks");
  bool skipped = false;
  if (!ReadLandMarks(pos[1], in, options, list, skipped, io)) return kExitFailure;
  WriteLandMarks(list, pos[2], out, outDataId);
  io.out << "converted " << list.NumLandMarks() << " landmarks from " << pos[1] << " ("
         << FormatName(in) << ") to " << pos[2] << " (" << FormatName(out) << ")\n";
  // A file is written even when items were skipped, and the separate status tells a caller that
  // the conversion was incomplete.
  return skipped ? kExitSkipped : kExitOk;
}

// ---- info -------------------------------------------------------------------

// Smallest and largest of the finite values added.
struct TRange {
  // The range starts at the infinities, so the first finite value sets both ends. count stays 0 if
  // nothing finite was added, and callers test it before printing.
  double low = INFINITY, high = -INFINITY;
  int32_t count = 0;
  void Add(double v) {
    // NaN and infinite values are neither stored nor counted.
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
    ++count;
  }
};

std::string RangeText(const TRange& r, int decimals) {
  // Only meaningful when count > 0. Otherwise it would format the infinities from the initial
  // state.
  return FormatFixed(r.low, decimals) + " .. " + FormatFixed(r.high, decimals);
}

// "2024-05-01T10:00:00", with ".250" when there are milliseconds. Landmark
// times carry no zone, so none is shown.
std::string IsoTime(TDateTime t) {
  const TDateTimeParts p = DecodeDateTime(t);
  char buf[40];
  // The 40-byte buffer leaves room beyond the 19 characters this pattern gives for a four-digit
  // year.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", int(p.Year), int(p.Month),
                int(p.Day), int(p.Hour), int(p.Minute), int(p.Second));
  std::string s = buf;
  // Milliseconds are appended only when nonzero; for example, 250 adds ".250", so whole-second
  // times keep the short form.
  if (p.MilliSecond != 0) {
    std::snprintf(buf, sizeof buf, ".%03d", int(p.MilliSecond));
    s += buf;
  }
  return s;
}

std::string KindText(TLandMarkElement k) {
  // A kind inside LMTypeNames gets its name, and any other value falls back to "kind N", so it is
  // still counted visibly.
  return static_cast<size_t>(k) < std::size(LMTypeNames) ? StringToUtf8(LMTypeNames[k])
                                                         : "kind " + std::to_string(k);
}

int RunInfo(const ParsedArgs& Parsed, Io& io) {
  const auto& pos = Parsed.positional;
  // pos[0] is "info", so exactly one FILE must follow.
  if (pos.size() != 2) return UsageError(kCommand, "info needs one FILE", io);
  std::string error;
  TLandMarkFileFormat format = lffUnknown;
  TReadOptions options;
  if (!FileFormat(pos[1], format, error) ||
      !ReadOptions(Parsed, format, std::nullopt, options, error)) {
    return UsageError(kCommand, error, io);
  }
  TLandMarkList list;
  list.SetName(u"landmarks");
  bool skipped = false;
  if (!ReadLandMarks(pos[1], format, options, list, skipped, io)) return kExitFailure;

  TRange lat, lon, alt, time;
  int32_t captions = 0;
  std::map<int, int32_t> classes, kinds;
  // Landmarks are numbered from 1 through NumLandMarks inclusive.
  for (int32_t i = 1; i <= list.NumLandMarks(); ++i) {
    const TLandMark& m = list.LandMark(i);
    lat.Add(m.Latitude);
    lon.Add(m.Longitude);
    alt.Add(m.Altitude);
    if (m.Time != 0) time.Add(m.Time);  // 0 stands for "no time"
    if (!m.Caption.Text.Empty()) ++captions;
    // std::map keeps classes and kinds sorted by value, so the table lists them in ascending
    // order, one row per value in use.
    ++classes[m.ClassFlag];
    ++kinds[m.SymbolProps.Kind];
  }
  using Row = std::array<std::string, 2>;
  std::vector<Row> rows{{"format", FormatName(format)},
                        {"landmarks", std::to_string(list.NumLandMarks())}};
  // Each range row appears only when at least one finite value was seen. The format, landmark
  // count and captions rows are always present.
  if (lat.count > 0) rows.push_back({"latitude", RangeText(lat, 6)});
  if (lon.count > 0) rows.push_back({"longitude", RangeText(lon, 6)});
  if (alt.count > 0) rows.push_back({"altitude", RangeText(alt, 3)});
  if (time.count > 0) {
    rows.push_back({"time", IsoTime(time.low) + " .. " + IsoTime(time.high) + " (" +
                                std::to_string(time.count) + " with a time)"});
  }
  rows.push_back({"captions", std::to_string(captions)});
  for (const auto& [c, n] : classes)
    rows.push_back({"class " + std::to_string(c), std::to_string(n)});
  for (const auto& [k, n] : kinds) {
    rows.push_back({"symbol " + KindText(static_cast<TLandMarkElement>(k)), std::to_string(n)});
  }
  // Both columns are left-aligned, the name first and the value second.
  WriteTable(rows, {false, false}, io.out);
  return skipped ? kExitSkipped : kExitOk;
}

int RunLandmarks(Args args, Io& io) {
  ParsedArgs parsed;
  std::string error;
  // All options are parsed before the action is known. Both actions therefore accept the whole
  // kOptions list, and ReadOptions later refuses those that do not fit the file formats.
  if (!ParseArgs(args, kOptions, parsed, error)) return UsageError(kCommand, error, io);
  if (parsed.positional.empty()) return UsageError(kCommand, "give an action: convert or info", io);
  const std::string_view action = parsed.positional[0];
  if (action != "convert" && action != "info") {
    return UsageError(kCommand, "unknown action " + Quote(action), io);
  }
  // Each action receives the same ParsedArgs, with the action still at positional index 0.
  return action == "convert" ? RunConvert(parsed, io) : RunInfo(parsed, io);
}

}  // namespace

const Command kLandmarksCommand{
    "landmarks", "convert landmark files between XML, GPX and GeoJSON; summarise them",
    "Usage: zylgeo landmarks convert IN OUT [OPTIONS]\n"
    "       zylgeo landmarks info FILE [OPTIONS]\n"
    "\n"
    "The format of each file follows its extension, in any letter case:\n"
    "  .xml               landmark XML of the map view (one or more sets)\n"
    "  .gpx               GPX 1.1: waypoints, and by option route and track points\n"
    "  .geojson, .json    GeoJSON: Point and MultiPoint features\n"
    "Fields other formats lack (symbol, caption style, class, tag) travel in an\n"
    "extension of GPX and GeoJSON, so a round trip keeps every field; landmark\n"
    "XML keeps times to the second.\n"
    "\n"
    "  convert   reads IN and writes OUT (created or replaced; on an error it is\n"
    "            left as it was); prints one summary line\n"
    "  info      format, number of landmarks, bounding box, altitude range, time\n"
    "            range (ISO 8601, when any landmark has a time), number with a\n"
    "            caption, and the count of every class and symbol kind in use\n"
    "Items of IN that give no landmark (a GeoJSON line, a waypoint without a\n"
    "valid position) are named on standard error as 'skipped: ...'.\n"
    "\n"
    "Options:\n"
    "  -i, --data-id ID       landmark XML input: the set to read (letter case\n"
    "                         ignored); default: the first set of the file\n"
    "  -o, --out-data-id ID   landmark XML output: identifier of the set written\n"
    "                         (default 'landmarks')\n"
    "      --tracks           GPX input: also the points of every track\n"
    "      --routes           GPX input: also the points of every route\n"
    "      --no-waypoints     GPX input: not the waypoints\n"
    "      --track-class N    GPX input: class 0..255 of route and track points\n"
    "                         (default: the class of the other landmarks, 0)\n"
    "      --name-property KEY  GeoJSON input: the property holding the caption\n"
    "                         (default: the first string of name, NAME, name_en,\n"
    "                         title)\n"
    "  -h, --help             show this help\n"
    "An option for another format than the file's is an error.\n"
    "\n"
    "Exit codes: 0 success; 1 a file cannot be read or written, or holds no\n"
    "such set; 2 bad arguments or an unknown extension; 3 done, but items of\n"
    "the input were skipped.\n",
    RunLandmarks};

const CommandRegistrar kLandmarksCommandRegistrar(kLandmarksCommand, 700);

}  // namespace zyl::cli
