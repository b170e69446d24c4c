// Map corners, ground resolution, calibration quality and the position test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "calib_test_util.h"

namespace zyl {
namespace {

using testing::TCalFixture;

TEST(PositionInMap, StrictlyInsideEitherOrientation) {
  TCornerArray c;
  c[gcoTopLeft] = {50, 10};
  c[gcoBottomLeft] = {49, 10};
  c[gcoBottomRight] = {49, 11};
  c[gcoTopRight] = {50, 11};
  // Listing the corners in reverse order tests both windings of the quadrilateral.
  const TCornerArray reversed = {c[3], c[2], c[1], c[0]};
  struct Case {
    double lat, lon;
    bool inside;
  };
  // Points on an edge or a corner count as outside; only strictly interior positions are inside.
  const Case cases[] = {{49.5, 10.5, true}, {50, 10.5, false}, {51, 10.5, false},
                        {49.5, 10, false},  {49, 11, false},   {49.5, 9.99, false}};
  for (const Case& k : cases) {
    EXPECT_EQ(PositionInMap(k.lat, k.lon, c), k.inside) << k.lat << " " << k.lon;
    EXPECT_EQ(PositionInMap(k.lat, k.lon, reversed), k.inside) << k.lat << " " << k.lon;
  }
  // Coinciding corners enclose no area, so nothing lies inside.
  const TCornerArray degenerate = {TCoords{1, 1}, TCoords{1, 1}, TCoords{2, 2}, TCoords{2, 2}};
  EXPECT_FALSE(PositionInMap(1.5, 1.5, degenerate));
}

// An affine calibration with the equator on row 50 and LonPerPixel degrees
// per pixel from longitude West at column 0.
void Equatorial(TGeoCalibration& c, double West, double LonPerPixel) {
  c.SetCalibModel(cmEquiRect);
  // The equator is on row 50 and latitude 1 on row 0, which makes 0.02 degree per row.
  c.AddCalibPoint(0.0, West, 0, 50);
  c.AddCalibPoint(0.0, West + 1000 * LonPerPixel, 1000, 50);
  c.AddCalibPoint(1.0, West, 0, 0);
}

TEST(Extents, CornersAndResolution) {
  TCalFixture f(1000, 100);
  Equatorial(f.cal, 0, 0.01);
  const TCalibData& d = f.cal.CalibData();
  // 0.01 degree of the equator, with an earth radius of 6378000 m, is about 1113.17 m per pixel.
  EXPECT_NEAR(d.Resolution, 1113.1709969219833, 1e-9);
  EXPECT_NEAR(d.Corners[gcoTopLeft].Latit, 1, 1e-12);
  // The fixture is 100 rows high, so the bottom row is 50 rows below the equator, at latitude -1.
  EXPECT_NEAR(d.Corners[gcoBottomLeft].Latit, -1, 1e-12);
  EXPECT_NEAR(d.Corners[gcoBottomRight].Longit, 10, 1e-12);
  EXPECT_NEAR(d.Corners[gcoTopRight].Longit, 10, 1e-12);
  EXPECT_TRUE(f.cal.IsPositionWithinMap(0.5, 5));
  EXPECT_FALSE(f.cal.IsPositionWithinMap(0.5, 11));
}

TEST(Extents, MoreThanHalfTheEarthIsMeasuredTheLongWay) {
  TCalFixture f(1000, 100);
  // 1000 pixels at 0.2 degree each span 200 degrees, more than half a turn.
  Equatorial(f.cal, -100, 0.2);
  EXPECT_NEAR(f.cal.CalibData().Resolution * 1000, 37847813.89534743, 1e-6);
  TCalFixture g(1000, 100);
  Equatorial(g.cal, -180, 0.37);  // 370 degrees: a full turn is added
  EXPECT_NEAR(g.cal.CalibData().Resolution * 1000,
              6378000 * 10 * std::numbers::pi / 180 + 40074155.889191404, 1e-6);
}

TEST(Extents, ZeroWidthAndUndefinedModel) {
  TCalFixture f(0, 100);
  Equatorial(f.cal, 0, 0.01);
  // Zero width gives zero resolution, while the corners are still computed from the fit.
  EXPECT_EQ(f.cal.CalibData().Resolution, 0);
  EXPECT_NEAR(f.cal.CalibData().Corners[gcoBottomLeft].Latit, -1, 1e-12);
  TCalFixture g;
  g.cal.RecalcCalibration();
  // With the undefined model every corner stays at its default value.
  for (const TCoords& c : g.cal.CalibData().Corners) EXPECT_EQ(c, TCoords{});
  EXPECT_EQ(g.cal.CalibData().Resolution, 0);
}

TEST(Quality, RmsOfPixelResiduals) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  double qx = -1, qy = -1;
  c.SetCalibModel(cmParabolicIp);
  c.CalibQuality(qx, qy);
  // Without points the quality figures are 0, not left at the -1 they started with.
  EXPECT_EQ(qx, 0);
  EXPECT_EQ(qy, 0);
  testing::AddAffinePoints(c);
  c.CalibQuality(qx, qy);
  EXPECT_EQ(qx, 0);
  EXPECT_EQ(qy, 0);
  c.AddCalibPoint(49.0, 11.0, 110, 100);  // 10 pixels off the affine map
  c.CalibQuality(qx, qy);
  EXPECT_GT(qx, 2);
  // The offset is horizontal, so the spread in x exceeds that in y.
  EXPECT_LT(qy, qx);
}

TEST(Quality, UTMPointsAreMeasuredOnTheGrid) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  testing::AddUTMGridPoints(c);
  double qx = -1, qy = -1;
  c.CalibQuality(qx, qy);
  EXPECT_EQ(qx, 0);
  EXPECT_EQ(qy, 0);
}

