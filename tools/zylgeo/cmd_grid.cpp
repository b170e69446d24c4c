// Subcommands of the UTM and UPS grids: utm, utm-inverse, ups, ups-inverse
// and zone. Thin wrappers over the geodesy module: they read and check the
// fields, call one conversion and format its result.
#include <cmath>
#include <string>

#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {

namespace {

using Fields = std::span<const std::string_view>;

// Line of a grid position: "EASTING NORTHING HEMISPHERE".
void AppendGrid(double easting, double northing, bool south, int decimals, std::string& line) {
  // Implements the UTM and UPS grid subcommands and the zone lookup, each as a converter passed to
  // RunGeoPoints together with a field-count spec. The forward converters read LAT LON and produce
  // a zone, easting, northing and hemisphere, while the inverse converters read metres plus a zone
  // or hemisphere and produce LAT LON. AppendGrid and AppendPosition format these two kinds of
  // output. UtmZone refuses latitudes outside the UTM domain, and ReadHemisphereField lets the
  // --south option supply the hemisphere for input lines that give none.
  line += FormatFixed(easting, decimals);
  line += ' ';
  line += FormatFixed(northing, decimals);
  line += ' ';
  // The forward commands pass latitude < 0 as south, so latitude 0 is printed as north.
  line += HemisphereName(south);
}

// Overwrites line with "LAT LON". The longitude from an inverse projection is normalised first,
// and CheckPosition can still refuse the point, leaving its message in error.
bool AppendPosition(double latitude, double longitude, int decimals, std::string& line,
                    std::string& error) {
  longitude = NormalizeLongitude(longitude);
  if (!CheckPosition(latitude, longitude, error)) return false;
  line = FormatFixed(latitude, decimals);
  line += ' ';
  line += FormatFixed(longitude, decimals);
  return true;
}

// Optional trailing hemisphere field; --south is the default for lines without one.
bool ReadHemisphereField(Fields f, size_t index, const GeoOptions& o, bool& south,
                         std::string& error) {
  // The default is set first, so a line without the optional field keeps the --south value. index
  // is 3 for utm-inverse and 2 for ups-inverse.
  south = o.south;
  // Short-circuits: ReadHemisphere runs only when the field exists, and its failure message goes
  // into error.
  return f.size() <= index || ReadHemisphere(f[index], south, error);
}

// Zone 0 would project about Greenwich with a meaningless zone; a user asking
// for UTM outside its domain has made a mistake, so it is an error.
bool UtmZone(Fields f, double latitude, double longitude, int32_t& zone, char16_t& letter,
             std::string& error) {
  // A zone of 0 marks a point outside the UTM domain, and the letter is then not used.
  GeoToUTMZone(latitude, longitude, zone, letter);
  if (zone != 0) return true;
  // f[0] is the latitude text as typed, so the message quotes the user's input, not the parsed
  // number.
  error = "latitude " + Quote(f[0]) + " is outside the UTM domain -80..84 (use 'zylgeo ups')";
  return false;
}

bool ConvertUtm(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double latitude = 0;
  double longitude = 0;
  int32_t zone = 0;
  char16_t letter = u' ';
  if (!ReadLatLong(f, latitude, longitude, error)) return false;
  // Longitude 180 is folded to -180 before both the zone lookup and the projection, so it falls in
  // zone 1 as the help text states.
  longitude = FoldAntimeridian(longitude);
  if (!UtmZone(f, latitude, longitude, zone, letter, error)) return false;
  double easting = 0;
  double northing = 0;
  // The projection uses the zone UtmZone found, including the Norway and Svalbard exceptions, not
  // one recomputed from the longitude.
  LatLongToUTM(latitude, longitude, o.ellipsoid, zone, easting, northing);
  // The output starts with the zone number and band letter, for example "33U". The char16_t letter
  // is narrowed to one byte here.
  line = std::to_string(zone);
  line += static_cast<char>(letter);
  line += ' ';
  // The false northing is added exactly for negative latitudes.
  AppendGrid(easting, northing, latitude < 0, o.metre_decimals, line);
  return true;
}

bool ConvertUtmInverse(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double easting = 0;
  double northing = 0;
  int32_t zone = 0;
  bool south = false;
  // The {3, 4} spec ensures that f[0] to f[2] exist, and the hemisphere at index 3 is optional.
  if (!ReadMetres(f[0], "easting", easting, error) ||
      !ReadMetres(f[1], "northing", northing, error)) {
    return false;
  }
  // A parse failure and an out-of-range number give the same message. For example, 0 or 61 is
  // refused, as is any text ParseInteger does not accept.
  if (!ParseInteger(f[2], zone) || zone < 1 || zone > 60) {
    error = "zone " + Quote(f[2]) + " is not a whole number 1..60";
    return false;
  }
  if (!ReadHemisphereField(f, 3, o, south, error)) return false;
  double latitude = 0;
  double longitude = 0;
  // The resulting longitude is not checked against the zone. AppendPosition only normalises it and
  // checks the position's range.
  UTMToLatLong(easting, northing, zone, south, o.ellipsoid, latitude, longitude);
  return AppendPosition(latitude, longitude, o.degree_decimals, line, error);
}

bool ConvertUps(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double latitude = 0;
  double longitude = 0;
  if (!ReadLatLong(f, latitude, longitude, error)) return false;
  double easting = 0;
  double northing = 0;
  // Unlike utm, there is no domain check and no antimeridian folding. Any latitude is projected
  // from the pole of the hemisphere its sign gives.
  LatLongToUPS(latitude, longitude, o.ellipsoid, easting, northing);
  // AppendGrid only appends, so line must be emptied first for this command, which has no zone
  // prefix.
  line.clear();
  AppendGrid(easting, northing, latitude < 0, o.metre_decimals, line);
  return true;
}

bool ConvertUpsInverse(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double easting = 0;
  double northing = 0;
  bool south = false;
  if (!ReadMetres(f[0], "easting", easting, error) ||
      !ReadMetres(f[1], "northing", northing, error) ||
      !ReadHemisphereField(f, 2, o, south, error)) {
    return false;
  }
  double latitude = 0;
  double longitude = 0;
  UPSToLatLong(easting, northing, south, o.ellipsoid, latitude, longitude);
  return AppendPosition(latitude, longitude, o.degree_decimals, line, error);
}

// The options are unused because the zone and band depend on latitude and longitude alone, so no
// ellipsoid is needed.
bool ConvertZone(Fields f, const GeoOptions&, std::string& line, std::string& error) {
  double latitude = 0;
  double longitude = 0;
  int32_t zone = 0;
  char16_t letter = u' ';
  if (!ReadLatLong(f, latitude, longitude, error)) return false;
  // This uses the same folding as ConvertUtm, so both commands give the same zone for longitude
  // 180, namely zone 1.
  if (!UtmZone(f, latitude, FoldAntimeridian(longitude), zone, letter, error)) return false;
  line = std::to_string(zone);
  line += static_cast<char>(letter);
  return true;
}

// Forward conversions take the hemisphere from the sign of the latitude, so only the inverse list
// below adds --south.
constexpr OptionSpec kForwardOptions[] = {kEllipsoidOption, kPrecisionOption};
constexpr OptionSpec kInverseOptions[] = {kEllipsoidOption, kPrecisionOption, kSouthOption};

int RunUtm(Args args, Io& io) {
  return RunGeoPoints("utm", args, kForwardOptions, {2, 2, "LAT LON"}, ConvertUtm, io);
}

int RunUtmInverse(Args args, Io& io) {
  // Three or four fields are accepted, and the fourth is the hemisphere.
  return RunGeoPoints("utm-inverse", args, kInverseOptions,
                      {3, 4, "EASTING NORTHING ZONE [HEMISPHERE]"}, ConvertUtmInverse, io);
}

int RunUps(Args args, Io& io) {
  return RunGeoPoints("ups", args, kForwardOptions, {2, 2, "LAT LON"}, ConvertUps, io);
}

int RunUpsInverse(Args args, Io& io) {
  // Two or three fields are accepted, and the third is the hemisphere.
  return RunGeoPoints("ups-inverse", args, kInverseOptions, {2, 3, "EASTING NORTHING [HEMISPHERE]"},
                      ConvertUpsInverse, io);
}

int RunZone(Args args, Io& io) {
  // Takes an empty option list, since the zone output has no decimals and uses no ellipsoid.
  return RunGeoPoints("zone", args, {}, {2, 2, "LAT LON"}, ConvertZone, io);
}

}  // namespace

