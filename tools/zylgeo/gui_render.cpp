// zylgeo render: the picture the map view shows (map image, overlay,
// landmark layer) written as PNG without a display, for scripts and servers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "geomap/zyl_geomap.h"
#include "geomap/zyl_lmexchange.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "platform/vcl/zyl_bitmap.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/geo_common.h"
#include "tools/zylgeo/gui_captions.h"
#include "tools/zylgeo/gui_png.h"
#include "tools/zylgeo/gui_runtime.h"

namespace zyl::cli {

namespace {

constexpr std::string_view kCommand = "render";

// The default size follows the map image up to this edge; --size up to the
// larger one (the viewer's snapshot limit).
constexpr int32_t kDefaultMaxEdge = 4096;
constexpr int32_t kMaxEdge = 10000;
// The view's own zoom limits; beyond them the view's top-left pixel would
// leave the 32-bit range for a centre far off the map.
constexpr double kMinMag = 1.0 / 1024, kMaxMag = 1024;

constexpr OptionSpec kOptions[] = {
    {"landmarks", 'l', true}, {"overlay", 0, true},   {"size", 's', true},    {"center", 'c', true},
    {"mag", 'm', true},       {"data-id", 'i', true}, {"max-pixels", 0, true}};

struct TOverlayName {
  std::string_view name;
  TShowGrat overlay;
};
constexpr TOverlayName kOverlays[] = {
    {"none", sgNone}, {"lines", sgLines}, {"utm", sgUTMGrid}, {"points", sgPoints}};

struct TRequest {
  std::string calib, output;
  std::optional<std::string_view> landmarks;
  TLandMarkFileFormat landmarkFormat = lffUnknown;
  TShowGrat overlay = sgNone;
  int32_t width = 0, height = 0;  // 0: from the map
  std::optional<double> mag;
  std::optional<std::pair<double, double>> center;  // latitude, longitude
  String dataId;
  int64_t maxPixels = TGeoMap::DefaultMaxMapImagePixels;
};

// A picture is held with 4 bytes per pixel.
constexpr double kBytesPerPixel = 4;
// --max-pixels up to this: 16 GB of picture.
constexpr int64_t kMaxPixelsLimit = int64_t{1} << 32;

// A whole number of pixels, 1..kMaxPixelsLimit.
bool ParsePixelCount(std::string_view Text, int64_t& Pixels) {
  if (Text.empty() || Text.size() > 10 ||
      !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  Pixels = std::stoll(std::string(Text));
  return Pixels >= 1 && Pixels <= kMaxPixelsLimit;
}

// "WxH", both edges 1..kMaxEdge.
bool ParseSize(std::string_view Text, int32_t& Width, int32_t& Height) {
  const size_t x = Text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  const std::string_view w = Text.substr(0, x), h = Text.substr(x + 1);
  // ParseInteger takes a sign; an edge has none.
  if (w.empty() || h.empty() || w[0] == '+' || h[0] == '+') return false;
  return ParseInteger(w, Width) && ParseInteger(h, Height) && Width >= 1 && Height >= 1 &&
         Width <= kMaxEdge && Height <= kMaxEdge;
}

// "LAT,LON" in degrees, -90..90 and -180..180.
bool ParseCenter(std::string_view Text, double& Lat, double& Lon) {
  const size_t comma = Text.find(',');
  if (comma == std::string_view::npos) return false;
  return ParseNumber(Text.substr(0, comma), Lat) && ParseNumber(Text.substr(comma + 1), Lon) &&
         std::fabs(Lat) <= 90 && std::fabs(Lon) <= 180;
}

bool ReadRequest(const ParsedArgs& Parsed, TRequest& R, std::string& Error) {
  if (Parsed.positional.size() != 2) {
    Error = "give CALIB.xml and OUT.png";
    return false;
  }
  R.calib = Parsed.positional[0];
  R.output = Parsed.positional[1];
  if (const auto o = Parsed.Value("overlay")) {
    const auto it =
        std::find_if(std::begin(kOverlays), std::end(kOverlays),
                     [&](const TOverlayName& n) { return EqualsIgnoreCase(n.name, *o); });
    if (it == std::end(kOverlays)) {
      Error = "bad --overlay " + Quote(*o) + " (none, lines, utm or points)";
      return false;
    }
    R.overlay = it->overlay;
  }
  if (const auto s = Parsed.Value("size"); s && !ParseSize(*s, R.width, R.height)) {
    Error = "bad --size " + Quote(*s) + " (WxH, 1.." + std::to_string(kMaxEdge) + " each)";
    return false;
  }
  if (const auto m = Parsed.Value("mag")) {
    double v = 0;
    if (!ParseNumber(*m, v) || v < kMinMag || v > kMaxMag) {
      Error = "bad --mag " + Quote(*m) + " (1/1024..1024)";
      return false;
    }
    R.mag = v;
  }
  if (const auto c = Parsed.Value("center")) {
    double lat = 0, lon = 0;
    if (!ParseCenter(*c, lat, lon)) {
      Error = "bad --center " + Quote(*c) + " (LAT,LON in degrees)";
      return false;
    }
    R.center = {lat, lon};
  }
  if (const auto id = Parsed.Value("data-id")) R.dataId = Utf8ToString(*id);
  if (const auto p = Parsed.Value("max-pixels"); p && !ParsePixelCount(*p, R.maxPixels)) {
    Error = "bad --max-pixels " + Quote(*p) + " (a pixel count, 1.." +
            std::to_string(kMaxPixelsLimit) + ")";
    return false;
  }
  if (const auto l = Parsed.Value("landmarks")) {
    R.landmarks = *l;
    R.landmarkFormat = LandMarkFileFormat(Utf8ToString(*l));
    if (R.landmarkFormat == lffUnknown) {
      Error = "unknown landmark file format of " + QuoteFile(*l) +
              " (known extensions: .xml, .gpx, .geojson, .json)";
      return false;
    }
  }
  return true;
}

// Looks for the map image beside the calibration file when the set names it
// without a folder, or with one where it is not found: sets travel with
// their images, and a bare name would otherwise be read from the working
// folder.
void FindImageBesideCalibration(const String& CalibFile, String& FileName) {
  if (FileName.empty()) return;
  if (!ExtractFilePath(FileName).empty() && FileExists(FileName)) return;
  FileName = ExtractFilePath(CalibFile) + ExtractFileName(FileName);
}

// Reads the set into the view; false with a message when there is no map to
// show.
bool LoadMap(TGeoMap& Map, const TRequest& R, Io& io) {
  const String calib = Utf8ToString(R.calib);
  if (!FileExists(calib)) {
    io.err << "zylgeo render: cannot open " << QuoteFile(R.calib) << '\n';
    return false;
  }
  Map.SetOnMapImageRequest(
      [&calib](TObject*, String& FileName) { FindImageBesideCalibration(calib, FileName); });
  Map.SetMaxMapImagePixels(R.maxPixels);
  try {
    // The loader reports false for sets of the point-based models although
    // it read them: what counts here is that the set was read.
    Map.LoadCalDataFromXML(calib, R.dataId);
  } catch (const EZYLMapImageTooLarge& e) {
    const double pixels = static_cast<double>(e.Width()) * e.Height();
    io.err << "zylgeo render: map image '" << StringToUtf8(e.ImageFile()) << "' has " << e.Width()
           << " x " << e.Height() << " pixels, more than the limit of " << e.Limit()
           << " pixels; --max-pixels " << static_cast<int64_t>(pixels) << " opens it (about "
           << std::ceil(pixels * kBytesPerPixel / (1 << 20)) << " MB of memory)\n";
    return false;
  }
  if (!Map.LastReadFoundSet()) {
    io.err << "zylgeo render: no calibration set"
           << (R.dataId.empty() ? std::string() : " with id " + Quote(StringToUtf8(R.dataId)))
           << " in " << QuoteFile(R.calib) << '\n';
    return false;
  }
  if (Map.MapImgWidth() <= 0 || Map.MapImgHeight() <= 0) {
    const String& named = Map.CalibData().MapFName;
    if (named.empty())
      io.err << "zylgeo render: the calibration set names no map image\n";
    else
      io.err << "zylgeo render: map image " << QuoteFile(StringToUtf8(named))
             << " not found (nor beside the calibration file)\n";
    return false;
  }
  return true;
}

// Adds the landmarks of the file to the view; false with a message when
// the file is missing or holds no landmark set. Skipped items are named.
bool LoadLandMarks(TGeoMap& Map, const TRequest& R, bool& Skipped, Io& io) {
  const String name = Utf8ToString(*R.landmarks);
  if (!FileExists(name)) {
    io.err << "zylgeo render: cannot open " << QuoteFile(*R.landmarks) << '\n';
    return false;
  }
  TLandMarkImportResult result;
  if (R.landmarkFormat == lffLandMarkXML) {
    if (!Map.LoadLandMarks(name, u"")) {
      io.err << "zylgeo render: no landmark set in " << QuoteFile(*R.landmarks) << '\n';
      return false;
    }
  } else if (R.landmarkFormat == lffGPX) {
    result = ImportGpx(Map.LandMarks(), name);
  } else {
    result = ImportGeoJson(Map.LandMarks(), name);
  }
  for (const String& item : result.Skipped)
    io.err << "zylgeo render: skipped: " << StringToUtf8(item) << '\n';
  Skipped = !result.Skipped.empty();
  return true;
}

// The default picture size: the map at magnification 1, scaled down to fit
// kDefaultMaxEdge with its proportions kept.
void DefaultSize(const TGeoMap& Map, int32_t& Width, int32_t& Height) {
  const double w = Map.MapImgWidth(), h = Map.MapImgHeight();
  const double scale = std::min({1.0, kDefaultMaxEdge / w, kDefaultMaxEdge / h});
  Width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(w * scale)));
  Height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(h * scale)));
}

