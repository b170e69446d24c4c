// zylgeo atlas build: the sample atlas of the viewer, made from outside data
// with the library's own operations. A world map is the equirectangular earth
// image calibrated by nine points; the detailed maps are synthetic maps whose
// land, coasts and borders are drawn from a boundary database that the build
// imports from Natural Earth TopoJSON; the capitals of the country table
// become a landmark file. Needs the GUI library (canvas, JPEG, fonts).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "geobasics/zyl_geobasics.h"
#include "geodb/zyl_geodb.h"
#include "geomap/zyl_geomap.h"
#include "geomap/zyl_landmarks.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/vcl/zyl_bitmap.h"
#include "tools/zylgeo/cli.h"
#include "tools/zylgeo/cli_args.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/geo_common.h"
#include "tools/zylgeo/gui_runtime.h"

namespace zyl::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCalDataId = "ZYL_geomap_caldata";
#define ZYLGEO_DEFAULT_EARTH "/usr/share/xplanet/images/earth.jpg"
constexpr const char* kDefaultEarth = ZYLGEO_DEFAULT_EARTH;
constexpr const char* kDbBase = "boundaries";

// Layers of the boundary database, kept apart by the entries' tag.
enum Layer : int32_t { kLand50m = 1, kCountries50m, kLand110m, kCountries110m };

struct LayerSource {
  Layer layer;
  const char* file;
  const char* object;
};

constexpr LayerSource kLayerSources[] = {{kLand50m, "land-50m.json", "land"},
                                         {kCountries50m, "countries-50m.json", "countries"},
                                         {kLand110m, "land-110m.json", "land"},
                                         {kCountries110m, "countries-110m.json", "countries"}};

// A detailed map: its box, ground resolution at its middle latitude and
// graticule spacing; the image size follows from them.
struct MapSheet {
  const char* file;
  const char* title;
  double latLow, longLow, latHigh, longHigh;
  double kmPerPixel;
  double grid;
  bool detailed;  // 1:50m boundaries; otherwise 1:110m
};

constexpr MapSheet kMaps[] = {
    {"world-political", "World, political", -90, -180, 90, 180, 21, 30, false},
    {"europe", "Europe", 34, -25, 72, 45, 4, 10, true},
    {"africa", "Africa", -36, -20, 38, 53, 6, 10, true},
    {"south-america", "South America", -56, -82, 13, -34, 6, 10, true},
    {"iberia", "Spain and Portugal", 35.8, -9.6, 44, 4.4, 1, 2, true},
    {"france", "France", 41.2, -5.3, 51.3, 9.8, 1, 2, true},
    {"germany", "Germany", 47, 5.5, 55.2, 15.5, 1, 2, true},
    {"italy", "Italy", 36.5, 6.5, 47.2, 18.8, 1, 2, true},
};

// Colours (0x00BBGGRR).
constexpr TColor kSea = 0xE8D3AA;
constexpr TColor kLand = 0xE1EFF2;
constexpr TColor kCoast = 0xAA7846;
constexpr TColor kBorder = 0x8C5096;
constexpr TColor kName = 0x404040;

// The plotting frame of a synthetic map lies this far inside the bitmap.
constexpr int32_t kFrame = 30;

// What the drawing callback reads: it is a plain function, so the build
// hands it the database here for the duration of one map.
struct DrawContext {
  TGeoDB* db = nullptr;
  Layer land = kLand50m;
  Layer countries = kCountries50m;
  bool names = true;
};
const DrawContext* gDraw = nullptr;

// Pixel of a position under the synthetic map's calibration: the nine
// calibration points span the plotting frame linearly (equirectangular).
struct Projection {
  double latLow, longLow, latHigh, longHigh;
  int32_t wid, hgt;
  TPoint operator()(const TSCoords& P) const {
    const double x = kFrame + (P.Longit - longLow) / (longHigh - longLow) * (wid - 2 * kFrame);
    const double y = hgt - kFrame - (P.Latit - latLow) / (latHigh - latLow) * (hgt - 2 * kFrame);
    return {int32_t(Round(x)), int32_t(Round(y))};
  }
};

// Appends a pixel unless it repeats the last one (a 1:50m ring has many
// points per pixel on a continent map).
void AppendPixel(std::vector<TPoint>& Line, TPoint P) {
  if (Line.empty() || P.X != Line.back().X || P.Y != Line.back().Y) Line.push_back(P);
}

