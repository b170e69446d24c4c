// TMatrix: sizing, copying and the range error; cell access is inline in the header.
#include "support/zyl_matrix.h"

#include <algorithm>
#include <string>

#include "platform/rtl/zyl_encoding.h"

namespace zyl {

namespace {

// Rejects negative dimensions and cell counts above MaxCells with an EMathError. Resize calls it
// before changing anything, so a rejected size leaves the matrix as it was.
void CheckSize(int32_t Columns, int32_t Rows, std::size_t MaxCells) {
  if (Columns < 0 || Rows < 0) {
    throw EMathError(u"TMatrix.Resize: negative size (" +
                     Utf8ToString(std::to_string(Columns) + " x " + std::to_string(Rows)) + u")");
  }
  // 64-bit product: on a 32-bit target Columns * Rows can exceed size_t.
  const uint64_t Cells = static_cast<uint64_t>(Columns) * static_cast<uint64_t>(Rows);
  if (Cells > MaxCells) {
    throw EMathError(u"TMatrix.Resize: size too large (" +
                     Utf8ToString(std::to_string(Columns) + " x " + std::to_string(Rows)) + u")");
  }
}

}  // namespace

TMatrix::TMatrix(int32_t Columns, int32_t Rows) { Resize(Columns, Rows); }

// Keeps the overlapping top-left block of the row-major cells and zero-fills the rest. For
// example, going from 3 x 2 to 2 x 3 keeps two columns of both old rows, and the new third row is
// all zeros. An unchanged size returns early with the contents intact.
void TMatrix::Resize(int32_t Columns, int32_t Rows) {
  CheckSize(Columns, Rows, FCells.max_size());
  if (Columns == FColumns && Rows == FRows) return;
  // Building the new buffer before the swap means a failed allocation throws while FCells and the
  // sizes are still untouched.
  std::vector<double> Cells(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows),
                            0.0);
  const int32_t KeepColumns = std::min(Columns, FColumns);
  const int32_t KeepRows = std::min(Rows, FRows);
  for (int32_t r = 0; r < KeepRows; ++r) {
    // The source row stride is the old FColumns, while the destination stride is the new Columns.
    const double* From = FCells.data() + static_cast<std::size_t>(r) * FColumns;
    std::copy(From, From + KeepColumns, Cells.data() + static_cast<std::size_t>(r) * Columns);
  }
  FCells.swap(Cells);
  FColumns = Columns;
  FRows = Rows;
}

void TMatrix::Fill(double Value) noexcept { std::fill(FCells.begin(), FCells.end(), Value); }

// Copies cells and both dimensions together, so the sizes always match FCells. A self-copy is
// skipped.
void TMatrix::Clone(const TMatrix& Source) {
  if (&Source == this) return;
  FCells = Source.FCells;
  FColumns = Source.FColumns;
  FRows = Source.FRows;
}

void TMatrix::Assign(const TMatrix* Source) {
  // A null source throws instead of clearing the matrix.
  if (Source == nullptr) throw EMathError(u"TMatrix.Assign: no source matrix");
  Clone(*Source);
}

void TMatrix::RangeError(const char16_t* Operation, int32_t Column, int32_t Row) const {
  // Always throws; the message names the operation, the cell and the current size.
  throw EMathError(u"TMatrix." + String(Operation) +
                   Utf8ToString(": cell (" + std::to_string(Column) + ", " + std::to_string(Row) +
                                ") is outside the " + std::to_string(FColumns) + " x " +
                                std::to_string(FRows) + " matrix"));
}

}  // namespace zyl
