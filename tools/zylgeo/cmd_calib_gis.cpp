// The calib actions that exchange calibrations with GIS tools: control-point
// files of a georeferencer and world files with their ".prj".
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "geomap/zyl_calinterop.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "tools/zylgeo/cli_files.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/cmd_calib.h"

namespace zyl::cli::calib {

namespace {

// A map image name as a calibration file beside it stores it: relative to
// the calibration file's folder when the image lies there.
String MapNameFor(const String& CalibFile, const String& Image) {
  // Comparing the folder parts keeps a set portable when it lies beside its image: OutFile
  // /maps/a.xml and Image /maps/a.png give a.png, while an image in another folder keeps its full
  // name.
  return ExtractFilePath(CalibFile) == ExtractFilePath(Image) ? ExtractFileName(Image) : Image;
}

// The reader lives in a function-local static, so ImageSizeReaderRegistrar can set it during any
// file's static initialisation; it stays null when no image library registered one, and
// ImportWorldFile then demands --size.
ImageSizeReader& SizeReader() {
  static ImageSizeReader reader = nullptr;
  return reader;
}

// Escapes the three characters that would break the text content of an XML element, so the WKT can
// go between <SRS> and </SRS> in the auxiliary file; every other character is copied unchanged.
std::string XmlEscaped(std::string_view Text) {
  std::string out;
  for (const char c : Text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// A function-local static, so the vector is constructed on first use and exists when an
// ActionRegistrar in another file runs during static initialisation; RunGisAction scans it in
// registration order.
std::vector<std::pair<std::string_view, ActionHandler>>& RegisteredActions() {
  static std::vector<std::pair<std::string_view, ActionHandler>> actions;
  return actions;
}

// Without --model the default follows Projected: utm for a projected system, equirect otherwise. A
// given name is matched in any letter case against CalibModelNames from cmBiquadraticPn through
// cmUTM, so 'UTM' and 'utm' both select cmUTM; any other name sets Error and returns false with
// Model untouched.
bool ReadModel(const TCalibOptions& O, bool Projected, TCalibModel& Model, std::string& Error) {
  const auto name = O.parsed.Value("model");
  if (!name) {
    Model = Projected ? cmUTM : cmEquiRect;
    return true;
  }
  for (int m = cmBiquadraticPn; m <= cmUTM; ++m) {
    if (EqualsIgnoreCase(*name, StringToUtf8(CalibModelNames[m]))) {
      Model = static_cast<TCalibModel>(m);
      return true;
    }
  }
  Error = "bad model " + Quote(*name) +
          " (biquadraticpn, conicconformal, millercylindrical, equirect or utm)";
  return false;
}

// --zone 33N / 33S.
bool ReadZone(const TCalibOptions& O, TGeoCalibration& Cal, std::string& Error) {
  // A missing --zone leaves the calibration's zone and hemisphere as they are.
  const auto zone = O.parsed.Value("zone");
  if (!zone) return true;
  int32_t z = 0;
  // The last character, lower-cased by setting bit 0x20, is the hemisphere letter and everything
  // before it is the zone number: '33S' gives h 's' and z 33. An empty value gives a zero
  // character and so fails the letter test.
  const char h = zone->empty() ? '\0' : static_cast<char>(zone->back() | 0x20);
  if ((h != 'n' && h != 's') || !ParseInteger(zone->substr(0, zone->size() - 1), z) || z < 1 ||
      z > 60) {
    Error = "bad zone " + Quote(*zone) + " (1..60 and N or S, e.g. 33N)";
    return false;
  }
  // Zone and hemisphere are set only after the whole value passed, so a bad value leaves Cal
  // unchanged.
  Cal.SetUTMZone(z);
  Cal.SetUTMHemisphere(h == 's' ? hemiSouth : hemiNorth);
  return true;
}

void PrepareNew(TGeoCalibration& Cal, const TCalibOptions& O, const String& OutFile,
                const String& Image) {
  Cal.SetName(u"calib");
  // The lambda holds its own copies of width, height and name, so the provider does not depend on
  // O or the strings it was built from.
  Cal.SetMapImageProvider([w = O.width, h = O.height, map = MapNameFor(OutFile, Image)] {
    return TGeoCalibration::TMapImageInfo{w, h, map};
  });
  if (const auto caption = O.parsed.Value("caption")) Cal.SetCaption(Utf8ToString(*caption));
}

void Save(TGeoCalibration& Cal, const String& OutFile, const TCalibOptions& O) {
  // WriteReplacing hands the XML writer the path to write to; O.id is passed to SaveCalDataAsXML
  // along with it.
  WriteReplacing(OutFile, [&](const String& Part) { Cal.SaveCalDataAsXML(Part, O.id); });
}

}  // namespace

int SaveGcpCalibration(const TGcpFile& Points, const String& OutFile, const String& Image,
                       const TCalibOptions& O, Io& io) {
  TGeoCalibration cal;
  PrepareNew(cal, O, OutFile, Image);
  std::string error;
  TCalibModel model = cmUndefined;
  // A projected WKT begins with PROJ (PROJCS or PROJCRS), so utm becomes the default there. The ||
  // chain stops at a bad --model before ReadZone runs, and either error is reported as a usage
  // error before anything is written.
  if (!ReadModel(O, Points.CrsWkt.starts_with("PROJ"), model, error) || !ReadZone(O, cal, error))
    return UsageError(kCommand, error, io);
  cal.SetCalibModel(model);
  int32_t skipped = 0;
  // skipped counts the points beyond MaxCalQuads that did not fit, as the message below reports;
  // stored is the number that went in.
  const int32_t stored = SetCalibrationFromGcpPoints(cal, Points, skipped);
  // The set is saved even when points were skipped; the distinct exit code then tells the caller
  // it is incomplete.
  Save(cal, OutFile, O);
  io.out << "wrote " << stored << " points to " << StringToUtf8(OutFile) << "\n";
  if (skipped > 0) {
    io.err << "zylgeo calib: " << skipped << " points beyond the table's " << MaxCalQuads
           << " left out\n";
    return kExitSkipped;
  }
  return kExitOk;
}

int SaveWorldFileCalibration(const TWorldFile& World, const std::string& Wkt, const String& OutFile,
                             const String& Image, const TCalibOptions& O, Io& io) {
  TGeoCalibration cal;
  PrepareNew(cal, O, OutFile, Image);
  // The model is chosen inside SetCalibrationFromWorldFile, so the report below reads it back from
  // cal.
  SetCalibrationFromWorldFile(cal, World, Wkt, O.width, O.height);
  Save(cal, OutFile, O);
  // An empty Wkt, as when no .prj exists, is reported as geographic coordinates assumed.
  io.out << "wrote " << StringToUtf8(OutFile) << " ("
         << StringToUtf8(CalibModelNames[cal.CalibModel()])
         << (Wkt.empty() ? ", no coordinate system: geographic coordinates assumed" : "") << ")\n";
  return kExitOk;
}

namespace {

int ExportPoints(const String& File, std::span<const std::string_view> Rest, const TCalibOptions& O,
                 Io& io) {
  // File is the set; Rest holds exactly the output path.
  if (Rest.size() != 1) return UsageError(kCommand, "export-points needs FILE OUT.points", io);
  TGeoCalibration cal;
  // LoadSet has already written its message when it returns false.
  if (!LoadSet(File, O, cal, io)) return kExitFailure;
  const TGcpFile points = GcpPointsOfCalibration(cal);
  WriteTextReplacing(Utf8ToString(Rest[0]), FormatGcpPoints(points));
  io.out << "wrote " << points.Points.size() << " points to " << Rest[0] << "\n";
  return kExitOk;
}

int ImportPoints(const String& PointsFile, std::span<const std::string_view> Rest,
                 const TCalibOptions& O, Io& io) {
  // Here File is the points file, not a set; the output set and --map IMAGE are required, while
  // model, zone and caption are read later by SaveGcpCalibration.
  if (Rest.size() != 1) return UsageError(kCommand, "import-points needs IN.points OUT.xml", io);
  const auto map = O.parsed.Value("map");
  if (!map) return UsageError(kCommand, "import-points needs --map IMAGE", io);
  const TGcpFile points = ParseGcpPoints(ReadTextFile(PointsFile));
  return SaveGcpCalibration(points, Utf8ToString(Rest[0]), Utf8ToString(*map), O, io);
}

int ExportWorldFile(const String& File, std::span<const std::string_view> Rest,
                    const TCalibOptions& O, Io& io) {
  // IMAGE is optional: with no extra argument the image comes from the set itself.
  if (Rest.size() > 1) return UsageError(kCommand, "unexpected " + Quote(Rest[1]), io);
  TGeoCalibration cal;
  if (!LoadSet(File, O, cal, io)) return kExitFailure;
  // MapImageOf resolves a relative image name against the set's folder, so the world file lands
  // beside the image the set uses.
  const String image = Rest.empty() ? MapImageOf(File, cal.CalibData()) : Utf8ToString(Rest[0]);
  if (image.empty()) return UsageError(kCommand, "the set names no map image: give IMAGE", io);
  // Only the biquadratic model needs the image size here; for other models WorldFileOfCalibration
  // gets O.width and O.height even when they are 0.
  if (cal.CalibModel() == cmBiquadraticPn && O.width == 0)
    return UsageError(kCommand, "a biquadratic calibration needs --size WxH of its image", io);
  TWorldFile world;
  // Fails for models a world file cannot express; nothing has been written at that point, so no
  // partial output remains.
  if (!WorldFileOfCalibration(cal, O.width, O.height, world)) {
    io.err << "zylgeo calib: a world file describes affine calibrations only; this "
           << StringToUtf8(CalibModelNames[cal.CalibModel()]) << " calibration is not affine\n";
    return kExitFailure;
  }
  // All three outputs are named after the image: WorldFileName for the world file, the image with
  // a .prj extension, and the image's full name plus .aux.xml.
  const String worldName = WorldFileName(image);
  const String prjName = ChangeFileExt(image, u".prj");
  const std::string wkt = CalibrationWkt(cal);
  WriteTextReplacing(worldName, FormatWorldFile(world));
  WriteTextReplacing(prjName, wkt);
  io.out << "wrote " << StringToUtf8(worldName) << " and " << StringToUtf8(prjName);
  // GDAL takes the coordinate system of an image with a world file from its
  // auxiliary file, not from the .prj. One that exists may hold more than
  // the system, so it is left alone.
  const String auxName = image + u".aux.xml";
  // Only a new auxiliary file is written, holding just the SRS element.
  if (!FileExists(auxName)) {
    WriteTextReplacing(auxName,
                       "<PAMDataset>\n  <SRS>" + XmlEscaped(wkt) + "</SRS>\n</PAMDataset>\n");
    io.out << " and " << StringToUtf8(auxName);
  }
  io.out << "\n";
  return kExitOk;
}

int ImportWorldFile(const String& Image, std::span<const std::string_view> Rest,
                    const TCalibOptions& O, Io& io) {
  if (Rest.size() != 1) return UsageError(kCommand, "import-worldfile needs IMAGE OUT.xml", io);
  // A copy, so a size found from the image reaches SaveWorldFileCalibration without changing the
  // caller's options.
  TCalibOptions sized = O;
  // --size takes precedence; the registered reader is used only without it.
  if (!O.parsed.Has("size")) {
    if (SizeReader() == nullptr)
      return UsageError(kCommand, "import-worldfile needs --size WxH of the image", io);
    if (!SizeReader()(Image, sized.width, sized.height)) {
      io.err << "zylgeo calib: cannot read the size of " << QuoteFile(StringToUtf8(Image))
             << "; give it with --size WxH\n";
      return kExitFailure;
    }
  }
  const String prjName = ChangeFileExt(Image, u".prj");
  const TWorldFile world = ParseWorldFile(ReadTextFile(WorldFileName(Image)));
  // Without a .prj the WKT stays empty, which SaveWorldFileCalibration reports as geographic.
  const std::string wkt = FileExists(prjName) ? ReadTextFile(prjName) : std::string();
  return SaveWorldFileCalibration(world, wkt, Utf8ToString(Rest[0]), Image, sized, io);
}

}  // namespace

String MapImageOf(const String& CalibFile, const TCalibData& Data) {
  const String& map = Data.MapFName;
  // Only a leading '/' counts as absolute; any other non-empty name is joined to the folder part
  // of CalibFile. An empty name is returned as is, meaning the set names no image.
  if (map.empty() || map.front() == u'/') return map;
  return ExtractFilePath(CalibFile) + map;
}

ImageSizeReaderRegistrar::ImageSizeReaderRegistrar(ImageSizeReader Reader) {
  SizeReader() = Reader;
}

ActionRegistrar::ActionRegistrar(std::string_view Name, ActionHandler Handler) {
  // Duplicates are kept; RunGisAction takes the first registered handler with a given name.
  RegisteredActions().emplace_back(Name, Handler);
}

int RunGisAction(std::string_view Action, const String& File,
                 std::span<const std::string_view> Rest, const TCalibOptions& O, Io& io) {
  // The four built-in actions are checked first, so a registered action with one of their names is
  // never reached.
  if (Action == "export-points") return ExportPoints(File, Rest, O, io);
  if (Action == "import-points") return ImportPoints(File, Rest, O, io);
  if (Action == "export-worldfile") return ExportWorldFile(File, Rest, O, io);
  if (Action == "import-worldfile") return ImportWorldFile(File, Rest, O, io);
  for (const auto& [name, handler] : RegisteredActions())
    if (name == Action) return handler(File, Rest, O, io);
  // The GeoTIFF names get this message only when no registered handler claimed them.
  if (Action == "export-geotiff" || Action == "import-geotiff") {
    io.err << "zylgeo calib: this zylgeo was built without GDAL, which writes GeoTIFF\n";
    return kExitFailure;
  }
  // -1 signals that Action is none of the GIS actions, so the caller can look elsewhere.
  return -1;
}

}  // namespace zyl::cli::calib
