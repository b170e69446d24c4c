// The SVD least-squares solver, checked against Eigen on the same matrices.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "geomap/zyl_svd.h"
#include "support/zyl_zylbase.h"

namespace zyl {
namespace {

// Fills column c, row r through SetVal(c, r) with uniform values in [-100, 100); TMatrix takes the
// column count first, and both indexes count from 1.
TMatrix RandomMatrix(int32_t cols, int32_t rows, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-100, 100);
  TMatrix a(cols, rows);
  for (int32_t r = 1; r <= rows; ++r) {
    for (int32_t c = 1; c <= cols; ++c) a.SetVal(c, r, u(rng));
  }
  return a;
}

// Swaps into Eigen's zero-based (row, column) order, so element (c, r) of a lands at e(r - 1, c -
// 1).
Eigen::MatrixXd ToEigen(const TMatrix& a) {
  Eigen::MatrixXd e(a.NrOfRows(), a.NrOfColumns());
  for (int32_t r = 1; r <= a.NrOfRows(); ++r) {
    for (int32_t c = 1; c <= a.NrOfColumns(); ++c) e(r - 1, c - 1) = a.GetVal(c, r);
  }
  return e;
}

// Decomposition reproduces A, U has orthonormal columns, V is orthogonal, and
// the singular values agree with Eigen's.
TEST(SVDDecompose, FactorsAgreeWithEigen) {
  std::mt19937 rng(7);
  // Pairs are (cols, rows): tall, square, a single column, and {5, 1}, which is one row with five
  // columns and so has more columns than rows.
  const std::pair<int32_t, int32_t> shapes[] = {{6, 200}, {3, 50}, {6, 6}, {1, 5}, {5, 1}};
  for (const auto& [cols, rows] : shapes) {
    TMatrix a = RandomMatrix(cols, rows, rng);
    const Eigen::MatrixXd ea = ToEigen(a);
    TVector w;
    TMatrix v;
    // SVDDecompose is expected to overwrite a with U in place, which is why ea is copied
    // beforehand and U is read back from a afterwards.
    ASSERT_TRUE(SVDDecompose(a, w, v));
    Eigen::MatrixXd U = ToEigen(a), V = ToEigen(v);
    Eigen::VectorXd W(cols);
    for (int32_t j = 1; j <= cols; ++j) {
      W(j - 1) = w.GetVal(j);
      EXPECT_GE(W(j - 1), 0);
    }
    // The tolerance is relative to the norm of A, so it scales with the ±100 entries rather than
    // being a fixed number.
    EXPECT_LT((U * W.asDiagonal() * V.transpose() - ea).norm(), 1e-10 * ea.norm());
    EXPECT_LT((V.transpose() * V - Eigen::MatrixXd::Identity(cols, cols)).norm(), 1e-12);
    Eigen::VectorXd ours = W;
    // The order of w is not checked, so it is sorted in descending order to line up with Eigen,
    // whose singular values come largest first.
    std::sort(ours.data(), ours.data() + ours.size(), std::greater<>());
    const Eigen::VectorXd theirs = Eigen::JacobiSVD<Eigen::MatrixXd>(ea).singularValues();
    for (Eigen::Index j = 0; j < theirs.size(); ++j) {
      // Only theirs.size() values are compared, and that is min(rows, cols); for the 1x5 shape
      // Eigen returns one value, so the other four entries of w are checked only through the
      // reconstruction at the top.
      EXPECT_NEAR(ours(j), theirs(j), 1e-12 * theirs(0)) << rows << "x" << cols;
    }
    // When rows < cols, U has more columns than its length and cannot be orthonormal, so this
    // check applies only to tall and square shapes.
    if (rows >= cols) {
      EXPECT_LT((U.transpose() * U - Eigen::MatrixXd::Identity(cols, cols)).norm(), 1e-12);
    }
  }
}

TEST(SolveBySVD, LeastSquaresAgreesWithEigen) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.5);
  for (const int32_t cols : {3, 6}) {
    TMatrix a = RandomMatrix(cols, 200, rng);
    const Eigen::MatrixXd ea = ToEigen(a);
    TVector b(200);
    Eigen::VectorXd eb(200);
    for (int32_t i = 1; i <= 200; ++i) {
      // b depends on the first and last columns plus Gaussian noise with sd 0.5, so the fit is not
      // exact and the solver really works in the least-squares sense.
      eb(i - 1) = 3 * ea(i - 1, 0) - 2 * ea(i - 1, cols - 1) + noise(rng);
      b.SetVal(i, eb(i - 1));
    }
    TVector c, sd;
    // Starting at true proves that the call clears the flag for a full-rank system.
    bool singular = true;
    ASSERT_TRUE(SolveBySVD(a, b, c, singular, &sd));
    EXPECT_FALSE(singular);
    const Eigen::VectorXd ec = ea.colPivHouseholderQr().solve(eb);
    // The reference deviations are the square roots of the diagonal of (AᵀA)⁻¹ with no
    // residual-variance factor, so sd is expected in that unscaled form.
    const Eigen::MatrixXd cov = (ea.transpose() * ea).inverse();
    for (int32_t j = 1; j <= cols; ++j) {
      EXPECT_NEAR(c.GetVal(j), ec(j - 1), 1e-9 * std::max(1.0, std::fabs(ec(j - 1))));
      EXPECT_NEAR(sd.GetVal(j), std::sqrt(cov(j - 1, j - 1)), 1e-9 * std::sqrt(cov(j - 1, j - 1)));
    }
  }
}

