// zylgeo calib export-geotiff: the map image as a GeoTIFF that GIS tools
// place by themselves; import-geotiff: a georeferenced raster back as a
// calibration set with its image as a JPEG. Affine calibrations become a geotransform; the others
// travel as their calibration points (GCPs), which the GIS tool fits or warps
// with (gdalwarp -tps, or a polynomial). Both carry the calibration's
// coordinate system. GDAL reads the map image and writes the GeoTIFF.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "geomap/zyl_calinterop.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "tools/zylgeo/cli_files.h"
#include "tools/zylgeo/cli_points.h"
#include "tools/zylgeo/cmd_calib.h"

namespace zyl::cli::calib {

namespace {

struct TDatasetCloser {
  void operator()(void* Dataset) const { GDALClose(Dataset); }
};
using TDataset = std::unique_ptr<void, TDatasetCloser>;

[[noreturn]] void GdalFailure(const std::string& What, const String& File) {
  const char* reason = CPLGetLastErrorMsg();
  throw EInOutError(
      Utf8ToString(What + (reason != nullptr && *reason != '\0' ? ": " + std::string(reason)
                                                                : std::string())),
      0, File);
}

// A new GeoTIFF of the source's size, bands, data type, colours and pixels,
// without whatever georeferencing the source's own side files carry.
TDataset CopyPixels(GDALDatasetH Source, const String& Part) {
  const int width = GDALGetRasterXSize(Source);
  const int height = GDALGetRasterYSize(Source);
  const int bands = GDALGetRasterCount(Source);
  if (bands < 1) GdalFailure("the map image has no raster bands", Part);
  const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(Source, 1));
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "TILED", "YES");
  if (bands == 3 && type == GDT_Byte) options = CSLSetNameValue(options, "PHOTOMETRIC", "RGB");
  TDataset target(GDALCreate(GDALGetDriverByName("GTiff"), StringToUtf8(Part).c_str(), width,
                             height, bands, type, options));
  CSLDestroy(options);
  if (!target) GdalFailure("cannot create " + StringToUtf8(Part), Part);
  for (int b = 1; b <= bands; ++b) {
    GDALRasterBandH from = GDALGetRasterBand(Source, b);
    GDALRasterBandH to = GDALGetRasterBand(target.get(), b);
    GDALSetRasterColorInterpretation(to, GDALGetRasterColorInterpretation(from));
    if (GDALColorTableH colours = GDALGetRasterColorTable(from))
      GDALSetRasterColorTable(to, colours);
  }
  // In strips, so that a large image never needs its whole size in memory.
  const int stripRows = 256;
  const int bytesPerSample = GDALGetDataTypeSizeBytes(type);
  std::vector<unsigned char> strip(static_cast<std::size_t>(width) * stripRows * bands *
                                   bytesPerSample);
  for (int y = 0; y < height; y += stripRows) {
    const int rows = std::min(stripRows, height - y);
    if (GDALDatasetRasterIO(Source, GF_Read, 0, y, width, rows, strip.data(), width, rows, type,
                            bands, nullptr, 0, 0, 0) != CE_None)
      GdalFailure("cannot read the map image", Part);
    if (GDALDatasetRasterIO(target.get(), GF_Write, 0, y, width, rows, strip.data(), width, rows,
                            type, bands, nullptr, 0, 0, 0) != CE_None)
      GdalFailure("cannot write " + StringToUtf8(Part), Part);
  }
  return target;
}

void Georeference(GDALDatasetH Target, const TGeoCalibration& Cal, int Width, int Height) {
  const std::string wkt = CalibrationWkt(Cal);
  TWorldFile w;
  if (WorldFileOfCalibration(Cal, Width, Height, w)) {
    // The geotransform refers to the top-left corner of the top-left pixel.
    std::array<double, 6> gt{w.C - 0.5 * (w.A + w.B), w.A, w.B, w.F - 0.5 * (w.D + w.E), w.D, w.E};
    GDALSetGeoTransform(Target, gt.data());
    GDALSetProjection(Target, wkt.c_str());
    return;
  }
  // Pixel and line of a GCP count from the image's top-left corner, as the
  // calibration's pixels do.
  const TGcpFile points = GcpPointsOfCalibration(Cal);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < points.Points.size(); ++i) ids.push_back(std::to_string(i + 1));
  std::vector<GDAL_GCP> gcps(points.Points.size());
  for (std::size_t i = 0; i < gcps.size(); ++i) {
    const TGcpPoint& p = points.Points[i];
    gcps[i] =
        GDAL_GCP{ids[i].data(), const_cast<char*>(""), p.SourceX, -p.SourceY, p.MapX, p.MapY, 0};
  }
  GDALSetGCPs(Target, static_cast<int>(gcps.size()), gcps.data(), wkt.c_str());
}