std::vector<TPoint> Project(const TgdbPolygon& Poly, const Projection& P) {
  std::vector<TPoint> out;
  out.reserve(Poly.size());
  for (const TSCoords& c : Poly) AppendPixel(out, P(c));
  return out;
}

// Whether the edge from A to B only closes a ring at the map's seams (along
// the antimeridian or around a pole) and is no coast or border.
bool IsSeam(const TSCoords& A, const TSCoords& B) {
  const auto onMeridian = [](float Lon) { return std::fabs(std::fabs(Lon) - 180) < 1e-3f; };
  const auto nearPole = [](float Lat) { return std::fabs(Lat) > 89.9f; };
  return (onMeridian(A.Longit) && onMeridian(B.Longit) && A.Longit == B.Longit) ||
         (nearPole(A.Latit) && nearPole(B.Latit));
}

// The outline of a closed ring as polylines, without its seam edges.
std::vector<std::vector<TPoint>> Outline(const TgdbPolygon& Poly, const Projection& P) {
  std::vector<std::vector<TPoint>> lines(1);
  for (size_t i = 0; i <= Poly.size(); ++i) {
    const TSCoords& cur = Poly[i % Poly.size()];
    if (i > 0 && IsSeam(Poly[i - 1], cur)) lines.emplace_back();
    AppendPixel(lines.back(), P(cur));
  }
  return lines;
}

// Country names at the centres of the country table, inside the frame, the
// largest countries (by the boxes of their rings in Extent, keyed by name)
// first; a name that would overlap one already written is left out.
void DrawCountryNames(TCanvas& C, const Projection& P, const std::map<String, double>& Extent) {
  std::vector<const TCountryData*> order;
  for (const TCountryData& country : CountryData) order.push_back(&country);
  const auto extent = [&](const TCountryData* c) {
    const auto it = Extent.find(c->Name.ToString());
    return it == Extent.end() ? 0.0 : it->second;
  };
  std::stable_sort(order.begin(), order.end(), [&](const TCountryData* a, const TCountryData* b) {
    return extent(a) > extent(b);
  });
  C.Font()->SetSize(7);
  C.Font()->SetColor(kName);
  C.Brush()->SetStyle(bsClear);
  std::vector<TRect> placed;
  for (const TCountryData* country : order) {
    const String name = country->Name.ToString();
    const TPoint at = P({float(country->CLat), float(country->CLong)});
    const int32_t w = C.TextWidth(name), h = C.TextHeight(name);
    const TRect box{at.X - w / 2 - 2, at.Y - h / 2 - 2, at.X + w / 2 + 2, at.Y + h / 2 + 2};
    const bool inside = box.Left > kFrame && box.Top > kFrame && box.Right < P.wid - kFrame &&
                        box.Bottom < P.hgt - kFrame;
    const auto overlaps = [&](const TRect& r) {
      return box.Left < r.Right && r.Left < box.Right && box.Top < r.Bottom && r.Top < box.Bottom;
    };
    if (!inside || std::any_of(placed.begin(), placed.end(), overlaps)) continue;
    C.TextOut(at.X - w / 2, at.Y - h / 2, name);
    placed.push_back(box);
  }
  C.Brush()->SetStyle(bsSolid);
}

// Draws sea, land (holes cut out), country borders and then the coasts over
// them on a layer of the map's size, and lays it over the graticule inside
// the frame with AND, so that the grid lines and labels stay visible.
void DrawBoundaries(TObject*, TCanvas* MapCanvas, double LatLow, double LongLow, double LatHigh,
                    double LongHigh, int32_t Wid, int32_t Hgt) {
  if (gDraw == nullptr) return;
  TGeoDB& db = *gDraw->db;
  const Projection proj{LatLow, LongLow, LatHigh, LongHigh, Wid, Hgt};
  TBitmap layer;
  layer.SetSize(Wid, Hgt);
  TCanvas& c = *layer.Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(kSea);
  c.FillRect({0, 0, Wid, Hgt});

  struct Ring {
    std::vector<TPoint> pixels;
    bool hole;
  };
  std::vector<Ring> land;
  std::vector<std::vector<TPoint>> coasts, borders;
  std::map<String, double> extent;
  for (const int32_t e : db.EntriesInBox(LatLow, LatHigh, LongLow, LongHigh)) {
    const TgdbData d = db.Data(e);
    if (d.Tag != gDraw->land && d.Tag != gDraw->countries) continue;
    TgdbPolygon poly;
    if (!db.RetrievePolygon(e, poly) || poly.size() < 3) continue;
    if (d.Tag == gDraw->land) {
      land.push_back({Project(poly, proj), d.ClassFlag != 0});
      for (auto& line : Outline(poly, proj)) coasts.push_back(std::move(line));
    } else {
      for (auto& line : Outline(poly, proj)) borders.push_back(std::move(line));
      extent[d.Name.ToString()] += double(d.LatHigh - d.LatLow) * double(d.LongHigh - d.LongLow);
    }
  }
  c.Pen()->SetStyle(psClear);
  for (const bool holes : {false, true}) {
    c.Brush()->SetColor(holes ? kSea : kLand);
    for (const Ring& r : land)
      if (r.hole == holes && r.pixels.size() > 2) c.Polygon(r.pixels);
  }
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(kBorder);
  for (const auto& b : borders) c.Polyline(b);
  c.Pen()->SetColor(kCoast);
  for (const auto& line : coasts) c.Polyline(line);
  if (gDraw->names) DrawCountryNames(c, proj, extent);

  const TRect frame{kFrame, kFrame, Wid - kFrame, Hgt - kFrame};
  const TCopyMode mode = MapCanvas->CopyMode();
  MapCanvas->SetCopyMode(cmSrcAnd);
  MapCanvas->CopyRect(frame, &c, frame);
  MapCanvas->SetCopyMode(mode);
}

