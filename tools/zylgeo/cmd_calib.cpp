// The calib subcommand: calibration files of the map view, whatever their
// model. info summarises a set, pix2geo and geo2pix convert through it (one
// point or a batch from standard input), validate reads it strictly.
#include "tools/zylgeo/cmd_calib.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "geomap/zyl_caldata.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"
#include "tools/zylgeo/cli_format.h"
#include "tools/zylgeo/cli_points.h"

namespace zyl::cli {

namespace calib {

namespace {

// The options of every calib action; --model is given 0 as its short form.
constexpr OptionSpec kOptions[] = {
    {"id", 'i', true},  {"size", 's', true}, {"precision", 'p', true}, {"map", 'm', true},
    {"model", 0, true}, {"zone", 'z', true}, {"caption", 'c', true}};

// Fills only the options that were given; the others keep their TCalibOptions defaults. --map,
// --model, --zone and --caption are not read here; they stay in parsed, which RunCalib copies into
// o.parsed.
bool ReadOptions(const ParsedArgs& parsed, TCalibOptions& o, std::string& error) {
  if (const auto id = parsed.Value("id")) o.id = Utf8ToString(*id);
  if (const auto size = parsed.Value("size")) {
    // Either 'x' or ',' separates the two numbers: "800x600" and "800,600" both give width 800 and
    // height 600, while "800" alone is refused.
    const std::size_t sep = size->find_first_of("x,");
    if (sep == std::string_view::npos || !ParseInteger(size->substr(0, sep), o.width) ||
        !ParseInteger(size->substr(sep + 1), o.height) || o.width < 0 || o.height < 0) {
      error = "bad image size " + Quote(*size) + " (expected WIDTHxHEIGHT)";
      return false;
    }
  }
  if (const auto p = parsed.Value("precision")) {
    int32_t d = 0;
    // The upper bound 17 matches FormatFixed's clamp, so an accepted precision is never silently
    // cut.
    if (!ParseInteger(*p, d) || d < 0 || d > 17) {
      error = "bad precision " + Quote(*p) + " (0..17)";
      return false;
    }
    o.decimals = d;
  }
  return true;
}

}  // namespace

// Reads the set into a calibration engine. The engine's reader answers
// false for sets of the point-based models although it read them, so the
// set is first looked up with ParseCalibData, which tells a missing set
// from a read one. A missing file or set is reported here; malformed sets
// raise EZYLGeoMapError.
bool LoadSet(const String& file, const TCalibOptions& o, TGeoCalibration& cal, Io& io) {
  std::string error;
  TCalibData record;
  TCalibModel model = cmUndefined;
  // The file is checked first, so a missing file reads as "cannot open" rather than "no
  // calibration set".
  if (!FileExists(file)) {
    error = "cannot open " + QuoteFile(StringToUtf8(file));
  } else if (!ParseCalibData(file, o.id, record, model)) {
    error = "no calibration set" +
            (o.id.empty() ? std::string() : " with id " + Quote(StringToUtf8(o.id))) + " in " +
            QuoteFile(StringToUtf8(file));
  }
  if (!error.empty()) {
    io.err << "zylgeo calib: " << error << "\n";
    return false;
  }
  cal.SetName(u"calib");
  // The tool loads no image; --size stands for the one the set belongs to.
  cal.SetMapImageProvider([w = o.width, h = o.height] {
    return TGeoCalibration::TMapImageInfo{w, h, String()};
  });
  cal.LoadCalDataFromXML(file, o.id);
  return true;
}

namespace {

// Latitude first, then longitude, both to the same number of decimals: (48.1, 11.5, 3) gives
// "48.100 11.500".
std::string Coord(double lat, double lon, int decimals) {
  return FormatFixed(lat, decimals) + " " + FormatFixed(lon, decimals);
}

int RunInfo(const String& file, const TCalibOptions& o, Io& io) {
  TGeoCalibration cal;
  if (!LoadSet(file, o, cal, io)) return kExitFailure;
  const TCalibData& d = cal.CalibData();
  int32_t linePoints = 0;
  // The loop runs from 1 to NumCalLines, so CalLines[0] is not counted.
  for (int32_t k = 1; k <= d.NumCalLines; ++k) linePoints += d.CalLines[k].NumPoints;
  double qx = 0, qy = 0;
  // Fills qx and qy, which are printed as the quality line below.
  cal.CalibQuality(qx, qy);
  // Labels for d.Corners[0] to d.Corners[3], in index order.
  const char* names[] = {"top-left", "bottom-left", "bottom-right", "top-right"};
  io.out << "model: " << StringToUtf8(CalibModelNames[cal.CalibModel()]) << "\n"
         << "map: " << StringToUtf8(d.MapFName) << "\n"
         << "caption: " << StringToUtf8(d.Caption) << "\n";
  for (int c = 0; c < 4; ++c) {
    io.out << "corner " << names[c] << ": "
           << Coord(d.Corners[static_cast<std::size_t>(c)].Latit,
                    d.Corners[static_cast<std::size_t>(c)].Longit, 5)
           << "\n";
  }
  io.out << "resolution: " << FormatFixed(d.Resolution, 3) << " m/pixel\n"
         << "quality: " << FormatFixed(qx, 3) << " " << FormatFixed(qy, 3) << " (rms pixels, x y)\n"
         << "calibration lines: " << d.NumCalLines << " (" << linePoints << " points)\n"
         << "calibration points: " << d.NumCalQuads << "\n";
  // A zone outside 1..60 prints no UTM line.
  if (d.UTMZone >= 1 && d.UTMZone <= 60) {
    io.out << "utm zone: " << d.UTMZone << (d.UTMSouth ? " south" : " north") << "\n";
  }
  // An ellipsoid index past the end of the table prints "?" instead of reading beyond
  // GeoEllipsoidId.
  io.out << "ellipsoid: "
         << StringToUtf8(d.Ellipsoid < GeoEllipsoidCount ? GeoEllipsoidId[d.Ellipsoid] : u"?")
         << "\n";
  // A failed write to io.out, such as to a closed pipe, turns into kExitFailure.
  return io.out ? kExitOk : kExitFailure;
}

// toGeo is true for pix2geo and false for geo2pix. The set is loaded once, and that one engine
// converts every point of a batch.
int RunConvert(bool toGeo, const String& file, std::span<const std::string_view> points,
               const TCalibOptions& o, Io& io) {
  TGeoCalibration cal;
  if (!LoadSet(file, o, cal, io)) return kExitFailure;
  // The lambda captures cal, o and toGeo by reference; they outlive the RunPoints call that uses
  // it. RunPoints has already checked the shape {2, 2, ...}, so f always holds exactly two fields.
  const PointConverter convert = [&](std::span<const std::string_view> f, std::string& line,
                                     std::string& message) {
    if (toGeo) {
      int32_t x = 0, y = 0;
      // Pixel fields must parse as integers; the error text tells the user to give whole numbers.
      if (!ParseInteger(f[0], x) || !ParseInteger(f[1], y)) {
        message = "pixel coordinates must be whole numbers";
        return false;
      }
      bool validLat = false, validLon = false;
      const double lat = cal.CalcLatitude(x, y, validLat);
      const double lon = cal.CalcLongitude(x, y, validLon);
      // Either flag being false rejects the pixel, even if the other coordinate was computed.
      if (!validLat || !validLon) {
        message = "the calibration cannot convert this pixel";
        return false;
      }
      line = Coord(lat, lon, o.decimals);
      return true;
    }
    // Input is latitude then longitude, the same order pix2geo prints, so the output of one can be
    // fed to the other line by line.
    double lat = 0, lon = 0;
    if (!ParseNumber(f[0], lat) || !ParseNumber(f[1], lon)) {
      message = "bad number";
      return false;
    }
    int32_t x = 0, y = 0;
    // The pixel comes back as integers, so --precision has no effect on this direction.
    if (!cal.CalcPixelCoords(lat, lon, x, y)) {
      message = "the calibration cannot convert this position";
      return false;
    }
    line = std::to_string(x) + " " + std::to_string(y);
    return true;
  };
  // Both directions take exactly two fields; only the names shown in messages differ.
  return RunPoints(kCommand, points, {2, 2, toGeo ? "X Y" : "LAT LON"}, convert, io);
}

int RunValidate(const String& file, const TCalibOptions& o, Io& io) {
  TGeoCalibration cal;
  if (!LoadSet(file, o, cal, io)) return kExitFailure;
  // Reached only when LoadSet has returned. A malformed set has already left as an exception, so
  // on failure the message is the reader's own.
  io.out << "ok: " << StringToUtf8(CalibModelNames[cal.CalibModel()]) << ", "
         << cal.CalibData().NumCalLines << " lines, " << cal.CalibData().NumCalQuads << " points\n";
  return kExitOk;
}

// Steps in order: parse the arguments, check the size and precision options, then split the
// positionals into action, FILE and the rest.
int RunCalib(Args args, Io& io) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, parsed, error)) return UsageError(kCommand, error, io);
  TCalibOptions o;
  if (!ReadOptions(parsed, o, error)) return UsageError(kCommand, error, io);
  // The whole parse travels in o, so actions run by RunGisAction can read --map, --model, --zone
  // and --caption.
  o.parsed = parsed;
  const auto& pos = parsed.positional;
  // Every action needs a FILE, so fewer than two positionals is a usage error.
  if (pos.size() < 2) return UsageError(kCommand, "expected an action and a FILE", io);
  const std::string_view action = pos[0];
  const String file = Utf8ToString(pos[1]);
  // rest holds whatever follows FILE: the point for pix2geo and geo2pix, or the further names the
  // other actions take.
  const std::span<const std::string_view> rest(pos.data() + 2, pos.size() - 2);
  if (action == "info" || action == "validate") {
    if (!rest.empty()) return UsageError(kCommand, "unexpected " + Quote(rest[0]), io);
    return action == "info" ? RunInfo(file, o, io) : RunValidate(file, o, io);
  }
  if (action == "pix2geo" || action == "geo2pix") {
    return RunConvert(action == "pix2geo", file, rest, o, io);
  }
  // A negative result means RunGisAction does not handle the action; any result of 0 or more is
  // that action's exit code.
  if (const int code = RunGisAction(action, file, rest, o, io); code >= 0) return code;
  return UsageError(kCommand, "unknown action " + Quote(action), io);
}

}  // namespace

}  // namespace calib

