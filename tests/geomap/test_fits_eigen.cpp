// The fitted models against an independent least-squares solution: Eigen
// solves the same design matrices. The cost of a refit in decompositions.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <random>

#include "calib_test_util.h"
#include "support/zyl_zylbase.h"

namespace zyl {
namespace {

using testing::TCalFixture;

// 200 points of a mildly curved map, with marking noise of a pixel.
void AddNoisyPoints(TGeoCalibration& c) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> px(0, 999), py(0, 799);
  std::normal_distribution<double> noise(0, 0.0005);
  for (int i = 0; i < 200; ++i) {
    const int32_t x = px(rng), y = py(rng);
    const double lat = 48 - 0.004 * y + 2e-7 * x * x + noise(rng);
    const double lon = 9 + 0.006 * x + 1e-7 * x * y + noise(rng);
    c.AddCalibPoint(lat, lon, x, y);
  }
}

// One design matrix and right-hand side of a fit, as the engine builds them.
struct TDesign {
  Eigen::MatrixXd A;
  Eigen::VectorXd b;
};

TDesign Design(const TCalibData& d, int Terms, bool FromPixels, bool FirstTarget) {
  TDesign s{Eigen::MatrixXd(d.NumCalQuads, Terms), Eigen::VectorXd(d.NumCalQuads)};
  for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
    const TCalQuad& q = d.CalQuads[i];
    const double u = FromPixels ? q.MapX : q.Latitude;
    const double v = FromPixels ? q.MapY : q.Longitude;
    const double t[6] = {1, u, v, u * u, u * v, v * v};
    for (int k = 0; k < Terms; ++k) s.A(i - 1, k) = t[k];
    s.b(i - 1) =
        FromPixels ? (FirstTarget ? q.Latitude : q.Longitude) : (FirstTarget ? q.MapX : q.MapY);
  }
  return s;
}

// Coefficients of near-collinear terms (1, phi, phi^2 over a few degrees)
// are determined only as well as the conditioning allows, for any solver;
// so each coefficient is compared through its term's contribution: the
// difference times the term's largest value, relative to the largest value
// fitted.
template <std::size_t N>
void ExpectSameFit(const std::array<double, N>& ours, const TDesign& s, const char* what) {
  const Eigen::VectorXd theirs =
      s.A.jacobiSvd(Eigen::ComputeThinU | Eigen::ComputeThinV).solve(s.b);
  const double scale = s.b.cwiseAbs().maxCoeff();
  for (std::size_t k = 0; k < N; ++k) {
    const Eigen::Index j = static_cast<Eigen::Index>(k);
    const double termMax = s.A.col(j).cwiseAbs().maxCoeff();
    EXPECT_LE(std::fabs(ours[k] - theirs(j)) * termMax, 1e-9 * scale)
        << what << " term " << k << ": " << ours[k] << " vs " << theirs(j);
  }
}

TEST(FitsAgainstEigen, BiquadraticAndAffine) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmBiquadraticPn);
  AddNoisyPoints(c);
  const TCalibData& d = c.CalibData();
  ExpectSameFit(c.CalParsPLSP()[0], Design(d, 6, true, true), "lat from pixel");
  ExpectSameFit(c.CalParsPLSP()[1], Design(d, 6, true, false), "lon from pixel");
  ExpectSameFit(c.CalParsSPPL()[0], Design(d, 6, false, true), "x from position");
  ExpectSameFit(c.CalParsSPPL()[1], Design(d, 6, false, false), "y from position");
  c.SetCalibModel(cmEquiRect);
  ExpectSameFit(c.EquRectPLSP()[0], Design(d, 3, true, true), "lat from pixel");
  ExpectSameFit(c.EquRectPLSP()[1], Design(d, 3, true, false), "lon from pixel");
  ExpectSameFit(c.EquRectSPPL()[0], Design(d, 3, false, true), "x from position");
  ExpectSameFit(c.EquRectSPPL()[1], Design(d, 3, false, false), "y from position");
}

TEST(FitsAgainstEigen, MillerLines) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmMillerCylindrical);
  AddNoisyPoints(c);
  const TCalibData& d = c.CalibData();
  constexpr double pi = std::numbers::pi;
  Eigen::MatrixXd Ax(d.NumCalQuads, 2), Ay(d.NumCalQuads, 2);
  Eigen::VectorXd bx(d.NumCalQuads), by(d.NumCalQuads);
  for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
    const TCalQuad& q = d.CalQuads[i];
    Ax.row(i - 1) << q.Longitude / 180 * pi, 1;
    Ay.row(i - 1) << std::log(std::tan(0.4 * q.Latitude / 180 * pi + pi / 4)), 1;
    bx(i - 1) = q.MapX;
    by(i - 1) = q.MapY;
  }
  const Eigen::Vector2d kx = Ax.colPivHouseholderQr().solve(bx);
  const Eigen::Vector2d ky = Ay.colPivHouseholderQr().solve(by);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(c.MillercylPar()[1][k], kx(k), 1e-9 * std::fabs(kx(k)));
    EXPECT_NEAR(c.MillercylPar()[0][k], ky(k), 1e-9 * std::fabs(ky(k)));
  }
}

// A refit decomposes each of its two design matrices (pixel to position,
// position to pixel) once: one decomposition of n columns takes 4·n
// progress steps.
TEST(Fits, EachDesignMatrixIsDecomposedOnce) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  testing::AddAffinePoints(c);
  ProcStat = 0;
  c.CalcEquiRectCalibration();
  EXPECT_EQ(ProcStat, 2 * 4 * 3);
  ProcStat = 0;
  c.CalcBiquadraticCalibration();  // three points: the minimum-norm fit
  EXPECT_EQ(ProcStat, 2 * 4 * 6);
  // Both sides of each direction were solved from the one decomposition.
  for (const auto& row : c.CalParsPLSP()) EXPECT_NE(row, (std::array<double, 6>{}));
  for (const auto& row : c.CalParsSPPL()) EXPECT_NE(row, (std::array<double, 6>{}));
}

}  // namespace
}  // namespace zyl
