// zylgeo db export-gpkg / import-gpkg: a database to and from an OGC
// GeoPackage, the format GIS tools and spatial databases load directly. The
// features are those of export-geojson and import-geojson (multi-part
// geometries, holes, names and fields alike); GDAL translates between that
// GeoJSON text, kept in GDAL's in-memory files, and the GeoPackage.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "tools/zylgeo/cli_files.h"
#include "tools/zylgeo/cmd_db.h"

namespace zyl::cli::db {

namespace {

// Deleter for TDataset: every return path closes the dataset with GDALClose, and unique_ptr never
// calls it for a null handle.
struct TDatasetCloser {
  void operator()(void* Dataset) const { GDALClose(Dataset); }
};
using TDataset = std::unique_ptr<void, TDatasetCloser>;

// An in-memory file of GDAL's, removed when this goes.
class TMemFile {
 public:
  explicit TMemFile(std::string Name) : FName(std::move(Name)) {}
  // Removes the /vsimem/ entry, so the name is free again however the command returns.
  ~TMemFile() { VSIUnlink(FName.c_str()); }
  // Copying is disabled so that exactly one object unlinks a given name.
  TMemFile(const TMemFile&) = delete;
  TMemFile& operator=(const TMemFile&) = delete;
  const char* Name() const { return FName.c_str(); }

