// TCurveFit: straight-line and parabola least-squares fits and statistics.
#include "support/zyl_math2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zyl {

namespace {

// Mean computed as first value plus mean deviation: exact when all values
// are equal, which lets constant data produce exact zero slopes.
template <typename Get>
double Mean(std::size_t n, Get Value) {
  const double First = Value(0);
  double Sum = 0;
  for (std::size_t i = 0; i < n; ++i) Sum += Value(i) - First;
  return First + Sum / static_cast<double>(n);
}

// Correlation from centred sums; 0 when either spread is 0.
double Correlation(double Sxx, double Syy, double Sxy) {
  if (!(Sxx > 0) || !(Syy > 0)) return 0;
  return std::clamp(Sxy / (std::sqrt(Sxx) * std::sqrt(Syy)), -1.0, 1.0);
}

// Below this root-mean-square of the second orthogonal polynomial (over x
// scaled to [-1, 1]) the x values are taken as only two distinct positions.
constexpr double kQuadraticRmsLimit = 1e-10;

}  // namespace

bool TCurveFit::CalcLinFit(double& k, double& d, double& r) const {
  k = d = r = 0;
  const std::size_t n = FData.size();
  if (n == 0) return false;
  const double mx = Mean(n, [&](std::size_t i) { return FData[i].x; });
  const double my = Mean(n, [&](std::size_t i) { return FData[i].y; });
  double Sxx = 0, Syy = 0, Sxy = 0;
  for (const TPair& P : FData) {
    const double dx = P.x - mx, dy = P.y - my;
    Sxx += dx * dx;
    Syy += dy * dy;
    Sxy += dx * dy;
  }
  if (!(Sxx > 0)) {
    d = my;
    return false;
  }
  k = Sxy / Sxx;
  d = my - k * mx;
  r = Correlation(Sxx, Syy, Sxy);
  return true;
}

bool TCurveFit::CalcParabolFit(double& k0, double& k1, double& k2, double& r) const {
  k0 = k1 = k2 = r = 0;
  const std::size_t n = FData.size();
  if (n == 0) return false;
  const double nd = static_cast<double>(n);
  const double mx = Mean(n, [&](std::size_t i) { return FData[i].x; });
  const double my = Mean(n, [&](std::size_t i) { return FData[i].y; });
  double Spread = 0;
  for (const TPair& P : FData) Spread = std::max(Spread, std::fabs(P.x - mx));
  if (!(Spread > 0)) {
    k0 = my;
    return false;
  }

  // Orthogonal polynomials over the points in t = (x - mx) / Spread:
  // p1 = t - a1, p2 = (t - a2)·p1 - b1, fitted to u = y - my.
  std::vector<double> t(n), u(n), p1(n), p2(n);
  double St = 0;
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = (FData[i].x - mx) / Spread;
    u[i] = FData[i].y - my;
    St += t[i];
  }
  const double a1 = St / nd;
  double N1 = 0, U1 = 0, T1 = 0, c0 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    p1[i] = t[i] - a1;
    N1 += p1[i] * p1[i];
    U1 += u[i] * p1[i];
    T1 += t[i] * p1[i] * p1[i];
    c0 += u[i];
  }
  c0 /= nd;
  const double c1 = U1 / N1;  // N1 > 0: the x values are not all equal
  const double a2 = T1 / N1;
  const double b1 = N1 / nd;
  double N2 = 0, U2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    p2[i] = (t[i] - a2) * p1[i] - b1;
    N2 += p2[i] * p2[i];
    U2 += u[i] * p2[i];
  }
  const bool Quadratic = N2 > nd * kQuadraticRmsLimit * kQuadraticRmsLimit;
  const double c2 = Quadratic ? U2 / N2 : 0;

  // Back to powers of t, then of (x - mx), then of x.
  const double A2 = c2;
  const double A1 = c1 - c2 * (a1 + a2);
  const double A0 = c0 - c1 * a1 + c2 * (a1 * a2 - b1);
  const double B2 = A2 / (Spread * Spread);
  const double B1 = A1 / Spread;
  k2 = B2;
  k1 = B1 - 2 * B2 * mx;
  k0 = my + A0 - B1 * mx + B2 * mx * mx;

  double Sres = 0, Stot = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double e = u[i] - (c0 + c1 * p1[i] + c2 * p2[i]);
    Sres += e * e;
    Stot += u[i] * u[i];
  }
  r = Stot > 0 ? std::clamp(1 - Sres / Stot, 0.0, 1.0) : 0;
  return Quadratic;
}

void TCurveFit::CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdDevX,
                               double& StdDevY, double& Correlation, double& RmsDiff,
                               double& MaxAbsDiff) const {
  const std::size_t n = FData.size();
  NumData = static_cast<int32_t>(n);
  MeanX = MeanY = StdDevX = StdDevY = Correlation = RmsDiff = MaxAbsDiff = 0;
  if (n == 0) return;
  MeanX = Mean(n, [&](std::size_t i) { return FData[i].x; });
  MeanY = Mean(n, [&](std::size_t i) { return FData[i].y; });
  double Sxx = 0, Syy = 0, Sxy = 0;
  for (const TPair& P : FData) {
    const double dx = P.x - MeanX, dy = P.y - MeanY;
    Sxx += dx * dx;
    Syy += dy * dy;
    Sxy += dx * dy;
    MaxAbsDiff = std::max(MaxAbsDiff, std::fabs(P.y - P.x));
  }
  if (n >= 2) {
    StdDevX = std::sqrt(Sxx / static_cast<double>(n - 1));
    StdDevY = std::sqrt(Syy / static_cast<double>(n - 1));
  }
  Correlation = zyl::Correlation(Sxx, Syy, Sxy);
  if (MaxAbsDiff > 0) {
    // Scaled by the largest difference so that the squares cannot overflow.
    double Sum = 0;
    for (const TPair& P : FData) {
      const double q = (P.y - P.x) / MaxAbsDiff;
      Sum += q * q;
    }
    RmsDiff = MaxAbsDiff * std::sqrt(Sum / static_cast<double>(n));
  }
}

}  // namespace zyl
