// TMatrix and TVector: sizing keeps data, copies are independent, and every
// access outside the size raises instead of touching memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "support/zyl_matrix.h"
#include "support/zyl_vector.h"

namespace zyl {
namespace {

// Cell value that encodes its position, so misplaced copies show up.
double Tag(int32_t c, int32_t r) { return 10.0 * r + c; }

// Fills a Columns x Rows matrix with Tag values, walking 1-based indices in the (column, row)
// order that SetVal expects.
TMatrix Tagged(int32_t Columns, int32_t Rows) {
  TMatrix M(Columns, Rows);
  for (int32_t r = 1; r <= Rows; ++r)
    for (int32_t c = 1; c <= Columns; ++c) M.SetVal(c, r, Tag(c, r));
  return M;
}

TEST(MatrixTest, ResizeKeepsOverlapAndZeroFillsTheRest) {
  TMatrix M = Tagged(3, 2);
  // Growing 3 x 2 to 5 x 4: the six cells with c <= 3 and r <= 2 keep their tags, and the other
  // fourteen must read 0.
  M.Resize(5, 4);
  ASSERT_EQ(M.NrOfColumns(), 5);
  ASSERT_EQ(M.NrOfRows(), 4);
  for (int32_t r = 1; r <= 4; ++r)
    for (int32_t c = 1; c <= 5; ++c)
      EXPECT_EQ(M.GetVal(c, r), (c <= 3 && r <= 2) ? Tag(c, r) : 0.0) << c << "," << r;

  // Shrinking drops cells for good: growing again does not bring them back.
  M.Resize(2, 1);
  EXPECT_EQ(M.GetVal(2, 1), Tag(2, 1));
  // After the shrink to 2 x 1 only (1,1) and (2,1) remain, so regrowing to 3 x 2 zero-fills (3,1)
  // and the whole second row.
  M.Resize(3, 2);
  EXPECT_EQ(M.GetVal(1, 1), Tag(1, 1));
  EXPECT_EQ(M.GetVal(2, 1), Tag(2, 1));
  EXPECT_EQ(M.GetVal(3, 1), 0.0);
  EXPECT_EQ(M.GetVal(1, 2), 0.0);

  // A 0 x 0 matrix has no valid cell, so even (1,1) raises.
  M.Resize(0, 0);
  EXPECT_EQ(M.NrOfColumns(), 0);
  EXPECT_THROW(M.GetVal(1, 1), EMathError);
}

TEST(MatrixTest, RawCellsAreRowMajor) {
  // Data() exposes row-major storage: cell (c, r) of a 4-column matrix sits at index (r - 1) * 4 +
  // c - 1, e.g. (2, 3) at 9.
  const TMatrix M = Tagged(4, 3);
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(M.Data()[(r - 1) * 4 + c - 1], Tag(c, r));
}

TEST(MatrixTest, AccessOutsideTheSizeRaises) {
  TMatrix M = Tagged(5, 1);
  // The snapshot lets the test check that every rejected SetVal wrote nothing.
  const TMatrix Before = M;
  const struct {
    int32_t c, r;
  } kBad[] = {{0, 1}, {6, 1}, {1, 0}, {1, 2}, {-1, 1}, {INT_MIN, 1}, {1, INT_MIN}, {INT_MAX, 1}};
  for (const auto& b : kBad) {
    EXPECT_THROW(M.GetVal(b.c, b.r), EMathError) << b.c << "," << b.r;
    EXPECT_THROW(M.SetVal(b.c, b.r, 99), EMathError) << b.c << "," << b.r;
  }
  EXPECT_EQ(M, Before);
  try {
    M.GetVal(7, 1);
    FAIL();
  } catch (const EMathError& E) {
    // The message names the cell and the size as columns x rows.
    EXPECT_EQ(E.Message(), u"TMatrix.GetVal: cell (7, 1) is outside the 5 x 1 matrix");
  }
}

TEST(MatrixTest, InvalidSizesRaiseAndLeaveTheMatrixAlone) {
  TMatrix M = Tagged(2, 2);
  const TMatrix Before = M;
  // A negative dimension raises before any cell changes.
  EXPECT_THROW(M.Resize(-1, 3), EMathError);
  EXPECT_THROW(M.Resize(3, -1), EMathError);
  EXPECT_EQ(M, Before);
  EXPECT_THROW(TMatrix(-2, 2), EMathError);
}

TEST(MatrixTest, CloneAndAssignMakeIndependentEqualCopies) {
  const TMatrix Source = Tagged(6, 4);
  TMatrix A = Tagged(2, 9), B, C;
  A.Clone(Source);
  B.Assign(Source);
  C.Assign(&Source);
  // A starts as 2 x 9, so Clone must also resize it; B and C cover the reference and pointer forms
  // of Assign.
  for (TMatrix* M : {&A, &B, &C}) {
    EXPECT_EQ(*M, Source);
    M->SetVal(6, 4, -1);  // writing the copy must not reach the source
  }
  EXPECT_EQ(Source.GetVal(6, 4), Tag(6, 4));

  // Cloning from itself must keep the size and the -1 written above.
  A.Clone(A);
  EXPECT_EQ(A.NrOfColumns(), 6);
  EXPECT_EQ(A.GetVal(6, 4), -1);
  EXPECT_THROW(A.Assign(static_cast<const TMatrix*>(nullptr)), EMathError);
}

TEST(MatrixTest, FillSetsEveryCell) {
  TMatrix M = Tagged(3, 3);
  M.Fill(2.5);
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(M.GetVal(c, r), 2.5);
}

TEST(VectorTest, SetVecSizeKeepsValuesAndZeroFills) {
  TVector V(3);
  for (int32_t i = 1; i <= 3; ++i) V.SetVal(i, i * 1.5);
  V.SetVecSize(5);
  ASSERT_EQ(V.VecSize(), 5);
  // Entries 1 to 3 keep 1.5, 3 and 4.5; the two new entries are 0.
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(V.GetVal(i), i <= 3 ? i * 1.5 : 0.0);
  V.SetVecSize(1);
  // Shrinking to 1 dropped the 3.0, so the regrown second entry is 0.
  V.SetVecSize(2);
  EXPECT_EQ(V.GetVal(1), 1.5);
  EXPECT_EQ(V.GetVal(2), 0.0);
  EXPECT_THROW(V.SetVecSize(-1), EMathError);
  // The rejected size leaves the vector at 2 entries.
  EXPECT_EQ(V.VecSize(), 2);
}

TEST(VectorTest, AccessOutsideTheSizeRaises) {
  TVector V(4);
  for (int32_t i : {0, 5, -1, INT_MIN, INT_MAX}) {
    EXPECT_THROW(V.GetVal(i), EMathError) << i;
    EXPECT_THROW(V.SetVal(i, 1), EMathError) << i;
  }
  // A default-constructed vector has no entries.
  EXPECT_THROW(TVector().GetVal(1), EMathError);
}

TEST(VectorTest, CloneAndAssignMakeIndependentEqualCopies) {
  TVector Source(3);
  Source.SetVal(2, 7);
  TVector A(10), B;
  A.Clone(Source);
  B.Assign(&Source);
  EXPECT_EQ(A, Source);
  EXPECT_EQ(B, Source);
  A.SetVal(2, 0);
  EXPECT_EQ(Source.GetVal(2), 7);
  EXPECT_THROW(B.Assign(static_cast<const TVector*>(nullptr)), EMathError);
}

}  // namespace
}  // namespace zyl
