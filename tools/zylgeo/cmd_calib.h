// The calib subcommand's shared pieces: its options, the loading of a set,
// and the actions that exchange calibrations with GIS tools
// (cmd_calib_gis.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "geomap/zyl_calibration.h"
#include "geomap/zyl_calinterop.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"

namespace zyl::cli::calib {

inline constexpr std::string_view kCommand = "calib";

struct TCalibOptions {
  String id;
  int32_t width = 0;  ///< --size; 0 when not given
  int32_t height = 0;
  int decimals = 9;
  ParsedArgs parsed;  ///< every option as given, for the actions' own
};

/// Reads the set into a calibration engine whose map image has the --size;
/// false (message written) when the file or set is missing. Malformed sets
/// raise EZYLGeoMapError.
bool LoadSet(const String& File, const TCalibOptions& O, TGeoCalibration& Cal, Io& io);

/// The map image a set names, found as the atlas finds it: a relative name
/// is taken from the calibration file's folder. "" when the set names none.
String MapImageOf(const String& CalibFile, const TCalibData& Data);

/// Saves OutFile: a new calibration set of Image from control points (model
/// by --model, else utm for a projected system and equirect otherwise; zone
/// by --zone; caption by --caption); reports on io. Returns the exit code.
int SaveGcpCalibration(const TGcpFile& Points, const String& OutFile, const String& Image,
                       const TCalibOptions& O, Io& io);
/// Saves OutFile: a new calibration set of Image, of O.width by O.height
/// pixels, from a world file and the WKT of its system ("" geographic).
int SaveWorldFileCalibration(const TWorldFile& World, const std::string& Wkt, const String& OutFile,
                             const String& Image, const TCalibOptions& O, Io& io);

/// export-points, import-points, export-worldfile, import-worldfile, and the
/// actions registered by RegisterAction; -1 when Action is none of them.
int RunGisAction(std::string_view Action, const String& File,
                 std::span<const std::string_view> Rest, const TCalibOptions& O, Io& io);

/// An action that lives outside this family's files, such as the GeoTIFF
/// export in the part of the tool that links GDAL.
using ActionHandler = int (*)(const String& File, std::span<const std::string_view> Rest,
                              const TCalibOptions& O, Io& io);
/// Adds an action when the program starts (a static registrar object).
struct ActionRegistrar {
  ActionRegistrar(std::string_view Name, ActionHandler Handler);
};

/// Reads the pixel size of an image file; false when it cannot.
using ImageSizeReader = bool (*)(const String& Image, int32_t& Width, int32_t& Height);
/// Lets import-worldfile find an image's size without --size (set by the
/// part of the tool that links an image library, when the program starts).
struct ImageSizeReaderRegistrar {
  explicit ImageSizeReaderRegistrar(ImageSizeReader Reader);
};

}  // namespace zyl::cli::calib
