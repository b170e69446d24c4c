// Fuzz target for the readers of GIS files: control-point files and world
// files with the WKT of a .prj. The input's first byte chooses the reader and
// the model; the rest is the file's text (for a world file: the world file,
// a line "----", then the WKT). Beyond the sanitizers' checks it stops on: an
// exception other than the map module's error, a points file that does not
// read back the same after being written, and stored points beyond the
// table. A world file's calibration is also written back as a world file and
// its system as WKT.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_calinterop.h"

namespace {

using namespace zyl;
using fuzz::Require;

constexpr TCalibModel kModels[] = {cmEquiRect, cmUTM, cmBiquadraticPn, cmConicConformal,
                                   cmMillerCylindrical};

void PointsFile(std::string_view Text, TCalibModel Model) {
  TGcpFile file;
  try {
    file = ParseGcpPoints(Text);
  } catch (const EZYLGeoMapError&) {
    return;
  }
  const TGcpFile back = ParseGcpPoints(FormatGcpPoints(file));
  Require(back.Points == file.Points, "points do not read back the same");
  TGeoCalibration cal;
  cal.SetMapImageProvider([] { return TGeoCalibration::TMapImageInfo{1000, 800, u"m.jpg"}; });
  cal.SetUTMZone(33);
  cal.SetCalibModel(Model);
  int32_t skipped = 0;
  try {
    const int32_t stored = SetCalibrationFromGcpPoints(cal, file, skipped);
    Require(stored >= 0 && stored <= MaxCalQuads && cal.CalibData().NumCalQuads == stored,
            "stored points outside the table");
    for (int32_t i = 1; i <= stored; ++i) cal.CalibPointResidual(i);
  } catch (const EZYLGeoMapError&) {
  }
}

void WorldFile(std::string_view Text) {
  const std::size_t split = Text.find("----");
  const std::string_view world = Text.substr(0, split);
  const std::string_view wkt = split == std::string_view::npos ? "" : Text.substr(split + 4);
  TWorldFile w;
  try {
    w = ParseWorldFile(world);
    TGeoCalibration cal;
    cal.SetMapImageProvider([] { return TGeoCalibration::TMapImageInfo{640, 480, u"m.jpg"}; });
    SetCalibrationFromWorldFile(cal, w, wkt, 640, 480);
    TWorldFile again;
    WorldFileOfCalibration(cal, 640, 480, again);
    CalibrationWkt(cal);
  } catch (const EZYLGeoMapError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  try {
    if (Data[0] & 0x80)
      WorldFile(text);
    else
      PointsFile(text, kModels[Data[0] % std::size(kModels)]);
  } catch (const std::exception& e) {
    Require(false, e.what());  // only the map module's error may leave a reader
  }
  return 0;
}
