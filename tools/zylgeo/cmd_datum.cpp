// Datum subcommands: datum (transform positions between two datums of the
// table) and datums (list the table).
#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {

namespace {

// Both options take a value; ReadDatumIndex makes each of them required.
constexpr OptionSpec kFromOption{"from", 'f', true};
constexpr OptionSpec kToOption{"to", 't', true};

// A datum index option: a whole number 1..GeoDatumCount.
bool ReadDatumIndex(const ParsedArgs& parsed, std::string_view name, int32_t& index,
                    std::string& error) {
  // A missing option and an index outside 1..GeoDatumCount, such as 0, both set error and return
  // false.
  const auto value = parsed.Value(name);
  if (!value) {
    error = "--" + std::string(name) + " is required (a datum index, see 'zylgeo datums')";
    return false;
  }
  if (!ParseInteger(*value, index) || index < 1 || index > GeoDatumCount) {
    error = "datum " + Quote(*value) + " is not an index 1.." + std::to_string(GeoDatumCount) +
            " (see 'zylgeo datums')";
    return false;
  }
  return true;
}

int RunDatum(Args args, Io& io) {
  constexpr OptionSpec specs[] = {kFromOption, kToOption, kPrecisionOption};
  ParsedArgs parsed;
  GeoOptions options;
  std::string error;
  int32_t from = 0;
  int32_t to = 0;
  // The chain stops at the first failure, so error holds the first problem in this order: parsing,
  // the precision options, then --from, then --to.
  if (!ParseArgs(args, specs, parsed, error) || !ReadGeoOptions(parsed, options, error) ||
      !ReadDatumIndex(parsed, "from", from, error) || !ReadDatumIndex(parsed, "to", to, error)) {
    return UsageError("datum", error, io);
  }
  // Called by RunPoints once per point; it returns false with err set for a point it cannot
  // convert, and otherwise puts the output line into line.
  const auto convert = [&](std::span<const std::string_view> f, std::string& line,
                           std::string& err) {
    double latitude = 0;
    double longitude = 0;
    // height starts at 0, the value the help gives for a missing HEIGHT.
    double height = 0;
    if (!ReadLatLongHeight(f, latitude, longitude, height, err)) return false;
    double out_lat = 0;
    double out_lon = 0;
    double out_h = 0;
    const int32_t status =
        HelmertTransform(from, latitude, longitude, height, to, out_lat, out_lon, out_h);
    // A point counts as failed when the status is not htOk or when the latitude or height came out
    // infinite or NaN.
    if (status != htOk || !std::isfinite(out_lat) || !std::isfinite(out_h)) {
      err = "no transformed position for this point";
      return false;
    }
    // Degrees use the degree precision and the height the metre precision of the options; the
    // longitude is normalised before formatting.
    line = FormatFixed(out_lat, options.degree_decimals) + ' ' +
           FormatFixed(NormalizeLongitude(out_lon), options.degree_decimals) + ' ' +
           FormatFixed(out_h, options.metre_decimals);
    return true;
  };
  // Each point has 2 or 3 fields; without positional coordinates points come one per line from
  // standard input, as the help describes.
  return RunPoints("datum", parsed.positional, {2, 3, "LAT LON [HEIGHT]"}, convert, io);
}

constexpr size_t kColumns = 11;
using Row = std::array<std::string, kColumns>;

// One table row for an index in 1..GeoDatumCount; both callers check the range before calling.
Row DatumRow(int32_t index) {
  TGeoDatum d;
  GetGeoDatum(index, d);
  // Enough decimals for every published parameter (rotations to 1e-6 arc seconds).
  return {std::to_string(index),
          '"' + StringToUtf8(d.Name) + '"',
          '"' + StringToUtf8(d.Region) + '"',
          StringToUtf8(GeoEllipsoidId[d.Ellipsoid]),
          FormatFixed(d.DeltaX, 4),
          FormatFixed(d.DeltaY, 4),
          FormatFixed(d.DeltaZ, 4),
          FormatFixed(d.ScalePPM, 5),
          FormatFixed(d.RotX, 6),
          FormatFixed(d.RotY, 6),
          FormatFixed(d.RotZ, 6)};
}

int RunDatums(Args args, Io& io) {
  ParsedArgs parsed;
  std::string error;
  // datums accepts no options, only indexes.
  if (!ParseArgs(args, {}, parsed, error)) return UsageError("datums", error, io);
  std::vector<Row> rows{
      {"#", "name", "region", "ellipsoid", "dx", "dy", "dz", "ppm", "rx", "ry", "rz"}};
  bool all_found = true;
  // No indexes lists the whole table; given indexes list only those, in the order given, repeats
  // included.
  if (parsed.positional.empty()) {
    for (int32_t i = 1; i <= GeoDatumCount; ++i) rows.push_back(DatumRow(i));
  }
  for (std::string_view text : parsed.positional) {
    int32_t index = 0;
    // An index that fails to parse or lies out of range is reported on standard error and skipped;
    // the rest still print.
    if (ParseInteger(text, index) && index >= 1 && index <= GeoDatumCount) {
      rows.push_back(DatumRow(index));
    } else {
      io.err << "zylgeo datums: no datum " << Quote(text) << " (indexes 1.." << GeoDatumCount
             << ")\n";
      all_found = false;
    }
  }
  // Numbers right-aligned, texts left.
  constexpr std::array<bool, kColumns> kRightAligned = {true, false, false, false, true, true,
                                                        true, true,  true,  true,  true};
  WriteTable(rows, kRightAligned, io.out);
  // Any unknown index makes the exit status the usage one, even though the table was written.
  return all_found ? kExitOk : kExitUsage;
}

}  // namespace

