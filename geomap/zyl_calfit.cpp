// The model fits of TGeoCalibration: biquadratic and affine least squares
// (solved by SVD), the conic apex search and the Miller axis fit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "geomap/zyl_calibration.h"
#include "geomap/zyl_svd.h"
#include "support/zyl_math2.h"

namespace zyl {

namespace {

constexpr double kPi = std::numbers::pi;

// Solves A·c = b for the two right-hand sides of one direction of a fit
// (latitude and longitude, or X and Y), which share their design matrix A.
// A solve per side would decompose A twice (the solver destroys it, so on
// two copies); the decomposition depends on A alone, so it is done once and
// back-substituted for each side. A refit thus decomposes each of its two
// design matrices once. Both results stay untouched when the decomposition
// fails or is aborted.
template <std::size_t N>
void SolvePair(TMatrix& A, const TVector& B1, const TVector& B2, std::array<double, N>& C1,
               std::array<double, N>& C2) {
  TMatrix V;
  TVector W;
  if (!SVDDecompose(A, W, V)) return;
  DropSmallSingularValues(W);
  TVector c;
  SVDBackSubstitute(A, W, V, B1, c);
  for (std::size_t k = 0; k < N; ++k) C1[k] = c.GetVal(static_cast<int32_t>(k + 1));
  SVDBackSubstitute(A, W, V, B2, c);
  for (std::size_t k = 0; k < N; ++k) C2[k] = c.GetVal(static_cast<int32_t>(k + 1));
}

// Fills the design matrix: row i holds the terms of (u_i, v_i).
template <typename TTerms>
void FillDesign(TMatrix& A, int32_t Columns, int32_t Rows, TTerms Terms) {
  A.Resize(Columns, Rows);
  double* cell = A.Data();
  for (int32_t i = 1; i <= Rows; ++i, cell += Columns) Terms(i, cell);
}

// The first N of the terms (1, u, v, u², u·v, v²) of (u, v): 6 for the
// biquadratic maps, 3 for the affine ones.
template <std::size_t N>
void Terms(double u, double v, double* t) {
  const double all[6] = {1, u, v, u * u, u * v, v * v};
  std::copy_n(all, N, t);
}

// Refits a pair of maps of N terms each way by least squares: pixel to
// geographic (PLSP, rows latitude and longitude) and geographic to pixel
// (SPPL, rows X and Y). Every coefficient is 0 first; a row whose solve
// fails stays 0.
template <std::size_t N>
void FitMapPair(const TCalibData& D, std::array<std::array<double, N>, 2>& PLSP,
                std::array<std::array<double, N>, 2>& SPPL) {
  PLSP = {};
  SPPL = {};
  const int32_t n = D.NumCalQuads;
  if (n <= 0) return;
  const auto& q = D.CalQuads;
  const int32_t columns = static_cast<int32_t>(N);
  TVector b1(n), b2(n);
  TMatrix A;
  FillDesign(A, columns, n, [&](int32_t i, double* t) { Terms<N>(q[i].MapX, q[i].MapY, t); });
  for (int32_t i = 1; i <= n; ++i) {
    b1.SetVal(i, q[i].Latitude);
    b2.SetVal(i, q[i].Longitude);
  }
  SolvePair(A, b1, b2, PLSP[0], PLSP[1]);
  FillDesign(A, columns, n,
             [&](int32_t i, double* t) { Terms<N>(q[i].Latitude, q[i].Longitude, t); });
  for (int32_t i = 1; i <= n; ++i) {
    b1.SetVal(i, q[i].MapX);
    b2.SetVal(i, q[i].MapY);
  }
  SolvePair(A, b1, b2, SPPL[0], SPPL[1]);
}

}  // namespace

void TGeoCalibration::CalcBiquadraticCalibration() {
  FitMapPair(FCalibData, FCalParsPLSP, FCalParsSPPL);
}

void TGeoCalibration::CalcEquiRectCalibration() {
  FitMapPair(FCalibData, FEquRectPLSP, FEquRectSPPL);
}

namespace {

// Least-squares line y = k·x + d over n pairs, with the arithmetic of
// TCurveFit::CalcLinFit (means shifted by the first pair, centred sums), on
// plain arrays: the conic search runs 1000 such fits per refit.
bool LinFit(const double* x, const double* y, std::size_t n, double& k, double& d) {
  k = d = 0;
  if (n == 0) return false;
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += x[i] - x[0];
    sy += y[i] - y[0];
  }
  const double mx = x[0] + sx / static_cast<double>(n);
  const double my = y[0] + sy / static_cast<double>(n);
  double Sxx = 0, Sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - mx;
    Sxx += dx * dx;
    Sxy += dx * (y[i] - my);
  }
  if (!(Sxx > 0)) {
    d = my;
    return false;
  }
  k = Sxy / Sxx;
  d = my - k * mx;
  return true;
}