// Rank-deficient and under-determined systems give the minimum-norm
// solution with the singularity flag set.
TEST(SolveBySVD, RankDeficientGivesMinimumNorm) {
  struct Case {
    int32_t cols, rows;
    bool collinear;
  };
  std::mt19937 rng(3);
  // The first case is rank 2 through a dependent third column; the other two have fewer rows than
  // columns, so they are under-determined.
  for (const Case& k : {Case{3, 10, true}, Case{6, 4, false}, Case{3, 2, false}}) {
    TMatrix a = RandomMatrix(k.cols, k.rows, rng);
    if (k.collinear) {
      // Column 3 becomes exactly 2·col2 − col1, which leaves one singular value at round-off size.
      for (int32_t r = 1; r <= k.rows; ++r) a.SetVal(3, r, 2 * a.GetVal(2, r) - a.GetVal(1, r));
    }
    const Eigen::MatrixXd ea = ToEigen(a);
    TVector b(k.rows);
    Eigen::VectorXd eb(k.rows);
    // b_i = 1.5i − 4, giving −2.5, −1, 0.5, … .
    for (int32_t i = 1; i <= k.rows; ++i) b.SetVal(i, eb(i - 1) = i * 1.5 - 4);
    TVector c;
    // Starting at false proves that the call sets the flag.
    bool singular = false;
    ASSERT_TRUE(SolveBySVD(a, b, c, singular));
    EXPECT_TRUE(singular);
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(ea);
    // With the threshold at 1e-12, Eigen also treats the round-off singular value as zero, and its
    // pseudo-inverse then gives the minimum-norm solution to compare against.
    cod.setThreshold(1e-12);
    const Eigen::VectorXd ec = cod.pseudoInverse() * eb;
    for (int32_t j = 1; j <= k.cols; ++j) EXPECT_NEAR(c.GetVal(j), ec(j - 1), 1e-9) << j;
  }
}

TEST(SolveBySVD, ZeroMatrixAndAbort) {
  // The 3-column, 4-row matrix is left as constructed, which the expectations below take as all
  // zeros, so every singular value is zero.
  TMatrix a(3, 4);
  TVector b(4), c;
  b.Fill(1);
  bool singular = true;
  ASSERT_TRUE(SolveBySVD(a, b, c, singular));
  EXPECT_FALSE(singular);  // no largest value to compare with
  for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(c.GetVal(j), 0);

  std::mt19937 rng(5);
  TMatrix m = RandomMatrix(6, 20, rng);
  int calls = 0;
  // ProcStat is reset so that the 24 counted below come from this single decomposition alone.
  ProcStat = 0;
  MathFeedBackProc = [&calls](double) { ++calls; };
  TVector w, b2(20), c2;
  TMatrix v;
  EXPECT_TRUE(SVDDecompose(m, w, v));
  EXPECT_EQ(calls, 4 * 6);  // one step per column in each of the four phases
  EXPECT_EQ(ProcStat, 24);
  AbortMathProc = true;
  // A fresh matrix is needed because the previous SVDDecompose left U in m.
  m = RandomMatrix(6, 20, rng);
  calls = 0;
  // With AbortMathProc set, the solve returns false after the first feedback step and leaves c2
  // empty.
  EXPECT_FALSE(SolveBySVD(m, b2, c2, singular));
  EXPECT_EQ(calls, 1);  // stops after the first step
  EXPECT_EQ(c2.VecSize(), 0);
  // These are globals, so they are restored here; otherwise later tests would abort or keep
  // calling this lambda.
  AbortMathProc = false;
  MathFeedBackProc = nullptr;
}

}  // namespace
}  // namespace zyl