// The map-image pixel at the picture's top-left corner that puts the
// map-image position (X, Y) in the picture's middle.
TPoint TopLeftFor(double X, double Y, double Mag, int32_t Width, int32_t Height) {
  return {static_cast<int32_t>(std::lround(X - Width / (2 * Mag))),
          static_cast<int32_t>(std::lround(Y - Height / (2 * Mag)))};
}

int Render(TRequest& R, Io& io) {
  TGeoMap map(nullptr);
  const TCaptionDeclutter captions(map);
  map.SetSuppressPaint(true);
  if (!LoadMap(map, R, io)) return kExitFailure;
  bool skipped = false;
  if (R.landmarks && !LoadLandMarks(map, R, skipped, io)) return kExitFailure;
  map.SetShowGraticule(R.overlay);

  if (R.width == 0) DefaultSize(map, R.width, R.height);
  const double mag = R.mag.value_or(std::min(static_cast<double>(R.width) / map.MapImgWidth(),
                                             static_cast<double>(R.height) / map.MapImgHeight()));
  double x = map.MapImgWidth() / 2.0, y = map.MapImgHeight() / 2.0;
  if (R.center) {
    int32_t px = 0, py = 0;
    if (!map.CalcPixelCoords(R.center->first, R.center->second, px, py)) {
      io.err << "zylgeo render: the calibration cannot place --center on the map\n";
      return kExitFailure;
    }
    x = px;
    y = py;
  }
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(R.width, R.height);
  map.CopyToBMP(&picture, TopLeftFor(x, y, mag, R.width, R.height), mag, 0, 0, R.width, R.height);
  WritePng(picture, R.output);
  io.out << "wrote " << R.output << " (" << R.width << 'x' << R.height << ")\n";
  return skipped ? kExitSkipped : kExitOk;
}

