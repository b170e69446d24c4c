// Ground-control-point files of a georeferencer, to and from the calibration
// points of the point-based models.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "geomap/zyl_calinterop.h"
#include "geomap/zyl_calinterop_detail.h"
#include "geomap/zyl_calpixel_detail.h"

namespace zyl {

using interop_detail::Fail;
using interop_detail::NumberText;
using interop_detail::ParseFinite;
using interop_detail::ProjectedWkt;
using interop_detail::StartsWithIgnoringCase;
using interop_detail::Trim;

namespace {

constexpr std::string_view kCrsPrefix = "#CRS: ";
// FormatGcpPoints writes this header; on reading, any line that starts with mapX, in any letter
// case, is skipped as the header.
constexpr std::string_view kHeader = "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual";

// Reads the first five comma-separated fields and ignores any after them, so "1,2,3,4,1,0,0,0"
// gives map (1, 2), source (3, 4), enabled. Fewer than five fields, or a value that is not finite,
// throws through Fail with the line number.
TGcpPoint ParsePointLine(std::string_view Line, int LineNo) {
  const auto fail = [LineNo](const char* What) {
    Fail("points file line " + std::to_string(LineNo) + ": " + What);
  };
  double v[5] = {};
  for (int i = 0; i < 5; ++i) {
    const std::size_t comma = Line.find(',');
    if (comma == std::string_view::npos && i < 4) fail("expected mapX,mapY,sourceX,sourceY,enable");
    if (!ParseFinite(Line.substr(0, comma), v[i])) fail("not a finite number");
    Line = comma == std::string_view::npos ? std::string_view() : Line.substr(comma + 1);
  }
  if (v[4] != 0 && v[4] != 1) fail("enable must be 0 or 1");
  return TGcpPoint{v[0], v[1], v[2], v[3], v[4] == 1};
}

}  // namespace

TGcpFile ParseGcpPoints(std::string_view Text) {
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
  TGcpFile file;
  int lineNo = 0;
  while (!Text.empty()) {
    const std::size_t end = Text.find('\n');
    const std::string_view line = Trim(Text.substr(0, end));
    Text = end == std::string_view::npos ? std::string_view() : Text.substr(end + 1);
    // Every line is counted, including blank, comment and header lines, so error messages give the
    // line's number in the file.
    ++lineNo;
    if (lineNo == 1 && line.starts_with(kCrsPrefix)) {
      file.CrsWkt = std::string(Trim(line.substr(kCrsPrefix.size())));
    } else if (line.empty() || line.front() == '#' || StartsWithIgnoringCase(line, "mapX")) {
      continue;
    } else {
      file.Points.push_back(ParsePointLine(line, lineNo));
    }
  }
  return file;
}

std::string FormatGcpPoints(const TGcpFile& File) {
  std::string text;
  // Without a CRS no #CRS line is written, and reading the text back leaves CrsWkt empty.
  if (!File.CrsWkt.empty()) text.append(kCrsPrefix).append(File.CrsWkt).append("\n");
  text.append(kHeader).append("\n");
  for (const TGcpPoint& p : File.Points) {
    // The dX, dY and residual columns are always written as 0.
    text += NumberText(p.MapX) + ',' + NumberText(p.MapY) + ',' + NumberText(p.SourceX) + ',' +
            NumberText(p.SourceY) + (p.Enabled ? ",1" : ",0") + ",0,0,0\n";
  }
  return text;
}

TGcpFile GcpPointsOfCalibration(const TGeoCalibration& Cal) {
  if (!UsesCalibPoints(Cal.CalibModel()))
    Fail("control points need a point-based calibration model");
  const TCalibData& d = Cal.CalibData();
  TGcpFile file;
  file.CrsWkt = CalibrationWkt(Cal);
  // Points sit at indexes 1 through NumCalQuads. Source Y is the negated pixel row, so pixel (120,
  // 45) becomes source (120, -45).
  for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
    const TCalQuad& q = d.CalQuads[i];
    // Under cmUTM the point holds northing (Latitude) and easting (Longitude).
    file.Points.push_back(TGcpPoint{q.Longitude, q.Latitude, double(q.MapX), -double(q.MapY)});
  }
  return file;
}

int32_t SetCalibrationFromGcpPoints(TGeoCalibration& Cal, const TGcpFile& File, int32_t& Skipped) {
  const TCalibModel model = Cal.CalibModel();
  if (!UsesCalibPoints(model)) Fail("control points need a point-based calibration model");
  // A projected CRS must go with cmUTM, and a geographic CRS with any other point-based model.
  const bool projected = ProjectedWkt(File.CrsWkt);
  if (projected != (model == cmUTM))
    Fail(projected ? "the control points are projected coordinates: use the UTM model"
                   : "the control points are geographic coordinates: the UTM model needs "
                     "eastings and northings");
  int32_t zone = 0;
  bool south = false;
  // The zone is checked only when the WKT yields a UTM zone; other projected CRSs pass.
  if (projected && interop_detail::UtmZoneOfWkt(File.CrsWkt, zone, south)) {
    const TCalibData& d = Cal.CalibData();
    if (zone != d.UTMZone || south != d.UTMSouth)
      Fail("the control points are in UTM zone " + std::to_string(zone) + (south ? "S" : "N") +
           ", the calibration in zone " + std::to_string(d.UTMZone) + (d.UTMSouth ? "S" : "N"));
  }
  // Every check above throws before Cal changes; the record is rebuilt on a copy and applied only
  // at the end.
  TCalibData d = Cal.CalibData();
  d.NumCalQuads = 0;
  Skipped = 0;
  // Disabled points are dropped without being counted. Enabled points beyond MaxCalQuads go into
  // Skipped, so with room for 2, three enabled points store 2 and set Skipped to 1.
  for (const TGcpPoint& p : File.Points) {
    if (!p.Enabled) continue;
    if (d.NumCalQuads == MaxCalQuads) {
      ++Skipped;
      continue;
    }
    TCalQuad& q = d.CalQuads[++d.NumCalQuads];
    q.Latitude = p.MapY;
    q.Longitude = p.MapX;
    q.MapX = calib_detail::RoundPix(p.SourceX);
    // Source Y is negated back into a pixel row and rounded to a whole pixel.
    q.MapY = calib_detail::RoundPix(-p.SourceY);
  }
  Cal.SetCalibData(d);
  Cal.RecalcCalibration();
  return d.NumCalQuads;
}

}  // namespace zyl
