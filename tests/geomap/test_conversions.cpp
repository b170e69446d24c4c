// Pixel/geographic conversions: graticule interpolation, the fitted and
// projection models, UTM, and the undefined model.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calib_test_util.h"
#include "support/zyl_math2.h"
#include "support/zyl_zylbase.h"

namespace zyl {
namespace {

using testing::AddAffinePoints;
using testing::AddStraightGraticule;
using testing::AddUTMGridPoints;
using testing::PixelOf;
using testing::TCalFixture;

// Every conversion of C reports not valid; the pixel is left as it was.
void ExpectNothingConverts(const TGeoCalibration& C) {
  // valid starts true so that reading false afterwards shows the call itself cleared it.
  bool valid = true;
  EXPECT_EQ(C.CalcLatitude(150, 50, valid), 0);
  EXPECT_FALSE(valid);
  valid = true;
  EXPECT_EQ(C.CalcLongitude(150, 50, valid), 0);
  EXPECT_FALSE(valid);
  // x and y start at 7 and 8 so the checks below can show that a failed CalcPixelCoords writes
  // neither of them.
  int32_t x = 7, y = 8;
  EXPECT_FALSE(C.CalcPixelCoords(50, 10, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST(Graticule, StraightLinesInterpolateAndExtrapolate) {
  TCalFixture f;
  AddStraightGraticule(f.cal);
  const TGeoCalibration& c = f.cal;
  // The reads below index the matrix as GetVal(column, row), with one row per graticule line.
  // Columns 3 to 5 hold k0 to k2, and column 1 reads 0 for the first line (the meridian) and 1 for
  // the third.
  const TMatrix& m = c.GratMat();
  ASSERT_EQ(m.NrOfRows(), 4);
  // A meridian on one column: k0 is the column, k1 = k2 = 0.
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_NEAR(m.GetVal(3, 1), 100, 1e-9);
  EXPECT_NEAR(m.GetVal(4, 1), 0, 1e-12);
  EXPECT_NEAR(m.GetVal(5, 1), 0, 1e-12);
  EXPECT_EQ(m.GetVal(1, 3), 1);
  bool valid = false;
  // The expected values fit parallels 50 and 51 on rows 100 and 0 and meridians 10 and 11 on
  // columns 100 and 200. Row 25 lies a quarter of the way from row 100 to row 0, which gives
  // 50.75. Row -50 extrapolates past 51 to 51.5, and column 250 extrapolates to 11.5.
  EXPECT_DOUBLE_EQ(c.CalcLatitude(150, 25, valid), 50.75);
  EXPECT_TRUE(valid);
  EXPECT_DOUBLE_EQ(c.CalcLatitude(150, -50, valid), 51.5);
  EXPECT_DOUBLE_EQ(c.CalcLongitude(TPoint{250, 10}, valid), 11.5);
  EXPECT_TRUE(valid);
  EXPECT_EQ(PixelOf(c, 50.25, 10.5), (TPoint{150, 75}));
}

TEST(Graticule, CurvedLinesRoundTrip) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmParabolicIp);
  // Parallels bow downwards, meridians lean: Y = k0 + 0.0002 (X - 500)^2.
  for (const double lat : {40.0, 45.0, 50.0}) {
    for (const int32_t x : {100, 500, 900}) {
      // Each parallel starts at row 800 for latitude 40 and rises 70 rows per degree. The square
      // term bows it, so x = 100 and x = 900 both lie 32 rows lower than x = 500.
      const double y = 800 - (lat - 40) * 70 + 0.0002 * (x - 500) * (x - 500);
      // Rounding to whole pixels makes the fit inexact, which is why the round trip below allows a
      // few hundredths of a degree.
      c.AddCalibPoint(gtlParallel, lat, x, static_cast<int32_t>(std::lround(y)));
    }
  }
  for (const double lon : {0.0, 10.0, 20.0}) {
    for (const int32_t y : {0, 400, 800}) {
      // Meridians lean 0.1 column per row. For example, longitude 10 at row 400 lands on column
      // 100 + 400 + 40 = 540.
      c.AddCalibPoint(gtlMeridian, lon, static_cast<int32_t>(std::lround(100 + lon * 40 + 0.1 * y)),
                      y);
    }
  }
  int32_t x = 0, y = 0;
  // The round trip goes from degrees to an integer pixel and back, so its error includes half a
  // pixel of rounding.
  ASSERT_TRUE(c.CalcPixelCoords(45, 10, x, y));
  bool valid = false;
  EXPECT_NEAR(c.CalcLatitude(x, y, valid), 45, 0.02);
  EXPECT_NEAR(c.CalcLongitude(x, y, valid), 10, 0.03);
}

TEST(Graticule, TooFewFittedLinesMakeNothingValid) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmParabolicIp);
  // Three points apiece are enough to fit meridians 10 and 11 and parallel 50.
  for (const int32_t t : {0, 50, 100}) {
    c.AddCalibPoint(gtlMeridian, 10, 100, t);
    c.AddCalibPoint(gtlMeridian, 11, 200, t);
    c.AddCalibPoint(gtlParallel, 50, 100 + t, 100);
  }
  c.AddCalibPoint(gtlParallel, 51, 100, 0);  // only two points: not fitted
  c.AddCalibPoint(gtlParallel, 51, 150, 0);
  // One unfitted line makes the whole recalculation fail, even though the other three lines fit.
  EXPECT_FALSE(c.RecalcGratMat());
  const TMatrix& m = c.GratMat();
  // On failure the matrix is cut to a single row of five zeros, and every conversion then reports
  // not valid.
  ASSERT_EQ(m.NrOfRows(), 1);
  ASSERT_EQ(m.NrOfColumns(), 5);
  for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(m.GetVal(k, 1), 0);
  ExpectNothingConverts(c);
}

// A line of fewer than three points takes no part in the nearest-line search.
TEST(Graticule, UnfittedLinesAreSkipped) {
  TCalFixture f;
  AddStraightGraticule(f.cal);
  f.cal.AddCalibPoint(gtlParallel, 60, 150, 26);  // one point, close to the pixel
  // The single-point line still takes a row of the matrix; it is only left out of the search.
  ASSERT_EQ(f.cal.GratMat().NrOfRows(), 5);
  bool valid = false;
  // This is the same 50.75 as without the extra point, even though its row 26 lies next to the
  // pixel.
  EXPECT_DOUBLE_EQ(f.cal.CalcLatitude(150, 25, valid), 50.75);
  int32_t x = 0, y = 0;
  EXPECT_TRUE(f.cal.CalcPixelCoords(59, 10.5, x, y));
  EXPECT_EQ(y, -800);  // extrapolated from 50 and 51, not pulled towards "60"
}

TEST(Graticule, CoincidentLinesAreNotValid) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmParabolicIp);
  for (const int32_t t : {0, 50, 100}) {
    c.AddCalibPoint(gtlMeridian, 10, 100, t);
    // Both meridians sit on column 100, so there is no spacing between them to interpolate a
    // longitude across.
    c.AddCalibPoint(gtlMeridian, 11, 100, t);  // the same column
    c.AddCalibPoint(gtlParallel, 50, 100 + t, 100);
    c.AddCalibPoint(gtlParallel, 51, 100 + t, 0);
  }
  bool valid = true;
  EXPECT_EQ(c.CalcLongitude(150, 50, valid), 0);
  EXPECT_FALSE(valid);
  // Latitude does not depend on the meridians: row 50 lies halfway between parallels 50 (row 100)
  // and 51 (row 0).
  EXPECT_DOUBLE_EQ(c.CalcLatitude(150, 50, valid), 50.5);
  EXPECT_TRUE(valid);
}