int RunRender(Args args, Io& io) {
  ProvideQtRuntimeFolder();
  ParsedArgs parsed;
  TRequest request;
  std::string error;
  if (!ParseArgs(args, kOptions, parsed, error) || !ReadRequest(parsed, request, error))
    return UsageError(kCommand, error, io);
  return Render(request, io);
}

}  // namespace

const Command kRenderCommand{
    "render", "draw a calibrated map as the map view shows it into a PNG file",
    "Usage: zylgeo render CALIB.xml OUT.png [OPTIONS]\n"
    "\n"
    "Loads a calibration set and the map image it names, then writes the\n"
    "picture of the map view (map image, overlay, landmarks) as PNG. A map\n"
    "image named without a folder, or not found where the set says, is looked\n"
    "for beside CALIB.xml. OUT.png is written whole or not at all. Prints\n"
    "'wrote OUT.png (WxH)'.\n"
    "\n"
    "Options:\n"
    "  -i, --data-id ID        the calibration set (default: the first)\n"
    "  -s, --size WxH          picture size, 1..10000 each (default: the map\n"
    "                          image's size, scaled down to at most 4096 on\n"
    "                          either edge)\n"
    "  -m, --mag M             picture pixels per map-image pixel, 1/1024..1024\n"
    "                          (default: the whole map fits the picture)\n"
    "  -c, --center LAT,LON    position in the picture's middle, degrees (default:\n"
    "                          the middle of the map image); may lie off the map\n"
    "      --overlay KIND      none (default), lines (graticule), utm (UTM grid,\n"
    "                          on maps calibrated in UTM) or points\n"
    "                          (calibration points)\n"
    "  -l, --landmarks FILE    landmarks to draw: .xml landmark XML (first set),\n"
    "                          .gpx GPX waypoints, .geojson or .json GeoJSON\n"
    "      --max-pixels N      the largest map image to open, in pixels (default\n"
    "                          3000000; a picture takes 4 bytes per pixel)\n" ZYLGEO_HELP_HELP
    "\n"
    "Exit codes: 0 success; 1 a file cannot be read or written, or holds no\n"
    "calibration set or map image; 2 bad arguments; 3 written, but items of\n"
    "the landmark file were skipped.\n",
    RunRender};

const CommandRegistrar kRenderCommandRegistrar(kRenderCommand, 810);

}  // namespace zyl::cli
