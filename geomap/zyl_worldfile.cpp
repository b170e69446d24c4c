// World files and the WKT of a calibration's coordinate system.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>

#include "geobasics/zyl_geobasics.h"
#include "geomap/zyl_calinterop.h"
#include "geomap/zyl_calinterop_detail.h"
#include "geomap/zyl_calpixel_detail.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

using interop_detail::Fail;
using interop_detail::NumberText;

namespace interop_detail {

// True when the trimmed text starts with "PROJCS[" or "PROJCRS[", in any letter case.
// SetCalibrationFromWorldFile uses it to reject projected systems that UtmZoneOfWkt does not
// recognise as UTM.
bool ProjectedWkt(std::string_view Wkt) {
  Wkt = Trim(Wkt);
  return StartsWithIgnoringCase(Wkt, "PROJCS[") || StartsWithIgnoringCase(Wkt, "PROJCRS[");
}

// Looks anywhere in the text, ignoring case, for "UTM zone 33N" or "UTM_zone_33S" with one or two
// digits. On false, Zone and South are left untouched; a zone outside 1..60, such as "UTM zone
// 0N", also gives false.
bool UtmZoneOfWkt(std::string_view Wkt, int32_t& Zone, bool& South) {
  static const std::regex pattern("UTM[ _]zone[ _]([0-9]{1,2})([NS])", std::regex::icase);
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_search(Wkt.begin(), Wkt.end(), m, pattern)) return false;
  const int32_t zone = std::stoi(m[1].str());
  if (zone < 1 || zone > 60) return false;
  Zone = zone;
  // OR-ing with 0x20 lower-cases 'S' to 's' and leaves 'N' or 'n' different from 's', so either
  // case of the letter works.
  South = (m[2].str()[0] | 0x20) == 's';
  return true;
}

}  // namespace interop_detail

namespace {

// Written out so that the EPSG-tagged WGS 84 text carries the ellipsoid's registered numbers
// rather than values derived from a table.
constexpr double kWgs84SemiMajor = 6378137;
constexpr double kWgs84RecipFlattening = 298.257223563;  // as registered

// WGS 84 gets the full EPSG 4326 text with authority codes. Any other ellipsoid gets a GEOGCS
// without authorities, with its semi-major axis taken from GeoEllipsoidData and its inverse
// flattening from RecipFlattening. Both use a degree unit of pi/180 radians.
std::string GeographicWkt(TGeoEllipsoid Ellipsoid) {
  if (Ellipsoid == gelWGS84) {
    return "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\"," +
           NumberText(kWgs84SemiMajor) + "," + NumberText(kWgs84RecipFlattening) +
           ",AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0],"
           "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";
  }
  // The calibration knows an ellipsoid, not a datum: name the datum after it.
  const std::string name = StringToUtf8(GeoEllipsoidName[Ellipsoid]);
  return "GEOGCS[\"" + name + "\",DATUM[\"unknown based on " + name + "\",SPHEROID[\"" + name +
         "\"," + NumberText(GeoEllipsoidData[Ellipsoid].SemiMajor) + "," +
         NumberText(RecipFlattening(Ellipsoid)) +
         "]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
}

// Linear map X = A·u + B·v + C0 (u, v pixel-edge coordinates) from one row of
// coefficients (constant, u, v).
struct TAxis {
  // C0 is the constant term, A the factor of u and B the factor of v, in the order in which the
  // fit rows store them.
  double C0, A, B;
};

}  // namespace