TEST(Affine, ThreePointsExact) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  AddAffinePoints(c);
  const auto& p = c.EquRectPLSP();
  // The first row is latitude = 50 - 0.01 y and the second is longitude = 10 + 0.01 x. Pixel (50,
  // 50) therefore gives 49.5 and 10.5.
  const double expected[2][3] = {{50, 0, -0.01}, {10, 0.01, 0}};
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[r][k], expected[r][k], 1e-12) << r << k;
  }
  EXPECT_EQ(PixelOf(c, 49.5, 10.5), (TPoint{50, 50}));
  bool valid = false;
  EXPECT_NEAR(c.CalcLongitude(50, 50, valid), 10.5, 1e-12);
  EXPECT_TRUE(valid);
  // Not the UTM model: no UTM pixel.
  int32_t x = 5, y = 5;
  // Unlike CalcPixelCoords, the UTM conversion zeroes its outputs when it fails instead of leaving
  // them untouched.
  EXPECT_FALSE(c.CalcPixelCoordsUTM(5e6, 5e5, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Points on one line: the fit is rank-deficient but still gives the
// minimum-norm solution, which reproduces the points.
TEST(Affine, CollinearPointsStillFit) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmEquiRect);
  // Each point moves 100 pixels along the diagonal and 0.1 degree in both coordinates, so x = y =
  // 200 gives 50 - 0.2 = 49.8.
  for (int i = 0; i < 5; ++i) c.AddCalibPoint(50.0 - 0.1 * i, 10.0 + 0.1 * i, 100 * i, 100 * i);
  bool valid = false;
  EXPECT_NEAR(c.CalcLatitude(200, 200, valid), 49.8, 1e-9);
  EXPECT_NEAR(c.CalcLongitude(300, 300, valid), 10.3, 1e-9);
}

