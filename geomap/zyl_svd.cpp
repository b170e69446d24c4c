// Golub-Reinsch singular value decomposition and the least-squares solve
// built on it; see zyl_svd.h. The arithmetic works on a private 1-based
// copy of the matrix, padded with zero rows when it has fewer rows than
// columns, so the algorithm runs in its textbook form on every shape.
#include "geomap/zyl_svd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/zyl_zylbase.h"

namespace zyl {

namespace {

double Sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }
// Plain sqrt(a² + b²) rather than std::hypot: the values here are entries
// and singular values of design matrices, far from the 1e154 where the
// squares would overflow, so hypot's guarding would only cost time.
double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

// One outer step of a phase: progress, then the abort check.
bool StepAndContinue() {
  ProcStat += 1;
  if (MathFeedBackProc) MathFeedBackProc(ProcStat);
  return !AbortMathProc;
}

// 1-based dense matrix in one block, row-major.
class TWork {
 public:
  TWork(int32_t Rows, int32_t Cols)
      : FCols(Cols + 1),
        FCells(static_cast<std::size_t>(Rows + 1) * static_cast<std::size_t>(Cols + 1), 0.0) {}
  double& operator()(int32_t r, int32_t c) {
    return FCells[static_cast<std::size_t>(r) * FCols + static_cast<std::size_t>(c)];
  }