// Per-point residuals agree with the quality figure, and their ground
// distance follows the map's scale (10 m per pixel on this grid).
TEST(Quality, PointResidualsInPixelsAndMetres) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  testing::AddUTMGridPoints(c);
  for (int32_t i = 1; i <= 3; ++i) {
    const TCalibResidual r = c.CalibPointResidual(i);
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(r.Pixels, 0);
    EXPECT_NEAR(r.Metres, 0, 1e-6);
  }
  // This point's mark lies 40 pixels right of where the exact grid puts it.
  c.AddCalibPoint(5812000.0, 400000.0, 33, hemiNorth, 1040, 800);  // 40 pixels right
  double qx = 0, qy = 0;
  c.CalibQuality(qx, qy);
  double sumX = 0, sumY = 0, largest = 0;
  for (int32_t i = 1; i <= 4; ++i) {
    const TCalibResidual r = c.CalibPointResidual(i);
    ASSERT_TRUE(r.Valid);
    sumX += double(r.DX) * r.DX;
    sumY += double(r.DY) * r.DY;
    EXPECT_NEAR(r.Pixels, std::hypot(r.DX, r.DY), 1e-12);
    // A least-squares fit shares the 40-pixel error among all four points, so each one is off by
    // more than 5 pixels.
    EXPECT_GT(r.Pixels, 5);
    // Residuals are in whole pixels while metres are exact, hence the tolerance of one and a half
    // pixels.
    EXPECT_NEAR(r.Metres, 10 * r.Pixels, 10 * 1.5);  // whole pixels against exact metres
    largest = std::max(largest, r.Pixels);
  }
  // The quality figures are the root mean squares of the per-point DX and DY over all four points.
  EXPECT_NEAR(qx, std::sqrt(sumX / 4), 1e-9);
  EXPECT_NEAR(qy, std::sqrt(sumY / 4), 1e-9);
  EXPECT_LT(c.CalibPointResidual(4).DX, 0);  // the fit puts the point left of its mark
  EXPECT_EQ(c.CalibPointResidual(4).Pixels, largest);
}

TEST(Quality, GeographicResidualIsTheGroundDistance) {
  TCalFixture f(1000, 100);
  Equatorial(f.cal, 0, 0.01);  // exact: 0.01 degree of the equator per pixel
  f.cal.AddCalibPoint(0.0, 5.0, 500, 50);
  EXPECT_NEAR(f.cal.CalibPointResidual(4).Metres, 0, 1e-6);
  // The point is removed by its pixel, so it can be marked again elsewhere.
  f.cal.RemoveCalibPoint(500, 50);
  f.cal.AddCalibPoint(0.0, 5.0, 520, 50);  // marked 20 pixels east of 5 degrees
  const TCalibResidual r = f.cal.CalibPointResidual(4);
  ASSERT_TRUE(r.Valid);
  EXPECT_LT(r.DX, 0);
  EXPECT_EQ(r.DY, 0);
  // The fit shifts towards the bad mark, so the residual lies between 5 and 20 pixels of 1113.17
  // m.
  EXPECT_GT(r.Metres, 5 * 1113.17);
  EXPECT_LT(r.Metres, 20 * 1113.18);
}

TEST(Quality, PointResidualIndexIsChecked) {
  TCalFixture f;
  testing::AddAffinePoints(f.cal);
  // Indices start at 1, so 0, negative values and anything past the three points are rejected with
  // the component's message.
  for (const int32_t bad : {0, -1, 4, INT32_MAX}) {
    EXPECT_EQ(testing::GeoMapErrorOf([&] { f.cal.CalibPointResidual(bad); }),
              "Component \"Map1\": calibration point index out of range")
        << bad;
  }
  f.cal.SetCalibModel(cmUndefined);
  // Under the undefined model an in-range index reports not valid instead of raising.
  EXPECT_FALSE(f.cal.CalibPointResidual(1).Valid);
}

}  // namespace
}  // namespace zyl