// These ground-truth laws are of second order in x and y, with cross terms. A biquadratic fit
// through the six points below can therefore match them up to rounding.
double BiquadLat(double x, double y) { return 50 - 0.002 * y + 1e-7 * x * x + 2e-8 * x * y; }
double BiquadLon(double x, double y) { return 8 + 0.003 * x - 1e-7 * y * y + 3e-8 * x * y; }

TEST(Biquadratic, SixExactPointsReproduced) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmBiquadraticPn);
  const int32_t px[6][2] = {{0, 0}, {900, 0}, {0, 700}, {900, 700}, {450, 350}, {200, 600}};
  for (const auto& p : px)
    c.AddCalibPoint(BiquadLat(p[0], p[1]), BiquadLon(p[0], p[1]), p[0], p[1]);
  for (const auto& p : px) {
    bool valid = false;
    EXPECT_NEAR(c.CalcLatitude(p[0], p[1], valid), BiquadLat(p[0], p[1]), 1e-9);
    EXPECT_NEAR(c.CalcLongitude(p[0], p[1], valid), BiquadLon(p[0], p[1]), 1e-9);
    EXPECT_EQ(PixelOf(c, BiquadLat(p[0], p[1]), BiquadLon(p[0], p[1])), (TPoint{p[0], p[1]}));
  }
}

TEST(Fits, AbortAndEmptyLeaveZeros) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmBiquadraticPn);
  // Longitude grows with i squared and the row with 50 i squared, so the eight points are not on
  // one plane.
  for (int i = 0; i < 8; ++i) c.AddCalibPoint(40.0 + i, 5.0 + i * i, 100 * i, 50 * i * i);
  // Confirms the fit produced coefficients first, so the zeros expected after the abort come from
  // the abort itself.
  ASSERT_NE(c.CalParsPLSP()[0][0], 0);
  // AbortMathProc is a global flag; resetting it right after keeps later fits in this process
  // unaffected.
  AbortMathProc = true;
  c.RecalcCalibration();
  AbortMathProc = false;
  EXPECT_EQ(c.CalParsPLSP(), TGeoCalibration::TBiquadPars{});
  EXPECT_EQ(c.CalParsSPPL(), TGeoCalibration::TBiquadPars{});
  // Switching the model refits with the points already stored, which the nonzero check on the next
  // line relies on.
  c.SetCalibModel(cmEquiRect);
  ASSERT_NE(c.EquRectSPPL()[0][1], 0);
  c.ClearCalibData();
  // With no points stored, a recalculation leaves both directions of the affine fit at zero.
  c.RecalcCalibration();
  EXPECT_EQ(c.EquRectPLSP(), TGeoCalibration::TAffinePars{});
  EXPECT_EQ(c.EquRectSPPL(), TGeoCalibration::TAffinePars{});
}

