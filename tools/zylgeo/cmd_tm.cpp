// Subcommands of the plain Transverse Mercator projection (scale 1 on the
// central meridian, no false origin): tm and tm-inverse.
#include <cmath>
#include <numbers>
#include <string>

#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/geo_common.h"

namespace zyl::cli {

namespace {

using Fields = std::span<const std::string_view>;

// Degrees per radian as a factor: angles are multiplied by it on the way into LatLongToTM and
// divided by it on the way out of TMToLatLong.
constexpr double kRadPerDeg = std::numbers::pi / 180;

// Reads latitude (-90..90), longitude and central meridian (both -180..180); the point shape of
// RunTm has already made sure that f holds three fields, so f[2] exists.
bool ConvertTm(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double latitude = 0;
  double longitude = 0;
  double lon0 = 0;
  if (!ReadLatLong(f, latitude, longitude, error) ||
      !ReadLongitude(f[2], "central meridian", lon0, error)) {
    return false;
  }
  // The series wants the short way round: 179 is 2 degrees west of -179.
  const double lambda = lon0 + std::remainder(longitude - lon0, 360.0);
  // For LON 179 and LON0 -179, std::remainder(358, 360) is -2, so lambda is -181 and the point
  // lies 2 degrees west of the meridian rather than 358 degrees east.
  double x = 0;
  double y = 0;
  LatLongToTM(latitude * kRadPerDeg, lambda * kRadPerDeg, lon0 * kRadPerDeg, o.ellipsoid, x, y);
  // A non-finite x or y becomes an error message instead of being printed as nan or inf text.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    error = "no projected position for this point";
    return false;
  }
  // The output is "X Y" with metre_decimals decimals, 3 unless --precision is given.
  line = FormatFixed(x, o.metre_decimals);
  line += ' ';
  line += FormatFixed(y, o.metre_decimals);
  return true;
}

// x and y only have to be numbers; only the central meridian is range-checked.
bool ConvertTmInverse(Fields f, const GeoOptions& o, std::string& line, std::string& error) {
  double x = 0;
  double y = 0;
  double lon0 = 0;
  if (!ReadMetres(f[0], "x", x, error) || !ReadMetres(f[1], "y", y, error) ||
      !ReadLongitude(f[2], "central meridian", lon0, error)) {
    return false;
  }
  double phi = 0;
  double lambda = 0;
  TMToLatLong(x, y, lon0 * kRadPerDeg, o.ellipsoid, phi, lambda);
  const double latitude = phi / kRadPerDeg;
  // TMToLatLong can return a longitude past the antimeridian when LON0 lies near it: LON0 179 with
  // a point 2 degrees east gives 181, which NormalizeLongitude turns into -179.
  const double longitude = NormalizeLongitude(lambda / kRadPerDeg);
  // Grid coordinates far from the meridian can make the inverse series give NaN or a latitude
  // beyond 90, and CheckPosition reports that as an error.
  if (!CheckPosition(latitude, longitude, error)) return false;
  // degree_decimals is the precision plus 6, 9 by default.
  line = FormatFixed(latitude, o.degree_decimals);
  line += ' ';
  line += FormatFixed(longitude, o.degree_decimals);
  return true;
}

// Both subcommands take --ellipsoid and --precision; --south is not offered here.
constexpr OptionSpec kOptions[] = {kEllipsoidOption, kPrecisionOption};

int RunTm(Args args, Io& io) {
  // The shape asks for the three fields LAT LON LON0, read from the arguments or one point per
  // line from standard input.
  return RunGeoPoints("tm", args, kOptions, {3, 3, "LAT LON LON0"}, ConvertTm, io);
}

int RunTmInverse(Args args, Io& io) {
  return RunGeoPoints("tm-inverse", args, kOptions, {3, 3, "X Y LON0"}, ConvertTmInverse, io);
}

}  // namespace

// In the help example 45 0 0, X is 0 because the point lies on the central meridian, and Y is the
// distance along that meridian from the equator to 45 degrees.
const Command kTmCommand{
    "tm", "geographic position to Transverse Mercator x, y about a meridian",
    "Usage: zylgeo tm [LAT LON LON0] [OPTIONS]\n"
    "\n"
    "Projects a geographic position with the Transverse Mercator projection about\n"
    "the central meridian LON0: scale 1 on that meridian, origin where it meets\n"
    "the equator, no false easting or northing (UTM is this, scaled by 0.9996\n"
    "and shifted; see 'zylgeo utm').\n"
    "\n"
    "Input:  LAT LON LON0 in decimal degrees; latitude -90..90, longitudes\n"
    "        -180..180. The longitude is taken the short way round from LON0.\n"
    "        The series is accurate to well under a millimetre within 3 degrees\n"
    "        of LON0 and degrades quickly beyond about 4 degrees.\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: X Y in metres, X positive east of LON0, Y negative south of the\n"
    "        equator, for example (45 0 0)\n"
    "          0.000 4984944.378\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunTm};

const Command kTmInverseCommand{
    "tm-inverse", "Transverse Mercator x, y about a meridian to geographic position",
    "Usage: zylgeo tm-inverse [X Y LON0] [OPTIONS]\n"
    "\n"
    "Inverse of 'zylgeo tm': converts Transverse Mercator coordinates about the\n"
    "central meridian LON0 (scale 1, no false origin) to a geographic position.\n"
    "\n"
    "Input:  X Y in metres, LON0 in decimal degrees -180..180.\n"
    "        Without coordinates, one point per line is read from standard input.\n"
    "Output: LAT LON in decimal degrees (9 decimals by default), the longitude\n"
    "        brought into -180..180.\n"
    "\n"
    "Options:\n" ZYLGEO_HELP_ELLIPSOID ZYLGEO_HELP_PRECISION ZYLGEO_HELP_HELP,
    RunTmInverse};

// These namespace-scope objects register both commands during static initialization, before main
// runs.
const CommandRegistrar kTmCommandRegistrar(kTmCommand, 110);
const CommandRegistrar kTmInverseCommandRegistrar(kTmInverseCommand, 111);

}  // namespace zyl::cli
