// What the database subcommands (zylgeo db ...) share: output of entries,
// reporting of library errors, and the handlers living in other files.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "geodb/zyl_geodb.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"

namespace zyl::cli::db {

/// Header line of the entry table that list and find print.
void WriteEntryHeader(std::ostream& out);
/// One entry as a tab-separated line: entry, identifier, kind, name, box,
/// points (polygons) or bytes (BLOBs).
void WriteEntryLine(std::ostream& out, const TGeoDB& Db, int32_t Entry);

/// Kind name of an entry ("?" for values beyond gitUndefined).
std::string KindName(TgdbItem Kind);
/// The kind called `name` (GDB_ITEMNAMES, any letter case); false when none.
bool ParseKind(std::string_view name, TgdbItem& kind);

/// Shortest text that reads back as the same float.
std::string FloatText(float v);

/// "zylgeo db SUB: message" on io.err.
int Fail(std::string_view sub, std::string_view message, Io& io, int code);

/// Runs a database subcommand on its parsed arguments (positional[0] is FILE).
using SubHandler = int (*)(const ParsedArgs& parsed, Io& io);
/// Adds a subcommand that lives outside this family's files, such as the
/// GeoPackage exchange in the part of the tool that links GDAL, when the
/// program starts (a static registrar object).
struct SubRegistrar {
  SubRegistrar(std::string_view Name, SubHandler Run);
};

int RunCheck(const ParsedArgs& parsed, Io& io);
int RunExportGeojson(const ParsedArgs& parsed, Io& io);
int RunImportGeojson(const ParsedArgs& parsed, Io& io);
int RunImportTopojson(const ParsedArgs& parsed, Io& io);

}  // namespace zyl::cli::db
