// The countries subcommand: the country table, whole or by code.
#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "geobasics/zyl_geobasics.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {

namespace {

// The option takes a value: --code CODE or -c CODE.
constexpr OptionSpec kCodeOption{"code", 'c', true};

constexpr size_t kColumns = 10;
using Row = std::array<std::string, kColumns>;

// Column order must match the header row in RunCountries and kRightAligned; centres get two
// decimals, capital positions four, and an empty capital becomes '-' so every row has ten
// non-empty cells.
Row CountryRow(const TCountryData& c) {
  return {std::string(c.Name.Bytes()),
          std::string(c.Fips10.Bytes()),
          std::string(c.ISO3166_2.Bytes()),
          std::string(c.ISO3166_3.Bytes()),
          FormatFixed(c.CLat, 2),
          FormatFixed(c.CLong, 2),
          c.Capital.Empty() ? std::string("-") : std::string(c.Capital.Bytes()),
          FormatFixed(c.CapLat, 4),
          FormatFixed(c.CapLong, 4),
          std::to_string(c.CapAlt)};
}

int RunCountries(Args args, Io& io) {
  constexpr OptionSpec specs[] = {kCodeOption};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, specs, parsed, error)) return UsageError("countries", error, io);
  // The command takes no positional arguments; the first one found is named in the error.
  if (!parsed.positional.empty()) {
    return UsageError("countries", "unexpected argument " + Quote(parsed.positional[0]), io);
  }
  const auto code = parsed.Value(kCodeOption.long_name);
  std::vector<Row> rows{
      {"# name", "fips", "iso2", "iso3", "lat", "lon", "capital", "cap_lat", "cap_lon", "cap_alt"}};
  // With no --code every country is kept; otherwise a row is kept when the code equals its FIPS,
  // alpha-2 or alpha-3 code in any letter case, so one two-letter code can yield two rows.
  for (const TCountryData& c : CountryData) {
    if (!code || EqualsIgnoreCase(*code, c.Fips10.Bytes()) ||
        EqualsIgnoreCase(*code, c.ISO3166_2.Bytes()) ||
        EqualsIgnoreCase(*code, c.ISO3166_3.Bytes())) {
      rows.push_back(CountryRow(c));
    }
  }
  // Only the header remains, so the given code matched no country, and the exit status is the
  // usage one.
  if (rows.size() == 1) {
    io.err << "zylgeo countries: no country with the code " << Quote(*code) << '\n';
    return kExitUsage;
  }
  // Latitude, longitude and altitude columns are right-aligned so their decimals line up; names
  // and codes are left-aligned.
  constexpr std::array<bool, kColumns> kRightAligned = {false, false, false, false, true,
                                                        true,  false, true,  true,  true};
  WriteTable(rows, kRightAligned, io.out);
  return kExitOk;
}

}  // namespace

// The help text lists the columns in the order CountryRow builds them.
const Command kCountriesCommand{
    "countries", "the table of countries: codes, centres, capitals",
    "Usage: zylgeo countries [--code CODE]\n"
    "\n"
    "Lists the 231 countries and territories of the country table, sorted by\n"
    "name, as a table with aligned columns (two blanks between columns) under a\n"
    "header line that starts with '#':\n"
    "  name          English name\n"
    "  fips          FIPS 10-4 code\n"
    "  iso2, iso3    ISO 3166-1 alpha-2 and alpha-3 codes\n"
    "  lat, lon      approximate centre, decimal degrees\n"
    "  capital       the capital, '-' where there is none\n"
    "  cap_lat, cap_lon  its position, decimal degrees (the centre where none)\n"
    "  cap_alt       its altitude, metres\n"
    "\n"
    "Options:\n"
    "  -c, --code CODE     only the rows with this FIPS, alpha-2 or alpha-3 code,\n"
    "                      in any letter case; a two-letter code may match one\n"
    "                      country by FIPS and another by ISO ('ag': Algeria by\n"
    "                      FIPS, Antigua and Barbuda by ISO). No match: exit 2.\n" ZYLGEO_HELP_HELP,
    RunCountries};

const CommandRegistrar kCountriesCommandRegistrar(kCountriesCommand, 400);

}  // namespace zyl::cli