// "1:15,000,000" for a ground resolution in metres per pixel, at 96 pixels
// per inch, rounded to two significant digits.
std::string ScaleText(double MetresPerPixel) {
  const double n = MetresPerPixel / (0.0254 / 96);
  const double unit = std::pow(10.0, std::floor(std::log10(n)) - 1);
  auto digits = std::to_string(int64_t(Round(n / unit) * unit));
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  return "1:" + digits;
}

std::string ResolutionText(double MetresPerPixel) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f km/px", MetresPerPixel / 1000);
  return buf;
}

// Gives the map its caption from its resolution and saves image and
// calibration file (JPEG named in the file by its bare name); returns the
// caption.
std::string SaveWithCaption(TGeoMap& Map, const std::string& Title, const fs::path& Base) {
  Map.CalcExtentsAndResolution();
  const double res = Map.CalibData().Resolution;
  const std::string caption = Title + " " + ScaleText(res) + ", " + ResolutionText(res);
  Map.SetCaption(Utf8ToString(caption));
  Map.SaveMap(Utf8ToString(Base.string()), Utf8ToString(kCalDataId));
  return caption;
}

// The earth image calibrated as the whole globe: pixel edges at 180 W and
// 90 N, 360 / width degrees per pixel.
std::string BuildWorldMap(TGeoMap& Map, const fs::path& Earth, const fs::path& Dir) {
  Map.SetMapImgFile(Utf8ToString(Earth.string()));
  const int32_t w = Map.MapImgWidth(), h = Map.MapImgHeight();
  if (w == 0 || h == 0) throw EZYLError(u"cannot read the earth image");
  Map.ClearCalibData();
  Map.SetCalibModel(cmEquiRect);
  for (int i = 0; i <= 2; ++i) {
    for (int j = 0; j <= 2; ++j) {
      Map.Calibration().AddCalibPoint(90.0 - 90.0 * i, -180.0 + 180.0 * j, w * j / 2, h * i / 2);
    }
  }
  Map.RecalcCalibration();
  return SaveWithCaption(Map, "World, satellite image", Dir / "world");
}

std::string BuildDetailedMap(TGeoMap& Map, const MapSheet& S, TGeoDB& Db, const fs::path& Dir) {
  const double midLat = (S.latLow + S.latHigh) / 2 * std::numbers::pi / 180;
  const auto wid =
      int32_t(Round((S.longHigh - S.longLow) * 111.32 * std::cos(midLat) / S.kmPerPixel)) +
      2 * kFrame;
  const auto hgt = int32_t(Round((S.latHigh - S.latLow) * 111.2 / S.kmPerPixel)) + 2 * kFrame;
  const DrawContext ctx{&Db, S.detailed ? kLand50m : kLand110m,
                        S.detailed ? kCountries50m : kCountries110m, S.detailed};
  gDraw = &ctx;
  try {
    Map.CreateEmptyMapInMemory(S.latLow, S.longLow, S.latHigh, S.longHigh, S.grid, S.grid, wid, hgt,
                               true, DrawBoundaries);
  } catch (...) {
    gDraw = nullptr;
    throw;
  }
  gDraw = nullptr;
  return SaveWithCaption(Map, S.title, Dir / S.file);
}

