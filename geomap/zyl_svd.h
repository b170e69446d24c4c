// Linear least squares by singular value decomposition: the solver behind
// the fitted calibration models, public for any least-squares problem on
// TMatrix and TVector (and measured as such against Eigen's solvers).
//
// The decomposition is the classic Golub-Reinsch algorithm (Householder
// reduction to bidiagonal form, then implicit-shift QR sweeps), in doubles.
// Singular values below 1e-14 of the largest are dropped, so a rank-deficient
// system gets its minimum-norm least-squares solution. A matrix with fewer
// rows than columns is treated as extended by zero rows.
//
// Progress and abort: one step per column in each of the three reduction and
// accumulation phases and one per singular value in the diagonalisation adds
// 1 to ProcStat, calls MathFeedBackProc (when set) and stops the
// decomposition when AbortMathProc is true (support/zyl_zylbase.h).
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "support/zyl_matrix.h"
#include "support/zyl_vector.h"

namespace zyl {

/// Decomposes A = U·diag(W)·Vᵀ.
/// @param[in,out] A n columns by m rows; replaced by U (m rows; orthonormal
///   columns when m >= n).
/// @param[out] W resized to n; the singular values, unsorted, >= 0 on success.
/// @param[out] V resized to n by n; orthogonal.
/// @return false when a singular value did not converge within 30 sweeps (the
///   decomposition is still completed) or the computation was aborted
///   through AbortMathProc (A, W and V then hold intermediate values).
ZYL_API bool SVDDecompose(TMatrix& A, TVector& W, TMatrix& V);

/// Solution C (resized to n) of U·diag(W)·Vᵀ·C = B in the least-squares
/// sense, skipping every W(j) that is 0. U is m rows by n columns, B of size
/// m (extra elements are ignored, missing ones count as 0).
ZYL_API void SVDBackSubstitute(const TMatrix& U, const TVector& W, const TMatrix& V,
                               const TVector& B, TVector& C);

/// Sets every singular value below 1e-14 of the largest (strictly) to 0, so
/// that SVDBackSubstitute skips the directions the data do not determine
/// and gives the minimum-norm solution.
/// @return true when a value was dropped: the system is rank-deficient.
ZYL_API bool DropSmallSingularValues(TVector& W);

/// Least-squares solution C of A·C = B.
/// @param[in,out] A design matrix, n columns (coefficients) by m rows
///   (observations); destroyed (holds U afterwards).
/// @param[in] B right-hand side, m values.
/// @param[out] C the n coefficients; not written when the result is false.
/// @param[out] Singular set when a singular value was dropped (below 1e-14
///   of the largest): the system is rank-deficient and C is its minimum-norm
///   solution.
/// @param[out] StdDev when not null, resized to n: square roots of the
///   diagonal of the covariance matrix (for unit observation weights).
/// @return false when the decomposition failed or was aborted.
ZYL_API bool SolveBySVD(TMatrix& A, const TVector& B, TVector& C, bool& Singular,
                        TVector* StdDev = nullptr);

}  // namespace zyl
