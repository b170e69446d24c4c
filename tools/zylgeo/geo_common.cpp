// What the geodesy subcommands share: options and checked fields.
#include "tools/zylgeo/geo_common.h"

#include <cmath>

#include "platform/rtl/zyl_encoding.h"

namespace zyl::cli {

namespace {

// On failure the message names the field and quotes the text, e.g. latitude "abc" is not a number.
bool ReadNumberField(std::string_view field, std::string_view what, double& value,
                     std::string& error) {
  if (ParseNumber(field, value)) return true;
  error = std::string(what) + " " + Quote(field) + " is not a number";
  return false;
}

}  // namespace

// Text that starts with a digit is taken only as an ordinal in 0..GeoEllipsoidCount-1; otherwise
// it is tried as an identifier, then with "gel" put in front.
bool ResolveEllipsoid(std::string_view text, TGeoEllipsoid& ellipsoid) {
  int32_t ordinal = 0;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    if (!ParseInteger(text, ordinal) || ordinal < 0 || ordinal >= GeoEllipsoidCount) return false;
    ellipsoid = static_cast<TGeoEllipsoid>(ordinal);
    return true;
  }
  const String id = Utf8ToString(text);
  // If the text already starts with "gel" in any case, the prefixed retry is skipped, so "gelFoo"
  // is never looked up as "gelgelFoo".
  if (EllipsoidFromId(id, ellipsoid)) return true;
  // "WGS84" for gelWGS84; "gelgelWGS84" never names one.
  return !(text.size() >= 3 && EqualsIgnoreCase(text.substr(0, 3), "gel")) &&
         EllipsoidFromId(u"gel" + id, ellipsoid);
}

// Only the options that are given change `options`; the others keep the defaults of GeoOptions.
bool ReadGeoOptions(const ParsedArgs& parsed, GeoOptions& options, std::string& error) {
  if (const auto id = parsed.Value(kEllipsoidOption.long_name)) {
    if (!ResolveEllipsoid(*id, options.ellipsoid)) {
      error = "unknown ellipsoid " + Quote(*id) + " (see 'zylgeo ellipsoids')";
      return false;
    }
  }
  if (const auto p = parsed.Value(kPrecisionOption.long_name)) {
    int32_t n = 0;
    if (!ParseInteger(*p, n) || n < 0 || n > 9) {
      error = "precision " + Quote(*p) + " is not a whole number 0..9";
      return false;
    }
    options.metre_decimals = n;
    // Degrees get six more decimals than metres: with the default 3, 9 decimals of a degree of
    // latitude are about 0.1 mm, finer than the millimetre.
    options.degree_decimals = n + 6;
  }
  // --south can only switch the southern grid on; leaving it out keeps the current value.
  if (parsed.Has(kSouthOption.long_name)) options.south = true;
  return true;
}

bool ReadLatitude(std::string_view field, double& latitude, std::string& error) {
  if (!ReadNumberField(field, "latitude", latitude, error)) return false;
  // Both ends are inclusive, and a NaN fails both comparisons and is reported as outside the
  // range.
  if (latitude >= -90 && latitude <= 90) return true;
  error = "latitude " + Quote(field) + " is outside -90..90";
  return false;
}

bool ReadLongitude(std::string_view field, std::string_view what, double& longitude,
                   std::string& error) {
  if (!ReadNumberField(field, what, longitude, error)) return false;
  // Both -180 and 180 are accepted.
  if (longitude >= -180 && longitude <= 180) return true;
  error = std::string(what) + " " + Quote(field) + " is outside -180..180";
  return false;
}

// No range check: any value that ParseNumber accepts is returned.
bool ReadMetres(std::string_view field, std::string_view what, double& metres, std::string& error) {
  return ReadNumberField(field, what, metres, error);
}

bool ReadLatLong(std::span<const std::string_view> fields, double& latitude, double& longitude,
                 std::string& error) {
  // Short-circuits: after a bad latitude the longitude is not read, and the message is about the
  // latitude.
  return ReadLatitude(fields[0], latitude, error) &&
         ReadLongitude(fields[1], "longitude", longitude, error);
}

bool ReadLatLongHeight(std::span<const std::string_view> fields, double& latitude,
                       double& longitude, double& height, std::string& error) {
  // height is reset first, so a two-field line yields 0; the third field is read only when it is
  // present.
  height = 0;
  return ReadLatLong(fields, latitude, longitude, error) &&
         (fields.size() < 3 || ReadMetres(fields[2], "height", height, error));
}

bool ReadHemisphere(std::string_view field, bool& south, std::string& error) {
  if (EqualsIgnoreCase(field, "north") || EqualsIgnoreCase(field, "n")) {
    south = false;
    return true;
  }
  if (EqualsIgnoreCase(field, "south") || EqualsIgnoreCase(field, "s")) {
    south = true;
    return true;
  }
  error = "hemisphere " + Quote(field) + " is not north or south";
  return false;
}

// Values inside the range are kept, so 180 stays 180; outside, std::remainder folds 181 to -179
// and 540 to -180 (540/360 = 1.5 rounds to the even 2).
double NormalizeLongitude(double longitude) {
  if (longitude >= -180 && longitude <= 180) return longitude;
  return std::remainder(longitude, 360.0);  // -180..180
}

// The longitude is only checked for being finite; the latitude must also lie within -90..90.
bool CheckPosition(double latitude, double longitude, std::string& error) {
  if (std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90) {
    return true;
  }
  error = "no geographic position for these grid coordinates (too far from the origin)";
  return false;
}

// Parses the options, then lets RunPoints call convert once per point through a lambda that
// captures options by reference; options lives until RunPoints returns.
int RunGeoPoints(std::string_view command, Args args, std::span<const OptionSpec> specs,
                 const PointShape& shape, GeoConverter convert, Io& io) {
  ParsedArgs parsed;
  GeoOptions options;
  std::string error;
  // Any argument or option error ends the run as a usage error before a point is read.
  if (!ParseArgs(args, specs, parsed, error) || !ReadGeoOptions(parsed, options, error)) {
    return UsageError(command, error, io);
  }
  return RunPoints(
      command, parsed.positional, shape,
      [&](std::span<const std::string_view> fields, std::string& line, std::string& err) {
        return convert(fields, options, line, err);
      },
      io);
}

}  // namespace zyl::cli