TEST(Miller, FitReproducesTheLaw) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmMillerCylindrical);
  constexpr double pi = std::numbers::pi;
  const auto pixY = [pi](double lat) {
    // Row = -100 ln tan(0.4 lat + pi/4) + 300 with lat in radians, so the scale is -100 and the
    // offset 300.
    return -100 * std::log(std::tan(0.4 * lat / 180 * pi + pi / 4)) + 300;
  };
  // Column = 150 * lon in radians + 400.
  const auto pixX = [pi](double lon) { return 150 * lon / 180 * pi + 400; };
  // Two points: too few, nothing changes.
  c.AddCalibPoint(10.0, 20.0, 0, 0);
  c.AddCalibPoint(20.0, 30.0, 0, 0);
  EXPECT_EQ(c.MillercylPar(), TGeoCalibration::TMillerPars{});
  c.ClearCalibData();
  // Exact fractional pixels cannot be marked, so the law is sampled where
  // it gives whole pixels: a latitude for each row and a longitude per column.
  for (const int32_t row : {100, 250, 420}) {
    // Inverting the law: t = ln tan(0.4 lat + pi/4), so lat = (atan(e^t) - pi/4) * 2.5, converted
    // here from radians to degrees.
    const double t = (row - 300) / -100.0;
    const double lat = (std::atan(std::exp(t)) - pi / 4) * 2.5 * 180 / pi;
    // Tying the column to the row varies both coordinates with only three points.
    const int32_t col = 100 + row;
    const double lon = (col - 400) / 150.0 / pi * 180;
    ASSERT_NEAR(pixY(lat), row, 1e-9);
    ASSERT_NEAR(pixX(lon), col, 1e-9);
    c.AddCalibPoint(lat, lon, col, row);
  }
  const auto& m = c.MillercylPar();
  // Index 0 holds the row law and index 1 the column law, each as {scale, offset}.
  EXPECT_NEAR(m[0][0], -100, 1e-9);
  EXPECT_NEAR(m[0][1], 300, 1e-9);
  EXPECT_NEAR(m[1][0], 150, 1e-9);
  EXPECT_NEAR(m[1][1], 400, 1e-9);
  EXPECT_EQ(PixelOf(c, 0, 0), (TPoint{400, 300}));
  bool valid = false;
  EXPECT_NEAR(c.CalcLatitude(0, 300, valid), 0, 1e-12);
  EXPECT_TRUE(valid);
  // Column 635 is 235 pixels east of the offset 400, which is 235/150 radians of longitude.
  EXPECT_NEAR(c.CalcLongitude(635, 0, valid), 235.0 / 150 / pi * 180, 1e-12);
  // A zero scale makes the direction not valid.
  c.ClearCalibData();
  // Every point has longitude 5, so the fitted column scale is zero while latitude still varies
  // with the row.
  for (int i = 0; i < 3; ++i) c.AddCalibPoint(10.0 * i, 5.0, 100 * i, 100 + 100 * i);
  ASSERT_EQ(c.MillercylPar()[1][0], 0);
  EXPECT_EQ(c.CalcLongitude(5, 5, valid), 0);
  EXPECT_FALSE(valid);
  EXPECT_NE(c.CalcLatitude(5, 5, valid), 0);
  EXPECT_TRUE(valid);
}

