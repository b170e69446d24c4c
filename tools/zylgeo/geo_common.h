// What the geodesy subcommands share: the --ellipsoid, --precision and
// --south options, and the reading of latitudes, longitudes, grid metres and
// hemisphere fields with range checks and messages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "geobasics/zyl_geobasics.h"
#include "tools/zylgeo/cli_args.h"
#include "tools/zylgeo/cli_points.h"

namespace zyl::cli {

inline constexpr OptionSpec kEllipsoidOption{"ellipsoid", 'e', true};
inline constexpr OptionSpec kPrecisionOption{"precision", 'p', true};
inline constexpr OptionSpec kSouthOption{"south", 's', false};

// Help text of the shared options, to be pasted into a command's help.
#define ZYLGEO_HELP_ELLIPSOID                                                    \
  "  -e, --ellipsoid ID  reference ellipsoid, default gelWGS84: an identifier\n" \
  "                      as listed by 'zylgeo ellipsoids', also without the\n"   \
  "                      'gel' prefix and in any letter case (WGS84, int24),\n"  \
  "                      or its ordinal 0..60\n"
#define ZYLGEO_HELP_PRECISION                                                  \
  "  -p, --precision N   decimals of metres, 0..9 (default 3: millimetres);\n" \
  "                      degrees get N+6 decimals (default 9)\n"
#define ZYLGEO_HELP_HELP "  -h, --help          show this help\n"

/// Settings from the shared options.
struct GeoOptions {
  TGeoEllipsoid ellipsoid = gelWGS84;
  int metre_decimals = 3;
  int degree_decimals = 9;
  bool south = false;  ///< --south: southern grid for points that name no hemisphere
};

/// Reads --ellipsoid, --precision and --south (those given) into `options`;
/// false with a message on a bad value.
bool ReadGeoOptions(const ParsedArgs& parsed, GeoOptions& options, std::string& error);

/// Finds an ellipsoid by identifier ("gelWGS84"), by identifier without the
/// "gel" prefix ("WGS84"), either in any ASCII letter case, or by ordinal
/// ("0".."60"). Identifiers differ in more than case, so this is unambiguous.
bool ResolveEllipsoid(std::string_view text, TGeoEllipsoid& ellipsoid);

/// A latitude field: a number in -90..90 degrees.
bool ReadLatitude(std::string_view field, double& latitude, std::string& error);
/// A longitude field named `what` in messages: a number in -180..180 degrees.
bool ReadLongitude(std::string_view field, std::string_view what, double& longitude,
                   std::string& error);
/// A grid coordinate field named `what` in messages: any finite number, metres.
bool ReadMetres(std::string_view field, std::string_view what, double& metres, std::string& error);
/// The fields LAT LON of a point line.
bool ReadLatLong(std::span<const std::string_view> fields, double& latitude, double& longitude,
                 std::string& error);
/// The fields LAT LON [HEIGHT] of a point line; the height is 0 when absent.
bool ReadLatLongHeight(std::span<const std::string_view> fields, double& latitude,
                       double& longitude, double& height, std::string& error);
/// A hemisphere field: "north", "south", "n" or "s", any letter case.
bool ReadHemisphere(std::string_view field, bool& south, std::string& error);

/// Longitude 180 as -180: the same meridian, where zone 1 of the UTM domain
/// (-180 <= lon < 180) begins.
inline double FoldAntimeridian(double longitude) { return longitude == 180 ? -180 : longitude; }

/// A computed longitude brought into -180..180 (values inside are kept).
double NormalizeLongitude(double longitude);

/// "north" or "south".
inline const char* HemisphereName(bool south) { return south ? "south" : "north"; }

/// Checks a computed geographic position: finite, latitude within -90..90.
/// The inverse series give no position for grid coordinates far outside
/// their reach; this turns such garbage into an error.
bool CheckPosition(double latitude, double longitude, std::string& error);

/// Converts one point (field count already checked) under the options.
using GeoConverter = bool (*)(std::span<const std::string_view> fields, const GeoOptions& options,
                              std::string& line, std::string& error);

/// The whole of a conversion subcommand: parses `args` by `specs` and the
/// shared options, then converts the point or the batch (RunPoints).
int RunGeoPoints(std::string_view command, Args args, std::span<const OptionSpec> specs,
                 const PointShape& shape, GeoConverter convert, Io& io);

}  // namespace zyl::cli
