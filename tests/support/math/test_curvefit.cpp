// TCurveFit: exact recovery of lines and parabolas (also far from the origin),
// known least-squares solutions, and finite results on degenerate data.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "support/zyl_math2.h"

namespace zyl {
namespace {

using TPairs = std::initializer_list<std::pair<double, double>>;

TCurveFit FitOf(TPairs Pairs) {
  TCurveFit F;
  for (const auto& [x, y] : Pairs) F.EnterStatValue(x, y);
  return F;
}

TEST(CurveFitTest, InitForgetsAllPairs) {
  TCurveFit F = FitOf({{1, 2}, {3, 5}});
  EXPECT_EQ(F.NumData(), 2);
  F.Init();
  EXPECT_EQ(F.NumData(), 0);
  F.EnterStatValue(0, 1);
  F.EnterStatValue(1, 3);
  double k, d, r;
  F.CalcLinFit(k, d, r);
  EXPECT_DOUBLE_EQ(k, 2);
  EXPECT_DOUBLE_EQ(d, 1);
}

TEST(CurveFitTest, LinFitRecoversExactLinesFarFromTheOrigin) {
  // Pixel-like x around 1e6: naive sums of x² would lose most digits here.
  for (double Slope : {2.5, -0.75}) {
    TCurveFit F;
    for (int i = 0; i < 20; ++i) {
      const double x = 1e6 + 3 * i;
      F.EnterStatValue(x, Slope * x - 7);
    }
    double k, d, r;
    EXPECT_TRUE(F.CalcLinFit(k, d, r));
    EXPECT_NEAR(k, Slope, 1e-12);
    EXPECT_NEAR(d, -7, 1e-5);
    EXPECT_DOUBLE_EQ(r, Slope > 0 ? 1 : -1);
  }
}

TEST(CurveFitTest, LinFitOfScatteredPoints) {
  // mean (2, 2); Sxx = 2, Sxy = 1, Syy = 2.
  double k, d, r;
  EXPECT_TRUE(FitOf({{1, 1}, {2, 3}, {3, 2}}).CalcLinFit(k, d, r));
  EXPECT_DOUBLE_EQ(k, 0.5);
  EXPECT_DOUBLE_EQ(d, 1);
  EXPECT_DOUBLE_EQ(r, 0.5);
}

TEST(CurveFitTest, LinFitOfDegenerateDataIsFinite) {
  const struct {
    const char* Name;
    TPairs Pairs;
    bool Determined;
    double k, d;
  } kCases[] = {
      {"no pairs", {}, false, 0, 0},
      {"one pair", {{3, 4}}, false, 0, 4},
      {"all x equal", {{2, 1}, {2, 3}, {2, 8}}, false, 0, 4},
      {"all y equal", {{1, 0.1}, {2, 0.1}, {7, 0.1}}, true, 0, 0.1},
  };
  for (const auto& c : kCases) {
    double k = -1, d = -1, r = -1;
    EXPECT_EQ(FitOf(c.Pairs).CalcLinFit(k, d, r), c.Determined) << c.Name;
    EXPECT_EQ(k, c.k) << c.Name;
    EXPECT_EQ(d, c.d) << c.Name;
    EXPECT_EQ(r, 0) << c.Name;
  }
}

TEST(CurveFitTest, ParabolFitRecoversExactParabolas) {
  const struct {
    double k0, k1, k2, x0, dx, Tol;
  } kCases[] = {
      {3, 2, -0.5, -2, 1, 1e-12},
      // Image-sized x: the fit centres and scales x before solving.
      {120, 0.02, 1e-6, 4000, 37, 1e-7},
      {-50, 1.5, 0, 0, 0.25, 1e-12},
  };
  for (const auto& c : kCases) {
    TCurveFit F;
    for (int i = 0; i < 7; ++i) {
      const double x = c.x0 + c.dx * i;
      F.EnterStatValue(x, c.k0 + c.k1 * x + c.k2 * x * x);
    }
    double k0, k1, k2, r;
    EXPECT_TRUE(F.CalcParabolFit(k0, k1, k2, r));
    EXPECT_NEAR(k0, c.k0, c.Tol * std::fabs(c.k0) + 1e-9);
    EXPECT_NEAR(k1, c.k1, c.Tol * std::fabs(c.k1) + 1e-12);
    EXPECT_NEAR(k2, c.k2, 1e-12 * (std::fabs(c.k2) + 1e-3));
    EXPECT_NEAR(r, 1, 1e-12);
  }
}

TEST(CurveFitTest, ParabolFitOfAStraightMeridianIsExactlyConstant) {
  // A meridian fit takes (Y, X): three points in one pixel column.
  double k0, k1, k2, r;
  FitOf({{10, 250.1}, {300, 250.1}, {710, 250.1}}).CalcParabolFit(k0, k1, k2, r);
  EXPECT_EQ(k0, 250.1);
  EXPECT_EQ(k1, 0);
  EXPECT_EQ(k2, 0);
}

TEST(CurveFitTest, ParabolFitOfScatteredPoints) {
  // At x = 0 the fit goes through the mean 0.5, at x = ±1 through 1:
  // y = 0.5 + 0.5·x²; residuals 2 × 0.25, total sum of squares 0.75.
  double k0, k1, k2, r;
  EXPECT_TRUE(FitOf({{-1, 1}, {0, 0}, {1, 1}, {0, 1}}).CalcParabolFit(k0, k1, k2, r));
  EXPECT_NEAR(k0, 0.5, 1e-15);
  EXPECT_NEAR(k1, 0, 1e-15);
  EXPECT_NEAR(k2, 0.5, 1e-15);
  EXPECT_NEAR(r, 1.0 / 3, 1e-15);
}

TEST(CurveFitTest, ParabolFitOfDegenerateDataFallsBackToLowerDegree) {
  const struct {
    const char* Name;
    TPairs Pairs;
    double k0, k1;
  } kCases[] = {
      {"no pairs", {}, 0, 0},
      {"one pair", {{5, -2}}, -2, 0},
      {"all x equal", {{4, 1}, {4, 2}, {4, 6}}, 3, 0},
      // Least-squares line through x = 0, 0, 2: slope 1.5, intercept 2.
      {"two distinct x", {{0, 1}, {0, 3}, {2, 5}}, 2, 1.5},
  };
  for (const auto& c : kCases) {
    double k0, k1, k2, r;
    EXPECT_FALSE(FitOf(c.Pairs).CalcParabolFit(k0, k1, k2, r)) << c.Name;
    EXPECT_NEAR(k0, c.k0, 1e-14) << c.Name;
    EXPECT_NEAR(k1, c.k1, 1e-14) << c.Name;
    EXPECT_EQ(k2, 0) << c.Name;
    EXPECT_TRUE(std::isfinite(r) && r >= 0 && r <= 1) << c.Name;
  }
}

TEST(CurveFitTest, StatisticsOfObservedAndComputedPositions) {
  // Differences y - x: 1, -2, 0, 1.
  int32_t n;
  double mx, my, sx, sy, cor, rms, maxd;
  FitOf({{10, 11}, {20, 18}, {30, 30}, {40, 41}}).CalcStatistics(n, mx, my, sx, sy, cor, rms, maxd);
  EXPECT_EQ(n, 4);
  EXPECT_DOUBLE_EQ(mx, 25);
  EXPECT_DOUBLE_EQ(my, 25);
  EXPECT_DOUBLE_EQ(sx, std::sqrt(500.0 / 3));
  EXPECT_DOUBLE_EQ(sy, std::sqrt(526.0 / 3));
  EXPECT_DOUBLE_EQ(cor, 510 / std::sqrt(500.0 * 526));
  EXPECT_DOUBLE_EQ(rms, std::sqrt(6.0 / 4));
  EXPECT_DOUBLE_EQ(maxd, 2);
}

TEST(CurveFitTest, StatisticsOfDegenerateDataAreFinite) {
  int32_t n = -1;
  double v[7];
  TCurveFit().CalcStatistics(n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  EXPECT_EQ(n, 0);
  for (double x : v) EXPECT_EQ(x, 0);

  FitOf({{3, 7}}).CalcStatistics(n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(v[2], 0);  // standard deviations need two pairs
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(v[4], 0);
  EXPECT_EQ(v[5], 4);
  EXPECT_EQ(v[6], 4);

  // Differences near the top of the double range must not overflow the RMS.
  FitOf({{0, 1e300}, {0, -1e300}}).CalcStatistics(n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  EXPECT_DOUBLE_EQ(v[5], 1e300);
  EXPECT_EQ(v[4], 0);  // all x equal
}

}  // namespace
}  // namespace zyl