// Pixels of a conic calibration with apex (ApexX, ApexY), latitude
// 60 - 0.002 rho and longitude 10 + 30 theta.
struct TConicTruth {
  // The apex lies 4000 rows above the image. Latitude drops 0.002 degree per pixel of distance
  // from it.
  double ApexX = 480, ApexY = -4000;
  double Lat(double x, double y) const { return 60 - 0.002 * std::hypot(x - ApexX, y - ApexY); }
  // The angle is measured from the vertical through the apex and scaled by 30, so the expected
  // coefficients are c = 30 and d = 10.
  double Lon(double x, double y) const { return 10 + 30 * std::atan((x - ApexX) / (y - ApexY)); }
};

TEST(Conic, ApexSearchFindsTheProjection) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmConicConformal);
  const TConicTruth t;
  c.AddCalibPoint(t.Lat(0, 0), t.Lon(0, 0), 0, 0);
  c.AddCalibPoint(t.Lat(900, 0), t.Lon(900, 0), 900, 0);
  EXPECT_EQ(c.ConicPars(), TGeoCalibration::TConicPars{});  // two points: unchanged
  for (const auto& p : {std::pair{0, 700}, {900, 700}, {450, 350}, {200, 100}, {700, 600}}) {
    c.AddCalibPoint(t.Lat(p.first, p.second), t.Lon(p.first, p.second), p.first, p.second);
  }
  const auto& k = c.ConicPars();
  // The apex is found only to within a few pixels across and tens of rows down, because it lies
  // far outside the image.
  EXPECT_NEAR(k[0], t.ApexX, 2);
  EXPECT_NEAR(k[1], t.ApexY, 20);
  EXPECT_NEAR(k[4], 30, 0.2);
  bool valid = false;
  for (const auto& p : {std::pair{100, 100}, {800, 650}}) {
    EXPECT_NEAR(c.CalcLatitude(p.first, p.second, valid), t.Lat(p.first, p.second), 1e-3);
    EXPECT_NEAR(c.CalcLongitude(p.first, p.second, valid), t.Lon(p.first, p.second), 1e-3);
    const TPoint q = PixelOf(c, t.Lat(p.first, p.second), t.Lon(p.first, p.second));
    EXPECT_NEAR(q.X, p.first, 1);
    EXPECT_NEAR(q.Y, p.second, 1);
  }
  // Straight below the apex the angle is 0: the longitude is d.
  const int32_t x0 = static_cast<int32_t>(k[0]);
  const int32_t y0 = static_cast<int32_t>(k[1]);
  EXPECT_EQ(c.CalcLongitude(x0, y0 + 500, valid), k[5]);
  EXPECT_TRUE(valid);
  // In the apex row there is no angle.
  EXPECT_EQ(c.CalcLongitude(x0 + 5, y0, valid), 0);
  EXPECT_FALSE(valid);
}

