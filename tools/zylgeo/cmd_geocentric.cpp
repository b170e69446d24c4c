// Subcommands between geographic and geocentric (Earth-centred, Earth-fixed)
// coordinates: geocentric and geographic.
#include <cmath>
#include <string>

#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {

namespace {

using Fields = std::span<const std::string_view>;

// Implements the geocentric and geographic subcommands, which convert between latitude, longitude
// and ellipsoidal height and Earth-centred Cartesian X, Y, Z on the ellipsoid from the options.
// Each Run function passes RunGeoPoints its name, the shared option list, the accepted field count
// and one per-point converter. The converter reads the split fields, calls the geodesy routine and
// writes the output line; on bad input it fills error and returns false. Metres use
// o.metre_decimals and degrees use o.degree_decimals from GeoOptions.
bool ConvertGeocentric(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double latitude = 0;
  double longitude = 0;
  double height = 0;
  // The {2, 3, ...} spec given to RunGeoPoints bounds this line to two or three fields, so the
  // height field is optional.
  if (!ReadLatLongHeight(f, latitude, longitude, height, error)) return false;
  double x = 0;
  double y = 0;
  double z = 0;
  GeoToCartesian(latitude, longitude, height, o.ellipsoid, x, y, z);
  line = FormatFixed(x, o.metre_decimals) + ' ' + FormatFixed(y, o.metre_decimals) + ' ' +
         FormatFixed(z, o.metre_decimals);
  return true;
}

bool ConvertGeographic(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double x = 0;
  double y = 0;
  double z = 0;
  // Indexing f[0] to f[2] relies on the {3, 3, "X Y Z"} spec, which demands exactly three fields.
  // Each field is named in its own error message, and the first bad field stops the others being
  // read.
  if (!ReadMetres(f[0], "X", x, error) || !ReadMetres(f[1], "Y", y, error) ||
      !ReadMetres(f[2], "Z", z, error)) {
    return false;
  }
  double latitude = 0;
  double longitude = 0;
  double height = 0;
  CartesianToGeo(x, y, z, o.ellipsoid, latitude, longitude, height);
  // Squares of coordinates near the double range overflow.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(height)) {
    // A non-finite result becomes a per-point error instead of printing inf or nan as coordinates.
    error = "no geographic position for this point";
    return false;
  }
  line = FormatFixed(latitude, o.degree_decimals) + ' ' +
         FormatFixed(longitude, o.degree_decimals) + ' ' + FormatFixed(height, o.metre_decimals);
  return true;
}

// Both directions share one option list. Neither takes --south, because geocentric coordinates
// carry their own hemisphere in the sign of Z.
constexpr OptionSpec kOptions[] = {kEllipsoidOption, kPrecisionOption};

int RunGeocentric(Args args, Io& io) {
  // The braces give the minimum and maximum number of fields per point, followed by their names.
  return RunGeoPoints("geocentric", args, kOptions, {2, 3, "LAT LON [HEIGHT]"}, ConvertGeocentric,
                      io);
}

int RunGeographic(Args args, Io& io) {
  // Exactly three fields are needed, since an X, Y, Z point has no optional part.
  return RunGeoPoints("geographic", args, kOptions, {3, 3, "X Y Z"}, ConvertGeographic, io);
}

}  // namespace

const Command kGeocentricCommand{
    "geocentric", "geographic position to geocentric X, Y, Z",
    "Usage: zylgeo geocentric [LAT LON [HEIGHT]] [OPTIONS]\n"
    "\n"
    "Converts a geographic position to geocentric (Earth-centred, Earth-fixed)\n"
    "Cartesian coordinates: X towards latitude 0 longitude 0, Y towards 0 90E,\n"
    "Z towards the north pole.\n"
    "\n"
    "Input:  LAT LON in decimal degrees (-90..90, -180..180) and an optional\n"
    "        ellipsoidal HEIGHT in metres (default 0).\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: X Y Z in metres, for example (52 5 100)\n"
    "          3920048.086 342959.768 5002882.147\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunGeocentric};

const Command kGeographicCommand{
    "geographic", "geocentric X, Y, Z to geographic position and height",
    "Usage: zylgeo geographic [X Y Z] [OPTIONS]\n"
    "\n"
    "Inverse of 'zylgeo geocentric': converts geocentric Cartesian coordinates\n"
    "to a geographic position and ellipsoidal height (Bowring's formula in one\n"
    "step, within 2 micrometres of the exact inverse from -10 to +1000 km).\n"
    "\n"
    "Input:  X Y Z in metres.\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: LAT LON in decimal degrees (9 decimals by default) and HEIGHT in\n"
    "        metres; on the polar axis the longitude is 0.\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunGeographic};

const CommandRegistrar kGeocentricCommandRegistrar(kGeocentricCommand, 200);
const CommandRegistrar kGeographicCommandRegistrar(kGeographicCommand, 201);

}  // namespace zyl::cli