int ExportGeoTiff(const String& File, std::span<const std::string_view> Rest,
                  const TCalibOptions& O, Io& io) {
  if (Rest.size() != 1) return UsageError(kCommand, "export-geotiff needs FILE OUT.tif", io);
  TGeoCalibration cal;
  if (!LoadSet(File, O, cal, io)) return kExitFailure;
  const String image = MapImageOf(File, cal.CalibData());
  if (image.empty()) return UsageError(kCommand, "the set names no map image", io);
  if (!UsesCalibPoints(cal.CalibModel())) {
    io.err << "zylgeo calib: a " << StringToUtf8(CalibModelNames[cal.CalibModel()])
           << " calibration has no calibration points to export\n";
    return kExitFailure;
  }
  GDALAllRegister();
  CPLErrorReset();
  TDataset source(GDALOpenEx(StringToUtf8(image).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                             nullptr, nullptr, nullptr));
  if (!source) GdalFailure("cannot read the map image " + QuoteFile(StringToUtf8(image)), image);
  const int width = GDALGetRasterXSize(source.get());
  const int height = GDALGetRasterYSize(source.get());
  // The fits that need the image's size see the real one.
  TCalibOptions sized = O;
  sized.width = width;
  sized.height = height;
  if (!LoadSet(File, sized, cal, io)) return kExitFailure;
  const String out = Utf8ToString(Rest[0]);
  WriteReplacing(out, [&](const String& Part) {
    TDataset target = CopyPixels(source.get(), Part);
    Georeference(target.get(), cal, width, height);
    GDALFlushCache(target.get());
    if (CPLGetLastErrorType() >= CE_Failure)
      GdalFailure("cannot write " + StringToUtf8(Part), Part);
  });
  TWorldFile unused;
  io.out << "wrote " << Rest[0] << " (" << width << "x" << height << ", "
         << (WorldFileOfCalibration(cal, width, height, unused)
                 ? std::string("geotransform")
                 : std::to_string(cal.CalibData().NumCalQuads) + " GCPs")
         << ")\n";
  return kExitOk;
}

// The map image of an imported GeoTIFF as a JPEG (which the map view reads),
// without side files of GDAL's own.
void WriteJpeg(GDALDatasetH Source, const String& Jpeg) {
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
  WriteReplacing(Jpeg, [&](const String& Part) {
    char** options = CSLSetNameValue(nullptr, "QUALITY", "90");
    TDataset copy(GDALCreateCopy(GDALGetDriverByName("JPEG"), StringToUtf8(Part).c_str(), Source,
                                 FALSE, options, nullptr, nullptr));
    CSLDestroy(options);
    if (!copy) GdalFailure("cannot write " + QuoteFile(StringToUtf8(Part)), Part);
  });
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
}

int ImportGeoTiff(const String& File, std::span<const std::string_view> Rest,
                  const TCalibOptions& O, Io& io) {
  if (Rest.size() != 1) return UsageError(kCommand, "import-geotiff needs IN.tif OUT.xml", io);
  GDALAllRegister();
  CPLErrorReset();
  TDataset source(GDALOpenEx(StringToUtf8(File).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr,
                             nullptr, nullptr));
  if (!source) GdalFailure("cannot read " + QuoteFile(StringToUtf8(File)), File);
  TCalibOptions sized = O;
  sized.width = GDALGetRasterXSize(source.get());
  sized.height = GDALGetRasterYSize(source.get());
  const String out = Utf8ToString(Rest[0]);
  const auto map = O.parsed.Value("map");
  const String image = map ? Utf8ToString(*map) : ChangeFileExt(out, u".jpg");
  std::array<double, 6> gt{};
  const bool affine = GDALGetGeoTransform(source.get(), gt.data()) == CE_None;
  const int gcpCount = GDALGetGCPCount(source.get());
  if (!affine && gcpCount == 0) {
    io.err << "zylgeo calib: " << QuoteFile(StringToUtf8(File))
           << " holds neither a geotransform nor control points\n";
    return kExitFailure;
  }
  if (!map) WriteJpeg(source.get(), image);
  if (affine) {
    // World files refer to pixel centres, the geotransform to pixel corners.
    const TWorldFile world{
        gt[1], gt[4], gt[2], gt[5], gt[0] + 0.5 * (gt[1] + gt[2]), gt[3] + 0.5 * (gt[4] + gt[5])};
    return SaveWorldFileCalibration(world, GDALGetProjectionRef(source.get()), out, image, sized,
                                    io);
  }
  TGcpFile points;
  points.CrsWkt = GDALGetGCPProjection(source.get());
  const GDAL_GCP* gcps = GDALGetGCPs(source.get());
  for (int i = 0; i < gcpCount; ++i)
    points.Points.push_back(
        TGcpPoint{gcps[i].dfGCPX, gcps[i].dfGCPY, gcps[i].dfGCPPixel, -gcps[i].dfGCPLine});
  return SaveGcpCalibration(points, out, image, sized, io);
}

bool ReadImageSize(const String& Image, int32_t& Width, int32_t& Height) {
  GDALAllRegister();
  const TDataset image(GDALOpenEx(StringToUtf8(Image).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                  nullptr, nullptr, nullptr));
  if (!image) return false;
  Width = GDALGetRasterXSize(image.get());
  Height = GDALGetRasterYSize(image.get());
  return true;
}

const ActionRegistrar kGeoTiffAction("export-geotiff", ExportGeoTiff);
const ActionRegistrar kGeoTiffImport("import-geotiff", ImportGeoTiff);
const ImageSizeReaderRegistrar kImageSizeReader(ReadImageSize);

}  // namespace

}  // namespace zyl::cli::calib