// Sum of squared residuals of y - (k·x + d).
double SumSquaredResiduals(const double* x, const double* y, std::size_t n, double k, double d) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = y[i] - k * x[i] - d;
    sum += r * r;
  }
  return sum;
}

}  // namespace

void TGeoCalibration::CalcConicCalibration() {
  const int32_t n = FCalibData.NumCalQuads;
  // With fewer than three points no candidate can be judged.
  if (n < 3) return;
  const auto& q = FCalibData.CalQuads;
  const TMapImageInfo image = MapImage();
  int64_t minX = image.Width, maxX = 0, minY = image.Height, maxY = 0;
  std::vector<double> px(static_cast<std::size_t>(n)), py(px), lat(px), lon(px);
  for (int32_t i = 1; i <= n; ++i) {
    minX = std::min<int64_t>(minX, q[i].MapX);
    maxX = std::max<int64_t>(maxX, q[i].MapX);
    minY = std::min<int64_t>(minY, q[i].MapY);
    maxY = std::max<int64_t>(maxY, q[i].MapY);
    const std::size_t k = static_cast<std::size_t>(i - 1);
    px[k] = q[i].MapX;
    py[k] = q[i].MapY;
    lat[k] = q[i].Latitude;
    lon[k] = q[i].Longitude;
  }
  int64_t cx = (minX + maxX) / 2;
  int64_t cy = (minY + maxY) / 2;
  double best = 1e10;
  TConicPars remembered{};
  bool found = false;
  std::vector<double> rho(px.size()), theta(px.size()), thetaLon(px.size());
  const auto clamp32 = [](int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
  };
  const std::size_t count = px.size();
  for (int64_t step = 1000000; step > 0; step /= 2) {
    const bool centreRemembered = found;
    for (int64_t r = -2; r <= 2; ++r) {
      for (int64_t i = -2; i <= 2; ++i) {
        const double x0 = static_cast<double>(clamp32(r * step + cx));
        const double y0 = static_cast<double>(clamp32(i * step + cy));
        // The centre of a later level is the candidate remembered before:
        // its error equals the best and cannot replace it.
        if (r == 0 && i == 0 && centreRemembered) continue;
        // Radial law: latitude against the distance from the apex.
        for (std::size_t p = 0; p < count; ++p) {
          const double dx = px[p] - x0;
          const double dy = py[p] - y0;
          rho[p] = std::sqrt(dx * dx + dy * dy);
        }
        double a = 0, b = 0, c = 0, d = 0;
        // An undetermined law would fit its data trivially (error 0) and so
        // must not compete.
        if (!LinFit(rho.data(), lat.data(), count, a, b)) continue;
        const double errLat = SumSquaredResiduals(rho.data(), lat.data(), count, a, b) / n;
        // The angular error only adds: a candidate already beaten by its
        // radial error needs no arc tangents.
        if (!(errLat < best)) continue;
        // Angular law: longitude against the angle seen from the apex;
        // points in the apex row have no angle.
        std::size_t m = 0;
        for (std::size_t p = 0; p < count; ++p) {
          const double dy = py[p] - y0;
          if (dy != 0) {
            theta[m] = std::atan((px[p] - x0) / dy);
            thetaLon[m++] = lon[p];
          }
        }
        if (!LinFit(theta.data(), thetaLon.data(), m, c, d)) continue;
        const double err = errLat + SumSquaredResiduals(theta.data(), thetaLon.data(), m, c, d) / n;
        if (err < best) {
          best = err;
          remembered = {x0, y0, a, b, c, d};
          found = true;
        }
      }
    }
    if (found) {
      cx = static_cast<int64_t>(Round(remembered[0]));
      cy = static_cast<int64_t>(Round(remembered[1]));
    }
  }
  if (found) FConicPars = remembered;
}

void TGeoCalibration::CalcMillerCylCalibration() {
  const int32_t n = FCalibData.NumCalQuads;
  if (n < 3) return;
  const auto& q = FCalibData.CalQuads;
  TCurveFit fit;
  double k = 0, d = 0, r = 0;
  for (int32_t i = 1; i <= n; ++i) fit.EnterStatValue(q[i].Longitude / 180 * kPi, q[i].MapX);
  fit.CalcLinFit(k, d, r);
  FMillercylPar[1] = {k, d};
  fit.Init();
  for (int32_t i = 1; i <= n; ++i) {
    // Beyond the poles the law has no value; such points cannot take part.
    const double v = std::log(std::tan(0.4 * q[i].Latitude / 180 * kPi + kPi / 4));
    if (std::isfinite(v)) fit.EnterStatValue(v, q[i].MapY);
  }
  fit.CalcLinFit(k, d, r);
  FMillercylPar[0] = {k, d};
}

}  // namespace zyl