const Command kUtmCommand{
    "utm", "geographic position to UTM zone, easting and northing",
    "Usage: zylgeo utm [LAT LON] [OPTIONS]\n"
    "\n"
    "Converts a geographic position to UTM grid coordinates.\n"
    "\n"
    "Input:  LAT LON in decimal degrees; latitude -80..84 (the UTM domain),\n"
    "        longitude -180..180 (180 is taken as -180, where zone 1 begins).\n"
    "        Without LAT LON, one point per line is read from standard input.\n"
    "Output: ZONE EASTING NORTHING HEMISPHERE, for example\n"
    "          33U 391390.731 5817855.241 north\n"
    "        ZONE is the zone number with its latitude band letter (the Norway\n"
    "        and Svalbard exceptions apply); EASTING and NORTHING are metres;\n"
    "        HEMISPHERE is north, or south when the northing carries the false\n"
    "        northing of 10000000 m (negative latitudes).\n"
    "        A latitude outside the UTM domain is an error (exit status 2); the\n"
    "        polar caps are covered by 'zylgeo ups'.\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunUtm};

const Command kUtmInverseCommand{
    "utm-inverse", "UTM easting, northing and zone to geographic position",
    "Usage: zylgeo utm-inverse [EASTING NORTHING ZONE [HEMISPHERE]] [OPTIONS]\n"
    "\n"
    "Converts UTM grid coordinates to a geographic position.\n"
    "\n"
    "Input:  EASTING NORTHING in metres, ZONE a whole number 1..60 (no band\n"
    "        letter: '33S' would be ambiguous), and optionally HEMISPHERE:\n"
    "        north, south, n or s. A point without HEMISPHERE is north unless\n"
    "        --south is given.\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: LAT LON in decimal degrees (9 decimals by default), for example\n"
    "          52.500000000 13.400000000\n"
    "        The longitude is brought into -180..180; it is not checked against\n"
    "        the zone.\n"
    "\n"
    "Options:\n"
    "  -s, --south         southern hemisphere (false northing 10000000 m) for\n"
    "                      points that name no hemisphere\n" ZYLGEO_HELP_ELLIPSOID
        ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunUtmInverse};

const Command kUpsCommand{
    "ups", "geographic position to UPS easting and northing",
    "Usage: zylgeo ups [LAT LON] [OPTIONS]\n"
    "\n"
    "Converts a geographic position to Universal Polar Stereographic grid\n"
    "coordinates (scale 0.994 at the pole, false easting and northing 2000000 m).\n"
    "\n"
    "Input:  LAT LON in decimal degrees, latitude -90..90, longitude -180..180.\n"
    "        Any latitude is projected from the pole of its own hemisphere\n"
    "        (0 and above: north); the UPS grid proper covers 84..90 north and\n"
    "        80..90 south.\n"
    "        Without LAT LON, one point per line is read from standard input.\n"
    "Output: EASTING NORTHING HEMISPHERE, metres, for example\n"
    "          2277728.696 1518959.788 north\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunUps};

const Command kUpsInverseCommand{
    "ups-inverse", "UPS easting and northing to geographic position",
    "Usage: zylgeo ups-inverse [EASTING NORTHING [HEMISPHERE]] [OPTIONS]\n"
    "\n"
    "Converts Universal Polar Stereographic grid coordinates to a geographic\n"
    "position.\n"
    "\n"
    "Input:  EASTING NORTHING in metres and optionally HEMISPHERE: north,\n"
    "        south, n or s. A point without HEMISPHERE is on the north polar\n"
    "        grid unless --south is given.\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: LAT LON in decimal degrees (9 decimals by default); at a pole the\n"
    "        longitude is 180 (north) or 0 (south).\n"
    "\n"
    "Options:\n"
    "  -s, --south         south polar grid for points that name no "
    "hemisphere\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunUpsInverse};

const Command kZoneCommand{
    "zone", "UTM zone and latitude band of a geographic position",
    "Usage: zylgeo zone [LAT LON]\n"
    "\n"
    "Prints the UTM zone number and latitude band letter of a position, for\n"
    "example 33U, with the Norway (32V) and Svalbard (31X, 33X, 35X, 37X)\n"
    "exceptions.\n"
    "\n"
    "Input:  LAT LON in decimal degrees; latitude -80..84, longitude -180..180\n"
    "        (180 is taken as -180, zone 1). A latitude outside -80..84 is an\n"
    "        error (exit status 2).\n"
    "        Without LAT LON, one point per line is read from standard input.\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_HELP,
    RunZone};

const CommandRegistrar kUtmCommandRegistrar(kUtmCommand, 100);
const CommandRegistrar kUtmInverseCommandRegistrar(kUtmInverseCommand, 101);
const CommandRegistrar kUpsCommandRegistrar(kUpsCommand, 102);
const CommandRegistrar kUpsInverseCommandRegistrar(kUpsInverseCommand, 103);
const CommandRegistrar kZoneCommandRegistrar(kZoneCommand, 120);

}  // namespace zyl::cli