std::string CalibrationWkt(const TGeoCalibration& Cal) {
  const TCalibData& d = Cal.CalibData();
  // An ellipsoid index beyond the table is treated as WGS 84, so that the name and data lookups
  // stay inside their arrays.
  const TGeoEllipsoid ellipsoid =
      static_cast<int>(d.Ellipsoid) < GeoEllipsoidCount ? d.Ellipsoid : gelWGS84;
  const std::string geographic = GeographicWkt(ellipsoid);
  // Any model other than UTM, and a UTM zone outside 1..60, gives only the geographic system.
  if (Cal.CalibModel() != cmUTM || d.UTMZone < 1 || d.UTMZone > 60) return geographic;
  const std::string zone = std::to_string(d.UTMZone) + (d.UTMSouth ? "S" : "N");
  const std::string base =
      ellipsoid == gelWGS84 ? std::string("WGS 84") : StringToUtf8(GeoEllipsoidName[ellipsoid]);
  std::string wkt = "PROJCS[\"" + base + " / UTM zone " + zone + "\"," + geographic +
                    ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
                    "PARAMETER[\"central_meridian\"," +
                    std::to_string(6 * d.UTMZone - 183) +
                    "],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
                    "PARAMETER[\"false_northing\"," +
                    (d.UTMSouth ? "10000000" : "0") + "],UNIT[\"metre\",1]";
  // Only WGS 84 UTM zones have EPSG codes here: 32600 + zone in the north and 32700 + zone in the
  // south, so zone 33S gives 32733.
  if (ellipsoid == gelWGS84)
    wkt +=
        ",AUTHORITY[\"EPSG\",\"" + std::to_string((d.UTMSouth ? 32700 : 32600) + d.UTMZone) + "\"]";
  return wkt + "]";
}