// The subcommand's name, its one-line summary, its help text and its entry function.
const Command kCalibCommand{
    "calib", "inspect calibration files and convert through them",
    "Usage: zylgeo calib info FILE [--id ID] [--size WxH]\n"
    "       zylgeo calib pix2geo FILE [X Y] [OPTIONS]\n"
    "       zylgeo calib geo2pix FILE [LAT LON] [OPTIONS]\n"
    "       zylgeo calib validate FILE [--id ID]\n"
    "       zylgeo calib export-points FILE OUT.points [--id ID]\n"
    "       zylgeo calib import-points IN.points OUT.xml --map IMAGE [--model M]\n"
    "                                  [--zone 33N] [--caption TEXT] [--size WxH]\n"
    "       zylgeo calib export-worldfile FILE [IMAGE] [--id ID] [--size WxH]\n"
    "       zylgeo calib import-worldfile IMAGE OUT.xml [--size WxH] [--caption TEXT]\n"
    "       zylgeo calib export-geotiff FILE OUT.tif [--id ID]\n"
    "       zylgeo calib import-geotiff IN.tif OUT.xml [--map IMAGE] [--model M]\n"
    "\n"
    "Works on the calibration XML files of the map view, under every model\n"
    "(graticule interpolation, biquadratic, conic, Miller, affine, UTM).\n"
    "\n"
    "  info      model, map image, caption, the four corners and resolution as\n"
    "            stored, quality (rms pixel residual of the calibration points\n"
    "            in x and y), counts of lines and points, UTM zone, ellipsoid\n"
    "  pix2geo   map-image pixel X Y (whole numbers) to LAT LON in degrees\n"
    "  geo2pix   LAT LON in degrees to the map-image pixel X Y\n"
    "            Without coordinates, one point per line is read from standard\n"
    "            input; bad lines are reported and the others converted.\n"
    "  validate  reads the set strictly; exit code 1 with the reader's message\n"
    "            when it is malformed or missing\n"
    "\n"
    "Exchange with GIS tools:\n"
    "  export-points     the calibration points of a point-based set as a\n"
    "                    georeferencer's control-point file (mapX,mapY,sourceX,\n"
    "                    sourceY,enable; longitude/latitude or UTM easting/\n"
    "                    northing; source Y pointing up, i.e. minus the row),\n"
    "                    with the coordinate system as a \"#CRS: \" WKT line\n"
    "  import-points     a new calibration set from such a file: its enabled\n"
    "                    points (rounded to whole pixels), the model given by\n"
    "                    --model (default: utm for a projected system, else\n"
    "                    equirect), the UTM zone by --zone, the map image by --map\n"
    "  export-worldfile  the world file (.jgw, .pgw, .bpw, .tfw, else .wld) and\n"
    "                    .prj (WKT) beside the map image, for affine sets\n"
    "                    (equirect, utm; biquadratic ones without bend, checked\n"
    "                    over --size); also IMAGE.aux.xml with the system for\n"
    "                    GDAL, unless one exists\n"
    "  export-geotiff    FILE OUT.tif: the map image as a GeoTIFF with a\n"
    "                    geotransform (affine sets) or the calibration points\n"
    "                    as GCPs, and the coordinate system (needs GDAL)\n"
    "  import-geotiff    IN.tif OUT.xml: a new set from a GeoTIFF's geotransform\n"
    "                    (as import-worldfile) or its GCPs (as import-points);\n"
    "                    its image written as OUT's name + .jpg unless --map\n"
    "                    names the map image (needs GDAL)\n"
    "  import-worldfile  a new equirect or utm set (from the .prj; geographic\n"
    "                    when there is none) from an image's world file; the\n"
    "                    image's size is read with GDAL, or given by --size\n"
    "Files are written to a temporary name and renamed, so a failure leaves no\n"
    "half-written file.\n"
    "\n"
    "Options:\n"
    "  -i, --id ID         the data set to use (letter case ignored); default:\n"
    "                      the first set of the file\n"
    "  -s, --size WxH      size of the map image in pixels (the conic fit starts\n"
    "                      its search from it); default 0x0\n"
    "  -p, --precision N   decimals of degrees in pix2geo output (default 9)\n"
    "  -m, --map IMAGE     map image of an imported set (stored relative to the\n"
    "                      calibration file's folder when it lies there)\n"
    "      --model M       model of an imported set\n"
    "  -z, --zone ZONE     UTM zone and hemisphere of an imported set (33N, 18S)\n"
    "  -c, --caption TEXT  caption of an imported set\n"
    "  -h, --help          show this help\n"
    "\n"
    "Exit codes: 0 success, 1 the file or set cannot be read or written, 2 bad\n"
    "arguments or bad input lines, 3 written, but control points beyond the\n"
    "table's 200 were left out.\n",
    calib::RunCalib};

// A static object registers kCalibCommand during static initialisation, passing 600 to
// CommandRegistrar as given.
const CommandRegistrar kCalibCommandRegistrar(kCalibCommand, 600);

}  // namespace zyl::cli