// The apex search written out plainly, one TCurveFit per candidate and no
// shortcuts: the engine's search must choose the same parameters.
TGeoCalibration::TConicPars PlainConicSearch(const TCalibData& d, int32_t W, int32_t H) {
  // min starts at the image size and max at 0, so the loop leaves the bounding box of the points.
  int32_t minX = W, maxX = 0, minY = H, maxY = 0;
  for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
    minX = std::min(minX, d.CalQuads[i].MapX);
    maxX = std::max(maxX, d.CalQuads[i].MapX);
    minY = std::min(minY, d.CalQuads[i].MapY);
    maxY = std::max(maxY, d.CalQuads[i].MapY);
  }
  int32_t cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  // best persists across rounds, so a finer round replaces the apex only with a strictly lower
  // error.
  double best = 1e10;
  TGeoCalibration::TConicPars kept{};
  TCurveFit fit;
  // Halving from 1,000,000 by integer division gives 20 rounds, the last with step 1.
  for (int32_t step = 1000000; step > 0; step /= 2) {
    for (int32_t r = -2; r <= 2; ++r) {
      for (int32_t i = -2; i <= 2; ++i) {
        const double x0 = r * step + cx, y0 = i * step + cy;
        double a, b, c, dd, q;
        fit.Init();
        for (int32_t p = 1; p <= d.NumCalQuads; ++p) {
          fit.EnterStatValue(std::hypot(d.CalQuads[p].MapX - x0, d.CalQuads[p].MapY - y0),
                             d.CalQuads[p].Latitude);
        }
        // A failed fit skips the candidate; q is not used.
        if (!fit.CalcLinFit(a, b, q)) continue;
        double sumPhi = 0, sumLam = 0;
        for (int32_t p = 1; p <= d.NumCalQuads; ++p) {
          const double rho = std::hypot(d.CalQuads[p].MapX - x0, d.CalQuads[p].MapY - y0);
          sumPhi += std::pow(d.CalQuads[p].Latitude - a * rho - b, 2);
        }
        fit.Init();
        for (int32_t p = 1; p <= d.NumCalQuads; ++p) {
          // Points in the apex row are left out, because the angle there would divide by zero.
          if (d.CalQuads[p].MapY == y0) continue;
          fit.EnterStatValue(std::atan((d.CalQuads[p].MapX - x0) / (d.CalQuads[p].MapY - y0)),
                             d.CalQuads[p].Longitude);
        }
        if (!fit.CalcLinFit(c, dd, q)) continue;
        for (int32_t p = 1; p <= d.NumCalQuads; ++p) {
          if (d.CalQuads[p].MapY == y0) continue;
          const double th = std::atan((d.CalQuads[p].MapX - x0) / (d.CalQuads[p].MapY - y0));
          sumLam += std::pow(d.CalQuads[p].Longitude - c * th - dd, 2);
        }
        // Both sums are divided by the full point count, even though the longitude sum may leave
        // points out.
        const double err = sumPhi / d.NumCalQuads + sumLam / d.NumCalQuads;
        if (err < best) {
          best = err;
          kept = {x0, y0, a, b, c, dd};
        }
      }
    }
    // The next round centres on the best apex so far, truncated to whole pixels.
    cx = static_cast<int32_t>(kept[0]);
    cy = static_cast<int32_t>(kept[1]);
  }
  return kept;
}

TEST(Conic, SearchMatchesThePlainSearch) {
  const TConicTruth t;
  struct Case {
    int32_t w, h;
    int32_t points[5][2];
  };
  // The second set lies in the upper-left quarter of a large image: the
  // search starts at the centre of the points, not of the image.
  const Case cases[] = {{1000, 800, {{0, 0}, {900, 0}, {0, 700}, {900, 700}, {450, 350}}},
                        {4000, 4000, {{10, 20}, {300, 40}, {60, 500}, {410, 380}, {200, 200}}}};
  for (const Case& k : cases) {
    TCalFixture f(k.w, k.h);
    TGeoCalibration& c = f.cal;
    c.SetCalibModel(cmConicConformal);
    for (const auto& p : k.points) {
      // Noise of a few hundredths of a degree keeps the error surface honest.
      c.AddCalibPoint(t.Lat(p[0], p[1]) + 1e-4 * (p[0] % 7), t.Lon(p[0], p[1]) - 1e-4 * (p[1] % 5),
                      p[0], p[1]);
    }
    const auto plain = PlainConicSearch(c.CalibData(), k.w, k.h);
    const auto& ours = c.ConicPars();
    // The apex must match exactly, since both searches step on whole pixels; the fitted
    // coefficients must match to relative rounding.
    EXPECT_EQ(ours[0], plain[0]);
    EXPECT_EQ(ours[1], plain[1]);
    for (int j = 2; j < 6; ++j) EXPECT_NEAR(ours[j], plain[j], 1e-9 * std::fabs(plain[j])) << j;
  }
}