// The capitals: a small red dot with a dark rim, and the name in a small
// font just below it on a pale box that keeps it legible on the satellite
// image as on the drawn maps.
constexpr TLandMarkElement kCapitalSymbol = lmCircle;
constexpr int32_t kCapitalSymbolSize = 3;
constexpr TColor kCapitalRim = 0x202020;
constexpr TColor kCapitalFill = 0x2020D0;
constexpr int32_t kCapitalCaptionSize = 7;
constexpr TColor kCapitalCaptionBox = 0xF0F8FF;

// One landmark per capital of the country table, captioned with its name;
// the capitals of the largest countries (by the boxes of their rings in Db)
// come first, so that a viewer that leaves out overlapping captions keeps
// theirs. Returns the count.
int32_t BuildCapitals(const fs::path& File, TGeoDB& Db) {
  std::map<String, double> extent;
  for (const int32_t e : Db.EntriesInBox(-90, 90, -180, 180)) {
    const TgdbData d = Db.Data(e);
    if (d.Tag == kCountries110m)
      extent[d.Name.ToString()] += double(d.LatHigh - d.LatLow) * double(d.LongHigh - d.LongLow);
  }
  std::vector<const TCountryData*> order;
  for (const TCountryData& c : CountryData)
    if (!c.Capital.Empty()) order.push_back(&c);
  // The boundaries name some countries longer ("United States of America").
  const auto size = [&](const TCountryData* c) {
    const String name = c->Name.ToString();
    if (const auto it = extent.find(name); it != extent.end()) return it->second;
    const String longer = name + u" ";
    const auto it = extent.lower_bound(longer);
    return it != extent.end() && it->first.starts_with(longer) ? it->second : 0.0;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const TCountryData* a, const TCountryData* b) { return size(a) > size(b); });

  TLandMarkList list;
  TLandMark capital = list.LandMarkDefault();
  capital.SymbolProps.Kind = kCapitalSymbol;
  capital.SymbolProps.Size = kCapitalSymbolSize;
  capital.SymbolProps.FGColor = kCapitalRim;
  capital.SymbolProps.BGColor = kCapitalFill;
  capital.SymbolProps.Transparent = false;
  capital.Caption.Size = kCapitalCaptionSize;
  capital.Caption.FGColor = 0x000000;
  capital.Caption.BGColor = kCapitalCaptionBox;
  capital.Caption.Transparent = false;
  capital.Caption.dy = kCapitalSymbolSize + 2;
  for (const TCountryData* c : order) {
    capital.Latitude = c->CapLat;
    capital.Longitude = c->CapLong;
    capital.Altitude = c->CapAlt;
    capital.Identifier = c->ISO3166_3.ToString();
    capital.Caption.Text = c->Capital.ToString();
    list.AddLandMark(capital);
  }
  list.SaveLandmarks(Utf8ToString(File.string()), u"capitals");
  return list.NumLandMarks();
}

void WriteReadme(const fs::path& Dir, const std::vector<std::string>& Lines) {
  std::ofstream f(Dir / "README.txt", std::ios::trunc);
  f << "Sample atlas of zylgeo, made by `zylgeo atlas build`.\n\n"
       "world.jpg/.xml: an equirectangular earth image, by default the one of Debian's\n"
       "xplanet-images (NASA Visible Earth, not copyrighted; credit: NASA), calibrated\n"
       "with nine points under the equirectangular model.\n\n"
       "The other maps are synthetic maps (graticule and nine calibration points)\n"
       "whose land, coasts and country borders are drawn from boundaries.zylg*, a\n"
       "geographic database imported from Natural Earth (public domain) as packaged\n"
       "by the npm package world-atlas 2.0.2 (ISC): tag 1 land 1:50m, 2 countries\n"
       "1:50m, 3 land 1:110m, 4 countries 1:110m; class 1 marks the holes of a\n"
       "polygon.\n\n"
       "capitals.xml: the capitals of the library's country table as landmarks.\n\n"
       "Maps:\n";
  for (const std::string& l : Lines) f << "  " << l << '\n';
  if (!f.flush()) throw EZYLError(u"cannot write README.txt");
}

bool Require(const fs::path& File, const char* What, Io& io) {
  if (fs::is_regular_file(File)) return true;
  io.err << "zylgeo atlas build: " << What << " '" << File.string()
         << "' is missing; run scripts/install-deps.sh\n";
  return false;
}