 private:
  std::string FName;
};

// Gives ": message" from GDAL's last error, or nothing; the callers call CPLErrorReset first, so
// the message comes from this run.
std::string GdalReason() {
  const char* reason = CPLGetLastErrorMsg();
  return reason != nullptr && *reason != '\0' ? std::string(": ") + reason : std::string();
}

// Runs the translation of Source into Target with ogr2ogr's arguments.
TDataset Translate(const char* Target, GDALDatasetH Source, std::vector<std::string> Args) {
  // The argv pointers point into Args, which this function owns by value, so they stay valid while
  // the options are parsed; the closing nullptr ends the list that GDAL expects.
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
  int usageError = 0;
  // With no target dataset given, GDAL creates Target itself; a null result is the only failure
  // that callers see, and usageError is not inspected.
  TDataset result(GDALVectorTranslate(Target, nullptr, 1, &Source, options, &usageError));
  GDALVectorTranslateOptionsFree(options);
  return result;
}

// Uses --layer if given, else the database file's name without folder or extension, e.g.
// "maps/towns.db" gives "towns".
std::string LayerName(const ParsedArgs& Parsed) {
  if (const auto layer = Parsed.Value("layer")) return std::string(*layer);
  return StringToUtf8(ExtractFileName(StripExtension(Utf8ToString(Parsed.positional[0]))));
}

// Runs export-geojson into a string, exposes that string to GDAL as an in-memory file, and
// translates it into a one-layer GeoPackage.
int RunExportGpkg(const ParsedArgs& parsed, Io& io) {
  if (parsed.positional.size() != 2)
    return Fail("export-gpkg", "give FILE and OUT.gpkg", io, kExitUsage);
  std::ostringstream json;
  // Only standard output is captured; messages still go to io.err, and a failing export returns
  // its own exit code unchanged.
  Io sub{io.in, json, io.err};
  ParsedArgs exportArgs;
  exportArgs.positional = {parsed.positional[0]};
  if (const int code = RunExportGeojson(exportArgs, sub); code != kExitOk) return code;
  // The database object is used only to read its description, which goes into the layer's
  // DESCRIPTION creation option.
  TGeoDB db(nullptr);
  db.SetDBName(Utf8ToString(parsed.positional[0]));
  const std::string description = StringToUtf8(db.Description());

  GDALAllRegister();
  CPLErrorReset();
  const TMemFile memory("/vsimem/zylgeo-export-gpkg.geojson");
  std::string text = json.str();
  // With FALSE GDAL does not take ownership of the buffer, so text must outlive source; the handle
  // is closed at once and the file remains under its name.
  VSIFCloseL(VSIFileFromMemBuffer(memory.Name(), reinterpret_cast<GByte*>(text.data()),
                                  static_cast<vsi_l_offset>(text.size()), FALSE));
  const TDataset source(
      GDALOpenEx(memory.Name(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!source)
    return Fail("export-gpkg", "GDAL cannot read the features" + GdalReason(), io, kExitFailure);
  const std::string layer = LayerName(parsed);
  const String out = Utf8ToString(parsed.positional[1]);
  GIntBig features = 0;
  WriteReplacing(out, [&](const String& Part) {
    // A part file GDAL finds empty would be opened, not created.
    DeleteFile(Part);
    // -nlt GEOMETRY lets one layer hold points, lines and polygons together, as the GeoJSON mixes
    // them.
    TDataset target = Translate(StringToUtf8(Part).c_str(), source.get(),
                                {"-f", "GPKG", "-nln", layer, "-nlt", "GEOMETRY", "-lco",
                                 "DESCRIPTION=" + description, "-lco", "IDENTIFIER=" + layer});
    if (!target)
      throw EInOutError(Utf8ToString("GDAL cannot write the GeoPackage" + GdalReason()), 0, Part);
    // The count is forced (TRUE), so it is exact even where the driver has no cheap count.
    features = OGR_L_GetFeatureCount(GDALDatasetGetLayer(target.get(), 0), TRUE);
  });
  io.out << "wrote " << features << " features to " << parsed.positional[1] << " (layer " << layer
         << ")\n";
  return kExitOk;
}

// The reverse of export: any vector dataset GDAL opens is translated to GeoJSON in memory and fed
// to import-geojson as its standard input.
int RunImportGpkg(const ParsedArgs& parsed, Io& io) {
  if (parsed.positional.size() != 2)
    return Fail("import-gpkg", "give FILE and IN.gpkg", io, kExitUsage);
  GDALAllRegister();
  CPLErrorReset();
  const std::string in(parsed.positional[1]);
  const TDataset source(
      GDALOpenEx(in.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!source)
    return Fail("import-gpkg", "cannot read " + QuoteFile(in) + GdalReason(), io, kExitFailure);
  // Coordinates are reprojected to EPSG:4326, longitude and latitude on WGS84, as GeoJSON uses.
  std::vector<std::string> args{"-f", "GeoJSON", "-t_srs", "EPSG:4326"};
  if (const auto layer = parsed.Value("layer")) {
    // A bare layer name after ogr2ogr's options selects that layer as the source.
    args.emplace_back(*layer);
  } else if (GDALDatasetGetLayerCount(source.get()) != 1) {
    std::string names;
    for (int i = 0; i < GDALDatasetGetLayerCount(source.get()); ++i)
      names += (i == 0 ? " " : ", ") + Quote(OGR_L_GetName(GDALDatasetGetLayer(source.get(), i)));
    return Fail("import-gpkg", "choose a layer with --layer:" + names, io, kExitUsage);
  }
  const TMemFile memory("/vsimem/zylgeo-import-gpkg.geojson");
  if (!Translate(memory.Name(), source.get(), args))
    return Fail("import-gpkg", "GDAL cannot read the layer" + GdalReason(), io, kExitFailure);
  vsi_l_offset length = 0;
  // FALSE leaves the buffer with GDAL; the bytes are copied into the string before memory's
  // destructor unlinks the file.
  const GByte* bytes = VSIGetMemFileBuffer(memory.Name(), &length, FALSE);
  std::istringstream json(std::string(reinterpret_cast<const char*>(bytes), length));
  Io sub{json, io.out, io.err};
  // The other options of this command go on to import-geojson; only the positional list is
  // replaced by the database file.
  ParsedArgs importArgs = parsed;
  importArgs.positional = {parsed.positional[0]};
  return RunImportGeojson(importArgs, sub);
}

const SubRegistrar kExportGpkg("export-gpkg", RunExportGpkg);
const SubRegistrar kImportGpkg("import-gpkg", RunImportGpkg);

}  // namespace

}  // namespace zyl::cli::db
