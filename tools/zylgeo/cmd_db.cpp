// The db subcommand: create, inspect, search, edit and compact a geographic
// database from the command line. The file-level check and the GeoJSON
// exchange live in cmd_db_check.cpp and cmd_db_geojson_*.cpp.
#include "tools/zylgeo/cmd_db.h"

#include <array>
#include <charconv>
#include <ostream>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {
namespace db {

// std::to_chars without a precision writes the shortest decimal that reads back as the same float,
// so 0.1f prints as 0.1 rather than 0.100000001; 32 bytes hold any float in that form.
std::string FloatText(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Kinds past gitUndefined have no name in GDB_ITEMNAMES and print as '?'.
std::string KindName(TgdbItem Kind) {
  return Kind <= gitUndefined ? StringToUtf8(GDB_ITEMNAMES[Kind]) : "?";
}

// Matches in any letter case over every kind from 0 through gitUndefined, including gitUndefined's
// own name; kind is changed only on a match.
bool ParseKind(std::string_view name, TgdbItem& kind) {
  for (int k = 0; k <= gitUndefined; ++k) {
    if (EqualsIgnoreCase(name, StringToUtf8(GDB_ITEMNAMES[k]))) {
      kind = static_cast<TgdbItem>(k);
      return true;
    }
  }
  return false;
}

// The header starts with '#' and names the same tab-separated columns WriteEntryLine writes.
void WriteEntryHeader(std::ostream& out) {
  out << "# entry\tid\tkind\tname\tlat_low\tlat_high\tlong_low\tlong_high\tpoints_or_bytes\n";
}

void WriteEntryLine(std::ostream& out, const TGeoDB& Db, int32_t Entry) {
  const TgdbData d = Db.Data(Entry);
  // Only BLOBs and polygon kinds carry a size in NumPoints, bytes or points; towns and other kinds
  // print '-'.
  const bool sized = d.ItemKind == gitBLOB || IsPolygonKind(d.ItemKind);
  out << Entry << '\t' << d.ItemId << '\t' << KindName(d.ItemKind) << '\t'
      << StringToUtf8(d.Name.ToString()) << '\t' << FloatText(d.LatLow) << '\t'
      << FloatText(d.LatHigh) << '\t' << FloatText(d.LongLow) << '\t' << FloatText(d.LongHigh)
      << '\t' << (sized ? std::to_string(d.NumPoints) : "-") << '\n';
}

// Writes the message prefixed with the subcommand and returns code, so callers can return its
// result directly.
int Fail(std::string_view sub, std::string_view message, Io& io, int code) {
  io.err << "zylgeo db " << sub << ": " << message << '\n';
  return code;
}

}  // namespace db

namespace {

using namespace db;

// Every db option takes a value; one table serves all subcommands, so each reads only the options
// it uses and the others go unread.
const OptionSpec kDbOptions[] = {{"description", 'd', true},
                                 {"altitude", 'a', true},
                                 {"class", 'c', true},
                                 {"tag", 't', true},
                                 {"state", 's', true},
                                 {"date", 0, true},
                                 {"id", 0, true},
                                 {"name", 'n', true},
                                 {"kind", 'k', true},
                                 {"box", 'b', true},
                                 {"object", 0, true},
                                 {"name-property", 0, true},
                                 {"layer", 'l', true}};

// Opens the database named by the first positional argument; it must exist.
bool OpenExisting(std::string_view sub, const ParsedArgs& parsed, TGeoDB& Db, Io& io) {
  // The extension is stripped only for the existence test, so 'world', 'world.dat' and
  // 'world.zylgds' all look for world.zylgds; SetDBName gets the name as given.
  const String name = Utf8ToString(parsed.positional[0]);
  if (!FileExists(StripExtension(name) + u".zylgds")) {
    Fail(sub, "no database " + QuoteFile(parsed.positional[0]), io, kExitUsage);
    return false;
  }
  Db.SetDBName(name);
  return true;
}

int RunCreate(const ParsedArgs& parsed, Io& io) {
  const String name = Utf8ToString(parsed.positional[0]);
  // create refuses an existing database instead of overwriting it.
  if (FileExists(StripExtension(name) + u".zylgds")) {
    return Fail("create", "database " + QuoteFile(parsed.positional[0]) + " exists already", io,
                kExitUsage);
  }
  // The database is set up through SetDBName; --description, when given, is stored right after.
  TGeoDB db(nullptr);
  db.SetDBName(name);
  if (auto d = parsed.Value("description")) db.SetDescription(Utf8ToString(*d));
  io.out << "created " << StringToUtf8(db.DBName()) << '\n';
  return kExitOk;
}

int RunInfo(const ParsedArgs& parsed, Io& io) {
  TGeoDB db(nullptr);
  if (!OpenExisting("info", parsed, db, io)) return kExitUsage;
  // One slot per kind from 0 through gitUndefined, plus a last slot that collects any kind beyond
  // gitUndefined.
  std::array<int32_t, gitUndefined + 2> counts{};
  // Entries are numbered from 1 to NumEntries, as in every loop of this file.
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    const TgdbItem k = db.Data(e).ItemKind;
    ++counts[k <= gitUndefined ? k : gitUndefined + 1];
  }
  // The data bytes line reads the size of DBName() with .zylgdd appended.
  io.out << "database     " << StringToUtf8(db.DBName()) << "\n"
         << "version      " << db.DBVersion() << "\n"
         << "revision     " << db.Revision() << "\n"
         << "description  " << StringToUtf8(db.Description()) << "\n"
         << "highest id   " << db.HighestID() << "\n"
         << "entries      " << db.NumEntries() << "\n"
         << "data bytes   " << FileSize(db.DBName() + u".zylgdd") << "\n";
  for (int k = 0; k <= gitUndefined; ++k) {
    io.out << Pad(KindName(static_cast<TgdbItem>(k)), 13, false) << counts[k] << '\n';
  }
  if (counts[gitUndefined + 1] > 0) io.out << "unknown kind " << counts[gitUndefined + 1] << '\n';
  return kExitOk;
}

int RunList(const ParsedArgs& parsed, Io& io) {
  TGeoDB db(nullptr);
  if (!OpenExisting("list", parsed, db, io)) return kExitUsage;
  WriteEntryHeader(io.out);
  for (int32_t e = 1; e <= db.NumEntries(); ++e) WriteEntryLine(io.out, db, e);
  return kExitOk;
}

int RunFind(const ParsedArgs& parsed, Io& io) {
  // Each Has gives 0 or 1, so the sum counts how many of the three were given; none or several is
  // a usage error.
  const int given = parsed.Has("id") + parsed.Has("name") + parsed.Has("box");
  if (given != 1) return UsageError("db find", "give one of --id, --name and --box", io);
  TGeoDB db(nullptr);
  if (!OpenExisting("find", parsed, db, io)) return kExitUsage;
  std::vector<int32_t> found;
  if (auto id = parsed.Value("id")) {
    int32_t v = 0;
    if (!ParseInteger(*id, v)) return UsageError("db find", "bad identifier " + Quote(*id), io);
    // SearchForItemID returns 0 when no entry has the identifier, so an unknown identifier prints
    // just the header.
    if (const int32_t e = db.SearchForItemID(v)) found.push_back(e);
  } else if (auto name = parsed.Value("name")) {
    // Stays gitUndefined when no --kind is given.
    TgdbItem kind = gitUndefined;
    if (auto k = parsed.Value("kind"); k && !ParseKind(*k, kind)) {
      return UsageError("db find", "unknown kind " + Quote(*k), io);
    }
    const TgdbName wanted = Utf8ToString(*name);
    // Each search resumes at the entry after the last hit and ends when SearchData returns 0,
    // collecting every entry with the exact name.
    for (int32_t e = db.SearchData(wanted, kind, 1, 0); e != 0;
         e = db.SearchData(wanted, kind, e + 1, 0)) {
      found.push_back(e);
    }
  } else {
    const std::string_view box = *parsed.Value("box");
    std::vector<std::string_view> fields;
    std::string error;
    std::array<double, 4> v{};
    // The box must split into exactly four numbers, south, north, west, east: '--box 50,52,-1,1'
    // gives v = {50, 52, -1, 1}. ok carries the result through the loop, which stops at the first
    // bad number.
    bool ok = SplitFields(box, fields, error) && fields.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = ParseNumber(fields[i], v[i]);
    if (!ok) {
      return UsageError("db find", "--box needs LAT_LOW,LAT_HIGH,LONG_LOW,LONG_HIGH", io);
    }
    found = db.EntriesInBox(v[0], v[1], v[2], v[3]);
  }
  WriteEntryHeader(io.out);
  for (int32_t e : found) WriteEntryLine(io.out, db, e);
  return kExitOk;
}

int RunAddTown(const ParsedArgs& parsed, Io& io) {
  // positional holds FILE, NAME, LAT and LON, exactly four.
  if (parsed.positional.size() != 4) {
    return UsageError("db add-town", "give FILE NAME LAT LON", io);
  }
  double lat = 0, lon = 0, altitude = 0, date = 0;
  int32_t cls = 0, tag = 0, state = 0;
  // Coordinates are checked before the database is opened, so a bad value leaves the files
  // untouched.
  if (!ParseNumber(parsed.positional[2], lat) || lat < -90 || lat > 90 ||
      !ParseNumber(parsed.positional[3], lon) || lon < -180 || lon > 180) {
    return UsageError("db add-town", "LAT must lie in -90..90 and LON in -180..180", io);
  }
  // A small table of the optional integer options and the variable each fills; an absent option
  // leaves its value 0.
  struct {
    const char* name;
    int32_t* value;
  } ints[] = {{"class", &cls}, {"tag", &tag}, {"state", &state}};
  for (const auto& o : ints) {
    if (auto v = parsed.Value(o.name); v && !ParseInteger(*v, *o.value)) {
      return UsageError("db add-town", std::string("bad --") + o.name + " " + Quote(*v), io);
    }
  }
  // The class is stored as a byte, hence the 0..255 check before the cast below.
  if (cls < 0 || cls > 255) return UsageError("db add-town", "--class must lie in 0..255", io);
  if (auto v = parsed.Value("altitude"); v && !ParseNumber(*v, altitude)) {
    return UsageError("db add-town", "bad --altitude " + Quote(*v), io);
  }
  if (auto v = parsed.Value("date"); v && !ParseNumber(*v, date)) {
    return UsageError("db add-town", "bad --date " + Quote(*v), io);
  }
  TGeoDB db(nullptr);
  if (!OpenExisting("add-town", parsed, db, io)) return kExitUsage;
  // Latitude, longitude and altitude are narrowed to float, the precision the record holds.
  const int32_t e =
      db.AddTown(Utf8ToString(parsed.positional[1]), date, state, TSCoords{float(lat), float(lon)},
                 float(altitude), static_cast<uint8_t>(cls), tag);
  io.out << "entry " << e << " id " << db.Data(e).ItemId << '\n';
  return kExitOk;
}

int RunDelete(const ParsedArgs& parsed, Io& io) {
  // positional must hold FILE and at least one identifier.
  if (parsed.positional.size() < 2) return UsageError("db delete", "give FILE and identifiers", io);
  TGeoDB db(nullptr);
  if (!OpenExisting("delete", parsed, db, io)) return kExitUsage;
  // Lazy writing is on for the whole batch of deletions and switched off again after it.
  db.SetLazyWrite(true);
  int rc = kExitOk;
  for (size_t i = 1; i < parsed.positional.size(); ++i) {
    int32_t id = 0;
    // An identifier that does not parse is treated like an unknown one: e stays 0.
    const int32_t e = ParseInteger(parsed.positional[i], id) ? db.SearchForItemID(id) : 0;
    if (e == 0) {
      // An unknown identifier sets the usage exit status, but the loop goes on with the rest.
      rc =
          Fail("delete", "no entry with identifier " + Quote(parsed.positional[i]), io, kExitUsage);
      continue;
    }
    db.DeleteData(e);
    io.out << "deleted " << id << '\n';
  }
  db.SetLazyWrite(false);
  return rc;
}

int RunCompact(const ParsedArgs& parsed, Io& io) {
  TGeoDB db(nullptr);
  if (!OpenExisting("compact", parsed, db, io)) return kExitUsage;
  const String data = db.DBName() + u".zylgdd";
  // Sizes before and after garbage collection show how many bytes it dropped.
  const int64_t before = FileSize(data);
  db.GarbageCollection();
  io.out << "data file " << before << " -> " << FileSize(data) << " bytes\n";
  return kExitOk;
}

// A db subcommand: its name and the function that runs it with the parsed arguments.
struct Sub {
  std::string_view name;
  int (*run)(const ParsedArgs&, Io&);
};

const Sub kSubs[] = {{"create", RunCreate},
                     {"info", RunInfo},
                     {"list", RunList},
                     {"find", RunFind},
                     {"add-town", RunAddTown},
                     {"delete", RunDelete},
                     {"check", RunCheck},
                     {"compact", RunCompact},
                     {"export-geojson", RunExportGeojson},
                     {"import-geojson", RunImportGeojson},
                     {"import-topojson", RunImportTopojson}};

// A function-local static, so SubRegistrar can append to it during static initialisation from any
// file.
std::vector<Sub>& RegisteredSubs() {
  static std::vector<Sub> subs;
  return subs;
}

int RunDb(Args args, Io& io) {
  if (args.empty()) return UsageError("db", "give a subcommand", io);
  const Sub* sub = nullptr;
  // The loops keep the last match and registered subcommands are scanned after the built-in ones,
  // so a registered subcommand with a built-in's name takes its place.
  for (const Sub& s : kSubs) {
    if (s.name == args[0]) sub = &s;
  }
  for (const Sub& s : RegisteredSubs()) {
    if (s.name == args[0]) sub = &s;
  }
  // The GeoPackage names get this message only when no registered subcommand claimed them.
  if (sub == nullptr && (args[0] == "export-gpkg" || args[0] == "import-gpkg")) {
    return Fail(args[0], "this zylgeo was built without GDAL, which reads and writes GeoPackage",
                io, kExitFailure);
  }
  if (sub == nullptr) return UsageError("db", "unknown subcommand " + Quote(args[0]), io);
  ParsedArgs parsed;
  std::string error;
  // Options are parsed from the arguments after the subcommand name; the check below makes
  // positional[0] the database FILE for every subcommand.
  if (!ParseArgs(args.subspan(1), kDbOptions, parsed, error)) return UsageError("db", error, io);
  if (parsed.positional.empty()) return UsageError("db", "give the database FILE", io);
  // An Exception raised by a subcommand becomes a message prefixed with its name and the exit
  // status kExitFailure.
  try {
    return sub->run(parsed, io);
  } catch (const Exception& e) {
    return Fail(sub->name, e.what(), io, kExitFailure);
  }
}

}  // namespace

