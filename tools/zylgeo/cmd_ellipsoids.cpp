// The ellipsoids subcommand: the catalogue as an aligned table.
#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {

namespace {

// Prints the reference ellipsoid catalogue, or only the ellipsoids named as arguments, as one
// aligned table. RunEllipsoids starts a vector of seven-column rows with the '#' header and adds
// one row per requested ellipsoid through EllipsoidRow. It then passes the rows to WriteTable,
// with kRightAligned giving each column's alignment. An unknown identifier is reported on the
// error stream, but the remaining ellipsoids are still listed.
constexpr size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;
// Numbers right-aligned, texts left-aligned.
constexpr std::array<bool, kColumns> kRightAligned = {true, false, false, true, true, true, true};

// Builds one row from the catalogue tables, all indexed by the enum value e. The ordinal column is
// e as an int, the axes have six decimals, the reciprocal flattening nine and e2 fifteen.
Row EllipsoidRow(TGeoEllipsoid e) {
  const TGeoEllipsoidAxes& axes = GeoEllipsoidData[e];
  // Six decimals show every catalogued axis exactly.
  return {std::to_string(static_cast<int>(e)), StringToUtf8(GeoEllipsoidId[e]),
          StringToUtf8(GeoEllipsoidName[e]),   FormatFixed(axes.SemiMajor, 6),
          FormatFixed(axes.SemiMinor, 6),      FormatFixed(RecipFlattening(e), 9),
          FormatFixed(GeoEllEccSquared(e), 15)};
}

int RunEllipsoids(Args args, Io& io) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, {}, parsed, error)) return UsageError("ellipsoids", error, io);

  std::vector<Row> rows{{"#", "identifier", "name", "a", "b", "1/f", "e2"}};
  bool all_found = true;
  // With no arguments, every ordinal from 0 to GeoEllipsoidCount-1 is listed in catalogue order.
  // With arguments, only those are listed, in the order given, and a repeated ID gives a repeated
  // row.
  if (parsed.positional.empty()) {
    for (int i = 0; i < GeoEllipsoidCount; ++i) {
      rows.push_back(EllipsoidRow(static_cast<TGeoEllipsoid>(i)));
    }
  }
  for (std::string_view id : parsed.positional) {
    // This starting value is only used once ResolveEllipsoid has set e. When resolution fails, e
    // is ignored.
    TGeoEllipsoid e = gelWGS84;
    if (ResolveEllipsoid(id, e)) {
      rows.push_back(EllipsoidRow(e));
    } else {
      io.err << "zylgeo ellipsoids: unknown ellipsoid " << Quote(id) << '\n';
      all_found = false;
    }
  }

  // The table, header included, is written even when some IDs were unknown, so the partial result
  // still reaches standard output while the exit status becomes kExitUsage.
  WriteTable(rows, kRightAligned, io.out);
  return all_found ? kExitOk : kExitUsage;
}

}  // namespace

const Command kEllipsoidsCommand{
    "ellipsoids", "the catalogue of reference ellipsoids",
    "Usage: zylgeo ellipsoids [ID...]\n"
    "\n"
    "Lists the catalogued reference ellipsoids, or only those named, as a table\n"
    "with aligned columns under a header line that starts with '#':\n"
    "  #           ordinal, 0..60 (accepted by --ellipsoid)\n"
    "  identifier  the name --ellipsoid and calibration files use (gelWGS84)\n"
    "  name        display name\n"
    "  a, b        semi-major and semi-minor axis, metres, exactly as catalogued\n"
    "  1/f         reciprocal flattening, 1/(1 - b/a); 0 for a sphere\n"
    "  e2          squared first eccentricity, 1 - b^2/a^2\n"
    "\n"
    "An ID is written as for --ellipsoid: gelWGS84, WGS84, wgs84 or 0. An unknown\n"
    "ID is reported on standard error (exit status 2); the others are listed.\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_HELP,
    RunEllipsoids};

const CommandRegistrar kEllipsoidsCommandRegistrar(kEllipsoidsCommand, 130);

}  // namespace zyl::cli