// Strips a UTF-8 byte-order mark and splits the text at line feeds. Blank lines are skipped
// wherever they stand, and exactly six numbers must appear. A seventh number, or a line that is
// not a finite number, fails with its 1-based line number. The values go into the struct's members
// in file order.
TWorldFile ParseWorldFile(std::string_view Text) {
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
  double v[6] = {};
  int count = 0;
  int lineNo = 0;
  while (!Text.empty()) {
    const std::size_t end = Text.find('\n');
    const std::string_view line = interop_detail::Trim(Text.substr(0, end));
    Text = end == std::string_view::npos ? std::string_view() : Text.substr(end + 1);
    ++lineNo;
    if (line.empty()) continue;
    if (count == 6) Fail("world file line " + std::to_string(lineNo) + ": more than six numbers");
    if (!interop_detail::ParseFinite(line, v[count]))
      Fail("world file line " + std::to_string(lineNo) + ": not a number");
    ++count;
  }
  if (count < 6) Fail("world file: six numbers expected, found " + std::to_string(count));
  return TWorldFile{v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::string FormatWorldFile(const TWorldFile& W) {
  std::string text;
  char buffer[32];
  // World-file order: x step per column, y step per column, x step per row, y step per row, then x
  // and y of the top-left pixel's centre. Each value takes 12 significant digits on its own line.
  for (const double v : {W.A, W.D, W.B, W.E, W.C, W.F}) {
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 12);
    text.append(buffer, ec == std::errc() ? end : buffer).append("\n");
  }
  return text;
}

// Only the equirectangular and UTM fits, and a biquadratic fit whose curvature is negligible, can
// be written as the affine map of a world file. Every other case returns false with World
// untouched.
bool WorldFileOfCalibration(const TGeoCalibration& Cal, int32_t Width, int32_t Height,
                            TWorldFile& World) {
  TAxis x{};  // longitude or easting
  TAxis y{};  // latitude or northing
  switch (Cal.CalibModel()) {
    case cmEquiRect:
    case cmUTM: {
      const auto& c = Cal.EquRectPLSP();  // rows: latitude/northing, longitude/easting
      y = {c[0][0], c[0][1], c[0][2]};
      x = {c[1][0], c[1][1], c[1][2]};
      break;
    }
    case cmBiquadraticPn: {
      const auto& c = Cal.CalParsPLSP();
      // The image size, at least 1, turns the quadratic factors into their largest effect across
      // the image. With w = h = 1000, a factor of 1e-12 gives a bend of 1e-6. Against a linear
      // step of 1e-4 per pixel, the limit is 1e-7, so that fit is refused.
      const double w = std::max(Width, 1), h = std::max(Height, 1);
      for (const auto& row : c) {
        const double bend =
            std::abs(row[3]) * w * w + std::abs(row[4]) * w * h + std::abs(row[5]) * h * h;
        // Written as !(a <= b) so that a NaN bend is refused too.
        if (!(bend <= 1e-3 * std::hypot(row[1], row[2]))) return false;
      }
      y = {c[0][0], c[0][1], c[0][2]};
      x = {c[1][0], c[1][1], c[1][2]};
      break;
    }
    default:
      return false;
  }
  const double det = x.A * y.B - x.B * y.A;
  // A zero, infinite or NaN determinant means the pixel axes are parallel or the fit is unusable,
  // and such a map cannot be inverted.
  if (!(std::isfinite(det) && det != 0)) return false;
  // A rotation term below a millionth of a millionth of the pixel size is the
  // least-squares fit's rounding noise, not a rotation.
  const double pixel = std::hypot(x.A, y.B);
  for (double* term : {&x.B, &y.A})
    if (std::abs(*term) < 1e-12 * pixel) *term = 0;
  // World files refer to pixel centres: the top-left one is at (0.5, 0.5).
  World = TWorldFile{x.A, y.A, x.B, y.B, x.C0 + 0.5 * (x.A + x.B), y.C0 + 0.5 * (y.A + y.B)};
  return true;
}

// All checks come before the calibration is read or changed. The calibration points are replaced
// by the four image corners (pixel-edge coordinates) mapped through the world file. The other
// calibration data stays as it was, and the zone is only set when the WKT names one. An empty or
// geographic WKT gives the equirectangular model.
void SetCalibrationFromWorldFile(TGeoCalibration& Cal, const TWorldFile& W, std::string_view PrjWkt,
                                 int32_t Width, int32_t Height) {
  if (Width < 1 || Height < 1) Fail("world file: the image has no pixels");
  const double det = W.A * W.E - W.B * W.D;
  if (!(std::isfinite(det) && det != 0)) Fail("world file: the pixel axes are parallel");
  int32_t zone = 0;
  bool south = false;
  const bool utm = interop_detail::UtmZoneOfWkt(PrjWkt, zone, south);
  if (interop_detail::ProjectedWkt(PrjWkt) && !utm)
    Fail("world file: the projected system is not UTM");
  TCalibData d = Cal.CalibData();
  d.NumCalQuads = 0;
  for (const auto& [px, py] :
       {std::pair{0, 0}, std::pair{Width, 0}, std::pair{0, Height}, std::pair{Width, Height}}) {
    // The index is incremented before use, so the four corners land at CalQuads[1..4].
    TCalQuad& q = d.CalQuads[++d.NumCalQuads];
    // Undoes the centre shift: edge coordinate 0 is centre index -0.5. With W.A = 2 and W.C = 11,
    // the left edge lies at 2 * -0.5 + 11 = 10.
    const double u = px - 0.5, v = py - 0.5;
    q.Longitude = W.A * u + W.B * v + W.C;
    q.Latitude = W.D * u + W.E * v + W.F;
    q.MapX = px;
    q.MapY = py;
  }
  if (utm) {
    d.UTMZone = zone;
    d.UTMSouth = south;
  }
  Cal.SetCalibData(d);
  // Must follow SetCalibData, because the refit uses the corner points just stored.
  Cal.SetCalibModel(utm ? cmUTM : cmEquiRect);  // refits
}

// Extensions of fewer than three letters, including none, give ".wld". Otherwise the first and
// last letters are kept and a 'w' is added in the case of the last letter: ".tif" gives ".tfw",
// ".jpeg" gives ".jgw" and ".TIF" gives ".TFW".
String WorldFileName(const String& ImageFile) {
  const String ext = ExtractFileExt(ImageFile);  // with its dot
  if (ext.size() < 4) return ChangeFileExt(ImageFile, u".wld");
  const char16_t last = ext.back();
  const bool upper = last >= u'A' && last <= u'Z';
  return ChangeFileExt(ImageFile, String{u'.', ext[1], last, upper ? u'W' : u'w'});
}

}  // namespace zyl