 private:
  std::size_t FCols;
  std::vector<double> FCells;
};

// The decomposition proper: a (m x n, m >= n after padding) becomes U.
bool Decompose(TWork& a, int32_t m, int32_t n, std::vector<double>& w, TWork& v) {
  std::vector<double> rv1(static_cast<std::size_t>(n) + 2, 0.0);
  double g = 0, scale = 0, anorm = 0;
  int32_t l = 1;
  // Phase 1: Householder reduction to bidiagonal form.
  for (int32_t i = 1; i <= n; ++i) {
    l = i + 1;
    rv1[i] = scale * g;
    g = 0;
    double s = 0;
    scale = 0;
    if (i <= m) {
      for (int32_t k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale != 0) {
        for (int32_t k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        double f = a(i, i);
        g = -Sign(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, i) = f - g;
        for (int32_t j = l; j <= n; ++j) {
          s = 0;
          for (int32_t k = i; k <= m; ++k) s += a(k, i) * a(k, j);
          f = s / h;
          for (int32_t k = i; k <= m; ++k) a(k, j) += f * a(k, i);
        }
        for (int32_t k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = 0;
    s = 0;
    scale = 0;
    if (i <= m && i != n) {
      for (int32_t k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0) {
        for (int32_t k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const double f = a(i, l);
        g = -Sign(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, l) = f - g;
        for (int32_t k = l; k <= n; ++k) rv1[k] = a(i, k) / h;
        for (int32_t j = l; j <= m; ++j) {
          s = 0;
          for (int32_t k = l; k <= n; ++k) s += a(j, k) * a(i, k);
          for (int32_t k = l; k <= n; ++k) a(j, k) += s * rv1[k];
        }
        for (int32_t k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    if (!StepAndContinue()) return false;
  }
  // Phase 2: accumulation of the right-hand transformations.
  for (int32_t i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0) {
        // Two divisions avoid a possible underflow of a(i, l) * g.
        for (int32_t j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int32_t j = l; j <= n; ++j) {
          double s = 0;
          for (int32_t k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          for (int32_t k = l; k <= n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int32_t j = l; j <= n; ++j) v(i, j) = v(j, i) = 0;
    }
    v(i, i) = 1;
    g = rv1[i];
    l = i;
    if (!StepAndContinue()) return false;
  }
  // Phase 3: accumulation of the left-hand transformations.
  for (int32_t i = n; i >= 1; --i) {
    l = i + 1;
    g = w[i];
    for (int32_t j = l; j <= n; ++j) a(i, j) = 0;
    if (g != 0) {
      g = 1 / g;
      for (int32_t j = l; j <= n; ++j) {
        double s = 0;
        for (int32_t k = l; k <= m; ++k) s += a(k, i) * a(k, j);
        const double f = (s / a(i, i)) * g;
        for (int32_t k = i; k <= m; ++k) a(k, j) += f * a(k, i);
      }
      for (int32_t j = i; j <= m; ++j) a(j, i) *= g;
    } else {
      for (int32_t j = i; j <= m; ++j) a(j, i) = 0;
    }
    a(i, i) += 1;
    if (!StepAndContinue()) return false;
  }
  // Phase 4: diagonalisation of the bidiagonal form (w on the diagonal, rv1
  // above it). Singular values are split off from the bottom: for each k,
  // QR sweeps run on the unreduced block l..k until rv1[k] is negligible,
  // which leaves w[k] alone in its row and column. "Negligible" is measured
  // against anorm, the size of the whole matrix, so the test adapts to its
  // scale instead of using an absolute tolerance.
  bool converged = true;
  for (int32_t k = n; k >= 1; --k) {
    for (int32_t its = 1; its <= 30; ++its) {
      // Find the top l of the block: a negligible rv1[l] splits the matrix
      // there. A negligible w[l-1] (a zero on the diagonal) would make the
      // shifted step below break down, so the rv1[l] of its row is first
      // chased out of the band by rotations from the left (cancel); the
      // zero then splits the matrix as well.
      bool cancel = true;
      int32_t nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv1[1] is always 0, so the scan stops at l = 1 at the latest.
        if (std::fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) break;
      }
      if (cancel) {
        double c = 0, s = 1;
        for (int32_t i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w[i];
          double h = Hypot(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          for (int32_t j = 1; j <= m; ++j) {
            const double y = a(j, nm);
            const double z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {
        // A singular value is >= 0; negating V's column with it keeps
        // A = U·diag(w)·Vᵀ.
        if (z < 0) {
          w[k] = -z;
          for (int32_t j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      // The 30th sweep still runs; the failure is reported at the end.
      if (its == 30) converged = false;
      // One implicit-shift QR sweep on the block l..k. The shift is the
      // eigenvalue of the bottom 2x2 minor of BᵀB nearer to its last
      // element, so rv1[k] usually vanishes within a few sweeps (cubic
      // convergence). The step is implicit: f and h below are the first
      // column of BᵀB minus the shift (divided by w[l]), the first rotation
      // is chosen to zero its second element,
      // and the bulge that rotation leaves below the band is chased down
      // by alternating rotations from the right (accumulated in V) and the
      // left (accumulated in U), so BᵀB is never formed and no precision
      // is lost to squaring.
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Hypot(f, 1);
      f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
      double c = 1, s = 1;
      for (int32_t j = l; j <= nm; ++j) {
        const int32_t i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypot(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int32_t jj = 1; jj <= n; ++jj) {
          x = v(jj, j);
          z = v(jj, i);
          v(jj, j) = x * c + z * s;
          v(jj, i) = z * c - x * s;
        }
        z = Hypot(f, h);
        w[j] = z;
        // z = 0 means f = h = 0: any rotation does, so the previous one is
        // kept rather than dividing by zero.
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int32_t jj = 1; jj <= m; ++jj) {
          y = a(jj, j);
          z = a(jj, i);
          a(jj, j) = y * c + z * s;
          a(jj, i) = z * c - y * s;
        }
      }
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
    if (!StepAndContinue()) return false;
  }
  return converged;
}

}  // namespace

bool SVDDecompose(TMatrix& A, TVector& W, TMatrix& V) {
  const int32_t n = A.NrOfColumns();
  const int32_t m = A.NrOfRows();
  const int32_t rows = std::max(m, n);
  TWork a(rows, n);
  TWork v(n, n);
  const double* src = A.Data();
  for (int32_t r = 1; r <= m; ++r) {
    for (int32_t c = 1; c <= n; ++c) a(r, c) = src[static_cast<std::size_t>(r - 1) * n + (c - 1)];
  }
  std::vector<double> w(static_cast<std::size_t>(n) + 1, 0.0);
  const bool ok = Decompose(a, rows, n, w, v);
  // The padding rows of U are dropped: they stand for nothing in A.
  double* dst = A.Data();
  for (int32_t r = 1; r <= m; ++r) {
    for (int32_t c = 1; c <= n; ++c) dst[static_cast<std::size_t>(r - 1) * n + (c - 1)] = a(r, c);
  }
  W.SetVecSize(n);
  V.Resize(n, n);
  for (int32_t j = 1; j <= n; ++j) {
    W.SetVal(j, w[j]);
    for (int32_t i = 1; i <= n; ++i) V.SetVal(j, i, v(i, j));
  }
  return ok;
}

void SVDBackSubstitute(const TMatrix& U, const TVector& W, const TMatrix& V, const TVector& B,
                       TVector& C) {
  const int32_t n = U.NrOfColumns();
  const int32_t m = std::min(U.NrOfRows(), B.VecSize());
  std::vector<double> t(static_cast<std::size_t>(n), 0.0);
  for (int32_t j = 1; j <= n; ++j) {
    const double wj = W.GetVal(j);
    if (wj == 0) continue;
    double s = 0;
    for (int32_t i = 1; i <= m; ++i) s += U.GetVal(j, i) * B.GetVal(i);
    t[static_cast<std::size_t>(j - 1)] = s / wj;
  }
  C.SetVecSize(n);
  for (int32_t i = 1; i <= n; ++i) {
    double s = 0;
    for (int32_t j = 1; j <= n; ++j) s += V.GetVal(j, i) * t[static_cast<std::size_t>(j - 1)];
    C.SetVal(i, s);
  }
}

bool DropSmallSingularValues(TVector& W) {
  double wmax = 0;
  for (int32_t j = 1; j <= W.VecSize(); ++j) wmax = std::max(wmax, W.GetVal(j));
  // Strict: with wmax = 0 nothing is dropped, as no value is below it.
  const double threshold = 1e-14 * wmax;
  bool dropped = false;
  for (int32_t j = 1; j <= W.VecSize(); ++j) {
    if (W.GetVal(j) < threshold) {
      W.SetVal(j, 0);
      dropped = true;
    }
  }
  return dropped;
}

bool SolveBySVD(TMatrix& A, const TVector& B, TVector& C, bool& Singular, TVector* StdDev) {
  Singular = false;
  const int32_t n = A.NrOfColumns();
  TMatrix V;
  TVector W;
  if (!SVDDecompose(A, W, V)) return false;
  Singular = DropSmallSingularValues(W);
  SVDBackSubstitute(A, W, V, B, C);
  if (StdDev != nullptr) {
    StdDev->SetVecSize(n);
    for (int32_t i = 1; i <= n; ++i) {
      double s = 0;
      for (int32_t j = 1; j <= n; ++j) {
        const double wj = W.GetVal(j);
        if (wj != 0) s += V.GetVal(j, i) * V.GetVal(j, i) / (wj * wj);
      }
      StdDev->SetVal(i, std::sqrt(s));
    }
  }
  return true;
}

}  // namespace zyl