// The help's example shows the output format: degrees to the degree precision, height to the metre
// precision.
const Command kDatumCommand{
    "datum", "transform a position from one datum to another",
    "Usage: zylgeo datum --from N --to M [LAT LON [HEIGHT]] [OPTIONS]\n"
    "\n"
    "Transforms a geographic position from datum N to datum M of the datum\n"
    "table (see 'zylgeo datums') with a seven-parameter Helmert transformation\n"
    "through WGS 84 (datum 269): the source datum's parameters forward, then\n"
    "the target datum's parameters negated. Each datum brings its ellipsoid.\n"
    "The result is as good as the two datums' parameters, typically metres.\n"
    "\n"
    "Input:  LAT LON in decimal degrees (-90..90, -180..180) on datum N and an\n"
    "        optional ellipsoidal HEIGHT in metres (default 0).\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: LAT LON HEIGHT on datum M, for example (--from 183 --to 269 51.5 -0.1)\n"
    "          51.500511628 -0.101609133 46.074\n"
    "\n"
    "Options:\n"
    "  -f, --from N        datum of the input, index 1..271 (required)\n"
    "  -t, --to M          datum of the output, index 1..271 (required)\n" ZYLGEO_HELP_PRECISION
        ZYLGEO_HELP_HELP,
    RunDatum};

// The columns described here are those DatumRow builds, in the same order.
const Command kDatumsCommand{
    "datums", "the table of datums and their parameters",
    "Usage: zylgeo datums [N...]\n"
    "\n"
    "Lists the datum table, or only the datums whose indexes are given, as a table\n"
    "with aligned columns under a header line that starts with '#':\n"
    "  #           index, 1..271 (for 'zylgeo datum --from/--to')\n"
    "  name        datum name, in double quotes (some names end in a blank)\n"
    "  region      area of validity, in double quotes\n"
    "  ellipsoid   the datum's ellipsoid (see 'zylgeo ellipsoids')\n"
    "  dx dy dz    translation towards WGS 84, metres\n"
    "  ppm         scale correction, parts per million\n"
    "  rx ry rz    rotations, arc seconds (position-vector convention)\n"
    "\n"
    "An unknown index is reported on standard error (exit status 2); the others\n"
    "are listed.\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_HELP,
    RunDatums};

const CommandRegistrar kDatumCommandRegistrar(kDatumCommand, 300);
const CommandRegistrar kDatumsCommandRegistrar(kDatumsCommand, 301);

}  // namespace zyl::cli
