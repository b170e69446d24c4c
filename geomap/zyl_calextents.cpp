// Map extents, ground resolution, calibration quality and the position test
// of TGeoCalibration.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geomap/zyl_caldata.h"
#include "geomap/zyl_calibration.h"
#include "geomap/zyl_calpixel_detail.h"
#include "support/zyl_math1.h"
#include "support/zyl_math2.h"

namespace zyl {

namespace {

using calib_detail::Affine;

// Sphere radius, in metres, shared by the resolution and the residual distance. The two constants
// below are pi and 2 pi times this radius, so changing it means changing them too.
constexpr double kEarthRadius = 6378000;                   // metres, sphere of the resolution
constexpr double kHalfCircumference = 20037077.944595702;  // pi * 6378000
constexpr double kCircumference = 40074155.889191404;      // 2 pi * 6378000

}  // namespace

// The corners are the pixel edges 0 and W or H, not W - 1 or H - 1, converted with the validity
// flags ignored. Resolution is the distance across the middle row divided by the width. With W =
// 1000 and the row running from (0, 0) to (0, 9) degrees, d is about 1,001,854 m, giving about
// 1001.9 m per pixel.
void TGeoCalibration::CalcExtentsAndResolution() {
  const TMapImageInfo image = MapImage();
  const int32_t W = image.Width;
  const int32_t H = image.Height;
  const auto convert = [this](int32_t x, int32_t y) {
    bool valid = false;
    TCoords c;
    c.Latit = CalcLatitude(x, y, valid);
    c.Longit = CalcLongitude(x, y, valid);
    return c;
  };
  TCornerArray& corners = FCalibData.Corners;
  corners[gcoTopLeft] = convert(0, 0);
  corners[gcoBottomLeft] = convert(0, H);
  corners[gcoBottomRight] = convert(W, H);
  corners[gcoTopRight] = convert(W, 0);
  const TCoords left = convert(0, H / 2);
  const TCoords right = convert(W, H / 2);
  // The corners are already stored at this point. A width below 1 gives resolution 0 instead of a
  // division by zero or a negative value.
  if (W < 1) {
    FCalibData.Resolution = 0;
    return;
  }
  double d =
      SphereGreatCircleDist(kEarthRadius, left.Latit, left.Longit, right.Latit, right.Longit);
  // The great circle takes the short way; a map spanning more than half the
  // earth is measured the long way round.
  const double span = right.Longit - left.Longit;
  // The span is the plain longitude difference, without wrap-around. Over 360 degrees adds a full
  // circumference; over 180 adds half of one.
  if (span > 360) {
    d += kCircumference;
  } else if (span > 180) {
    d += kHalfCircumference;
  }
  FCalibData.Resolution = d / W;
}

// Index is 1-based and range-checked by the callers. Because x and y are zeroed first, a failed
// conversion leaves them at 0, and the return value reports that failure.
bool TGeoCalibration::ComputedPixel(int32_t Index, int32_t& x, int32_t& y) const {
  const TCalQuad& q = FCalibData.CalQuads[Index];
  x = 0;
  y = 0;
  // UTM points hold northing and easting, not a geographic position.
  return FCalibModel == cmUTM ? CalcPixelCoordsUTM(q.Latitude, q.Longitude, x, y)
                              : CalcPixelCoords(q.Latitude, q.Longitude, x, y);
}

// Feeds the pairs (measured pixel, computed pixel) into one fit per axis. A point whose conversion
// fails enters as 0. Models without calibration points leave both fits empty.
void TGeoCalibration::CalibQuality(double& QualX, double& QualY) const {
  TCurveFit fitX;
  TCurveFit fitY;
  const TCalibData& d = FCalibData;
  if (UsesCalibPoints(FCalibModel)) {
    for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
      int32_t x = 0;
      int32_t y = 0;
      ComputedPixel(i, x, y);
      fitX.EnterStatValue(d.CalQuads[i].MapX, x);
      fitY.EnterStatValue(d.CalQuads[i].MapY, y);
    }
  }
  // Only the seventh statistic of each fit is kept. The other outputs land in scratch variables
  // that the second call overwrites.
  int32_t count = 0;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s7 = 0;
  fitX.CalcStatistics(count, s1, s2, s3, s4, s5, QualX, s7);
  fitY.CalcStatistics(count, s1, s2, s3, s4, s5, QualY, s7);
}

TCalibResidual TGeoCalibration::CalibPointResidual(int32_t Index) const {
  if (Index < 1 || Index > FCalibData.NumCalQuads) Error(u"calibration point index out of range");
  TCalibResidual r;
  if (!UsesCalibPoints(FCalibModel)) return r;
  const TCalQuad& q = FCalibData.CalQuads[Index];
  int32_t x = 0;
  int32_t y = 0;
  const bool forward = ComputedPixel(Index, x, y);
  // The difference is taken in 64 bits and clamped, so extreme pixels cannot overflow. x =
  // INT32_MAX with MapX = -1 gives 2147483648, stored as 2147483647.
  r.DX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} - q.MapX, INT32_MIN, INT32_MAX));
  r.DY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} - q.MapY, INT32_MIN, INT32_MAX));
  r.Pixels = std::hypot(static_cast<double>(r.DX), static_cast<double>(r.DY));
  bool backward = false;
  // Maps the measured pixel back through the affine pair to northing and easting. The distance is
  // then the plane distance in those units.
  if (FCalibModel == cmUTM) {
    r.Metres = std::hypot(Affine(FEquRectPLSP[0], q.MapX, q.MapY) - q.Latitude,
                          Affine(FEquRectPLSP[1], q.MapX, q.MapY) - q.Longitude);
    backward = true;
  } else {
    bool latValid = false;
    bool lonValid = false;
    const double lat = CalcLatitude(q.MapX, q.MapY, latValid);
    const double lon = CalcLongitude(q.MapX, q.MapY, lonValid);
    backward = latValid && lonValid;
    r.Metres = SphereGreatCircleDist(kEarthRadius, q.Latitude, q.Longitude, lat, lon);
  }
  // Valid requires both directions to convert and the distance to be finite.
  r.Valid = forward && backward && std::isfinite(r.Metres);
  return r;
}

bool TGeoCalibration::IsPositionWithinMap(double Latit, double Longit) const {
  return PositionInMap(Latit, Longit, FCalibData.Corners);
}

// All four edge cross products must share the sign of k30, and the products must be strictly
// positive. Corners (lat, lon) (1,0), (0,0), (0,1), (1,1) with the point (0.5, 0.5) give -0.5 for
// every edge, so the point is inside.
bool PositionInMap(double Latit, double Longit, const TCornerArray& Corners) {
  // Cross product of edge (P, Q) with the target seen from Q; x = longitude.
  const auto k = [Latit, Longit](const TCoords& P, const TCoords& Q) {
    return (P.Longit - Q.Longit) * (Latit - Q.Latit) - (P.Latit - Q.Latit) * (Longit - Q.Longit);
  };
  const double k30 = k(Corners[3], Corners[0]);
  return k(Corners[0], Corners[1]) * k30 > 0 && k(Corners[1], Corners[2]) * k30 > 0 &&
         k(Corners[2], Corners[3]) * k30 > 0;
}

}  // namespace zyl