// Appends; because RunDb keeps the last match, a later registration of a name wins over an earlier
// one.
db::SubRegistrar::SubRegistrar(std::string_view Name, SubHandler Run) {
  RegisteredSubs().push_back(Sub{Name, Run});
}

// The help's entry-line description follows WriteEntryLine's columns, and its exit statuses match
// the codes this file returns.
const Command kDbCommand{
    "db", "create, inspect, search, edit and compact a geographic database",
    "Usage: zylgeo db SUBCOMMAND FILE [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "FILE names the database; its extension is ignored (world, world.dat and\n"
    "world.zylgds all mean the seven files world.zylgds, world.zylgdd and\n"
    "world.zylgi0 .. world.zylgi4).\n"
    "\n"
    "Subcommands:\n"
    "  create FILE [--description TEXT]   a new, empty database\n"
    "  info FILE                          system data and the number of entries per kind\n"
    "  list FILE                          every entry, one tab-separated line each\n"
    "  find FILE --id ID                  the entry with this identifier\n"
    "  find FILE --name NAME [--kind K]   entries with this exact name (and kind)\n"
    "  find FILE --box S,N,W,E            entries whose box meets this box (degrees)\n"
    "  add-town FILE NAME LAT LON [--altitude M] [--class N] [--tag N] [--state N]\n"
    "           [--date DAYS]             adds a town, prints its entry and identifier\n"
    "  delete FILE ID...                  deletes the entries with these identifiers\n"
    "  check FILE                         verifies the files without changing them;\n"
    "                                     exit status 1 when they are damaged\n"
    "  compact FILE                       drops orphaned blocks from the data file\n"
    "  export-geojson FILE [OUT]          entries as GeoJSON features (standard output\n"
    "                                     without OUT); the parts of an imported feature\n"
    "                                     form one feature of its type again\n"
    "  import-geojson FILE [IN] [--kind K] [--name-property P]\n"
    "                                     adds the features of a GeoJSON text (standard\n"
    "                                     input without IN); see GeoJSON below\n"
    "  export-gpkg FILE OUT.gpkg [--layer NAME]\n"
    "                                     entries as an OGC GeoPackage (one layer, named\n"
    "                                     after FILE by default): the features of\n"
    "                                     export-geojson with their fields, EPSG:4326,\n"
    "                                     the database's description as the layer's\n"
    "  import-gpkg FILE IN.gpkg [--layer NAME] [--kind K] [--name-property P]\n"
    "                                     adds the features of a GeoPackage layer (the\n"
    "                                     only one, or NAME) as import-geojson does;\n"
    "                                     both need GDAL\n"
    "  import-topojson FILE [IN] [--object NAME] [--kind K] [--name-property P]\n"
    "           [--tag N]                 adds every ring (closed; class 0 outer, 1 hole)\n"
    "                                     and line of a TopoJSON topology, of one object or\n"
    "                                     all; kind border, names from property 'name' (else\n"
    "                                     the identifier, else the object's name);\n"
    "                                     standard input without IN\n"
    "\n"
    "Entry lines: entry number, identifier, kind, name, southern and northern\n"
    "latitude, western and eastern longitude, then the number of polygon points or\n"
    "BLOB bytes ('-' for towns). Opening a database repairs stale index files.\n"
    "\n"
    "GeoJSON: a Point is stored as a town, a LineString as a road, each ring of\n"
    "a Polygon as a border (--kind K, else the property 'kind', sets the kind of\n"
    "all; a town must be a Point); MultiPoint, MultiLineString, MultiPolygon and\n"
    "GeometryCollection as one entry per point, line or ring. All entries of a\n"
    "feature share its name: the property P, else the first of name, NAME,\n"
    "name_en, ADMIN and A3 it has; and the properties class, tag, date and\n"
    "altitude (properties without such a field are not stored). A third\n"
    "coordinate is the altitude of a point and ignored in lines and rings. A\n"
    "feature that one entry holds (a Point without a third coordinate, a\n"
    "LineString, a Polygon without holes) keeps the property state in the state\n"
    "field; every entry of any other feature holds there its place in it (0x47 in\n"
    "the top byte; feature and member type, first part, hole, third coordinate,\n"
    "part number), from which export-geojson joins the parts into one feature of\n"
    "the original type again, also when some of them were deleted since.\n"
    "Coordinates are stored as 32-bit floats (about 7 significant digits) and\n"
    "written as the shortest decimals that read back as those floats.\n"
    "\n"
    "Exit status: 0 success; 2 bad arguments or an unknown identifier; 1 a file\n"
    "could not be read or written, or check found damage; 3 import-geojson or\n"
    "import-topojson stored what it could, but left out features or parts of them\n"
    "(named on standard error: skipped features, properties without a field,\n"
    "names the record cannot hold, empty members).\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_HELP,
    RunDb};

const CommandRegistrar kDbCommandRegistrar(kDbCommand, 500);

}  // namespace zyl::cli
