// TCurveFit: least-squares straight line and parabola through pairs (x, y),
// and summary statistics of the pairs.
//
// The pairs are kept, so every result is computed in two passes over data
// centred on its means (and, for the parabola, scaled to [-1, 1] and fitted
// with polynomials orthogonal over the data), which keeps the fits accurate
// when x lies far from 0 relative to its spread, e.g. pixel positions or
// northings. Degenerate data never gives NaN or an infinity: coefficients
// that the data cannot determine are 0, as listed with each function. The
// pairs must be finite, and their squares must not overflow.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_export.h"

namespace zyl {

/// Collection of pairs (x, y) with least-squares fits over them.
///
/// A plain value type: created without owner, freed by its creator,
/// copyable. A new fit holds no pairs.
class ZYL_API TCurveFit {
 public:
  /// Forgets all pairs.
  void Init() noexcept { FData.clear(); }
  /// Adds the pair (x, y).
  void EnterStatValue(double x, double y) { FData.push_back({x, y}); }
  /// Number of pairs entered since construction or the last Init.
  int32_t NumData() const noexcept { return static_cast<int32_t>(FData.size()); }

  /// Least-squares line y = k·x + d.
  ///
  /// k (out): slope; d (out): intercept; r (out): Pearson correlation
  /// coefficient of x and y, -1..1. Degenerate data: no pairs gives k = d =
  /// r = 0; all x equal (including a single pair) gives k = 0, d = mean of y,
  /// r = 0; all y equal gives the exact horizontal line and r = 0 (the
  /// correlation is undefined). Result: true when the line is determined (at
  /// least two distinct x), false in the degenerate cases.
  bool CalcLinFit(double& k, double& d, double& r) const;

  /// Least-squares parabola y = k0 + k1·x + k2·x².
  ///
  /// k0, k1, k2 (out): coefficients; r (out): coefficient of determination
  /// R² = 1 - (residual sum of squares) / (sum of squares of y about its
  /// mean), 0..1; 0 when all y are equal. Degenerate data: no pairs gives all
  /// 0; all x equal gives k0 = mean of y, k1 = k2 = 0; exactly two distinct x
  /// gives k2 = 0 and the least-squares line in k0, k1. Result: true when the
  /// parabola is determined (at least three distinct x), false otherwise.
  bool CalcParabolFit(double& k0, double& k1, double& k2, double& r) const;

  /// Statistics of the pairs, intended for pairs (observed, computed) such as
  /// a calibration's measured and predicted pixel positions.
  ///
  /// Outputs, in this order: NumData, the number of pairs; MeanX, MeanY, the
  /// means; StdDevX, StdDevY, the sample standard deviations (divisor n - 1);
  /// Correlation, the Pearson correlation coefficient of x and y (as
  /// CalcLinFit); RmsDiff, the root-mean-square of y - x, the usual figure
  /// of calibration quality; MaxAbsDiff, the largest |y - x|. No pairs gives
  /// 0 everywhere; a single pair gives standard deviations and correlation 0;
  /// all x (or all y) equal gives correlation 0.
  void CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdDevX,
                      double& StdDevY, double& Correlation, double& RmsDiff,
                      double& MaxAbsDiff) const;

 private:
  struct TPair {
    double x;
    double y;
  };
  std::vector<TPair> FData;
};

}  // namespace zyl