TEST(Conic, InverseBranchesOnTheSignOfLatitude) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmConicConformal);
  const TConicTruth t;
  for (const auto& p : {std::pair{0, 0}, {900, 0}, {0, 700}, {900, 700}, {450, 350}}) {
    c.AddCalibPoint(t.Lat(p.first, p.second), t.Lon(p.first, p.second), p.first, p.second);
  }
  const auto& k = c.ConicPars();
  const double lon = 10.1;
  // This repeats the inverse by hand: the angle comes from (lon - d) / c, and tn is the slope of x
  // against y along that ray.
  const double tn = std::tan((lon - k[5]) / k[4]);
  const double s = std::sqrt(tn * tn + 1);
  for (const double lat : {5.0, 0.0, -5.0}) {
    // With a near -0.002, latitudes 5, 0 and -5 give rho of about 27500, 30000 and 32500 pixels.
    const double rho = (lat - k[3]) / k[2];
    // A negative latitude is placed above the apex row (y0 - rho/s), and zero or positive
    // latitudes below it.
    const int32_t ey = static_cast<int32_t>(Round(lat < 0 ? k[1] - rho / s : rho / s + k[1]));
    int32_t x = 0, y = 0;
    EXPECT_TRUE(c.CalcPixelCoords(lat, lon, x, y));
    EXPECT_EQ(y, ey) << lat;
    EXPECT_EQ(x, static_cast<int32_t>(Round(tn * (y - k[1]) + k[0]))) << lat;
  }
}

TEST(Conic, PointsInOneRowLeaveTheLongitudeUndetermined) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmConicConformal);
  // All four points lie in row 300.
  for (int i = 0; i < 4; ++i) c.AddCalibPoint(50.0 + i, 10.0 + i, 100 * i, 300);
  // Every candidate apex outside the row sees the points at distinct angles,
  // so a fit is found; none lies in the row itself.
  EXPECT_NE(c.ConicPars()[1], 300);
}

TEST(UTMModel, AffineToGridAndBack) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  AddUTMGridPoints(c);
  int32_t x = 0, y = 0;
  // Northing 5816000 and easting 395000 map to column 500 and row 400.
  EXPECT_TRUE(c.CalcPixelCoordsUTM(5816000, 395000, x, y));
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 400);
  // The second argument differs from the pixel found above, yet the same row and column come back
  // for this grid.
  EXPECT_EQ(c.CalcUTMyFromNorthingX(5816000, 123), 400);
  EXPECT_EQ(c.CalcUTMxFromEastingY(395000, 77), 500);
  bool valid = false;
  const double lat = c.CalcLatitude(500, 400, valid);
  EXPECT_TRUE(valid);
  const double lon = c.CalcLongitude(500, 400, valid);
  int32_t zone = 0;
  double e = 0, n = 0;
  // Converting the pixel's geographic position back to UTM on WGS84 must land on the grid point in
  // zone 33.
  LatLongToUTM(lat, lon, gelWGS84, zone, e, n);
  EXPECT_EQ(zone, 33);
  EXPECT_NEAR(e, 395000, 1e-3);
  EXPECT_NEAR(n, 5816000, 1e-3);
  EXPECT_EQ(PixelOf(c, lat, lon), (TPoint{500, 400}));
}

// Also when the record holds points and the old fit is still in place.
TEST(Undefined, NothingConverts) {
  TCalFixture f;
  // The check runs first with no points, then with affine points whose old fit is still in place
  // under cmUndefined.
  ExpectNothingConverts(f.cal);
  AddAffinePoints(f.cal);
  f.cal.SetCalibModel(cmUndefined);
  ExpectNothingConverts(f.cal);
}

}  // namespace
}  // namespace zyl