int RunBuild(const ParsedArgs& parsed, Io& io) {
  const auto started = std::chrono::steady_clock::now();
  const fs::path dir(parsed.positional.at(1));
  const fs::path data(parsed.Value("data").value_or(ZYLGEO_WORLD_ATLAS_DIR));
  const fs::path earth(parsed.Value("earth").value_or(kDefaultEarth));
  for (const LayerSource& s : kLayerSources)
    if (!Require(data / s.file, "the world-atlas file", io)) return kExitFailure;
  if (!Require(earth, "the earth image", io)) return kExitFailure;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) {
    io.err << "zylgeo atlas build: cannot create '" << dir.string() << "'\n";
    return kExitFailure;
  }

  // Rebuilt from scratch, so that a second build gives the same atlas.
  const fs::path dbBase = dir / kDbBase;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().stem() == kDbBase && entry.path().extension().string().starts_with(".zylg"))
      fs::remove(entry.path());
  }
  for (const LayerSource& s : kLayerSources) {
    std::vector<std::string> args = {
        "db",       "import-topojson", dbBase.string(), (data / s.file).string(),
        "--object", s.object,          "--tag",         std::to_string(s.layer)};
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    Io sub{io.in, out, err};
    if (RunTool(views, sub) != kExitOk) {
      io.err << "zylgeo atlas build: importing " << s.file << " failed:\n" << err.str();
      return kExitFailure;
    }
    io.out << "imported " << s.file << ": " << out.str();
  }

  TGeoDB db(nullptr);
  db.SetDBName(Utf8ToString(dbBase.string()));
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  std::vector<std::string> written;
  written.push_back("world.jpg, world.xml: " + BuildWorldMap(map, earth, dir));
  io.out << "wrote " << written.back() << '\n';
  for (const MapSheet& s : kMaps) {
    const std::string caption = BuildDetailedMap(map, s, db, dir);
    written.push_back(std::string(s.file) + ".jpg, " + s.file + ".xml: " + caption + " (" +
                      std::to_string(map.MapImgWidth()) + " x " +
                      std::to_string(map.MapImgHeight()) + ")");
    io.out << "wrote " << written.back() << '\n';
  }
  const int32_t capitals = BuildCapitals(dir / "capitals.xml", db);
  io.out << "wrote capitals.xml: " << capitals << " capitals\n";
  WriteReadme(dir, written);
  io.out << "wrote README.txt, " << kDbBase << ".zylg*: " << db.NumEntries() << " entries\n";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "built in %.1f s\n", seconds);
  io.out << buf;
  return kExitOk;
}

const OptionSpec kAtlasOptions[] = {{"data", 0, true}, {"earth", 0, true}};

int RunAtlas(Args args, Io& io) {
  ProvideQtRuntimeFolder();
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kAtlasOptions, parsed, error)) return UsageError("atlas", error, io);
  if (parsed.positional.size() != 2 || parsed.positional[0] != "build")
    return UsageError("atlas", "usage: zylgeo atlas build DIR", io);
  try {
    return RunBuild(parsed, io);
  } catch (const Exception& e) {
    io.err << "zylgeo atlas build: " << e.what() << '\n';
  } catch (const fs::filesystem_error& e) {
    io.err << "zylgeo atlas build: " << e.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace

const Command kAtlasCommand{
    "atlas", "build the sample atlas from Natural Earth data and the earth image",
    "Usage: zylgeo atlas build DIR [--data DIR] [--earth FILE]\n"
    "\n"
    "Writes into DIR (created when missing; earlier output replaced):\n"
    "  boundaries.zylg*   database of land, coast and country rings (Natural Earth)\n"
    "  world.jpg/.xml     the earth image, calibrated as the whole globe\n"
    "  NAME.jpg/.xml      detailed synthetic maps (Europe, Africa, South America,\n"
    "                     Spain and Portugal, France, Germany, Italy; a political\n"
    "                     world map) drawn from the database\n"
    "  capitals.xml       the capitals of the country table as landmarks\n"
    "  README.txt         how the atlas was made\n"
    "\n"
    "Options:\n"
    "  --data DIR          the world-atlas package (countries-50m.json ...), by\n"
    "                      default the one scripts/install-deps.sh installs\n"
    "  --earth FILE        the equirectangular earth image (default " ZYLGEO_DEFAULT_EARTH
    ")\n" ZYLGEO_HELP_HELP,
    RunAtlas};

const CommandRegistrar kAtlasCommandRegistrar(kAtlasCommand, 800);

}  // namespace zyl::cli
