// TMatrix: a dense matrix of doubles addressed by (column, row) from 1, the
// storage behind the least-squares fits and the graticule table of a map.
//
// Cells are stored contiguously, row after row (row-major), so that a row of
// a design matrix is one block of memory. Access is range-checked: an index
// outside the current size raises EMathError and never touches memory
// outside the matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "support/zyl_matherror.h"

namespace zyl {

/// Matrix of doubles with NrOfColumns() columns and NrOfRows() rows.
///
/// A plain value type: it is created without owner, freed by its creator (its
/// destructor), and may be copied and moved like any C++ value. A new matrix
/// is 0 by 0.
class ZYL_API TMatrix {
 public:
  TMatrix() = default;
  /// A Columns by Rows matrix of zeros; raises EMathError for a negative size.
  TMatrix(int32_t Columns, int32_t Rows);

  int32_t NrOfColumns() const noexcept { return FColumns; }
  int32_t NrOfRows() const noexcept { return FRows; }

  /// Changes the size to Columns by Rows (each >= 0; 0 gives an empty matrix).
  /// Cells inside both the old and the new size keep their values at the same
  /// (column, row); all other cells of the new size are 0. Raises EMathError
  /// for a negative size or one beyond the addressable range (std::bad_alloc
  /// when memory runs out).
  void Resize(int32_t Columns, int32_t Rows);

  /// Sets every cell to Value.
  void Fill(double Value) noexcept;

  /// Cell at Column 1..NrOfColumns(), Row 1..NrOfRows(); raises EMathError
  /// when either index is outside.
  double GetVal(int32_t Column, int32_t Row) const {
    if (!InRange(Column, Row)) RangeError(u"GetVal", Column, Row);
    return FCells[Index(Column, Row)];
  }

  /// Writes a cell; indices and errors as GetVal.
  void SetVal(int32_t Column, int32_t Row, double Value) {
    if (!InRange(Column, Row)) RangeError(u"SetVal", Column, Row);
    FCells[Index(Column, Row)] = Value;
  }

  /// Makes this matrix an equal copy of Source (size and cells); copying a
  /// matrix onto itself changes nothing.
  void Clone(const TMatrix& Source);
  /// Same as Clone.
  void Assign(const TMatrix& Source) { Clone(Source); }
  /// Same as Clone(*Source); raises EMathError when Source is null.
  void Assign(const TMatrix* Source);

  /// Raw cells for tight loops: cell (c, r) is Data()[(r - 1) * NrOfColumns() + c - 1].
  /// Valid until the next Resize, Clone or Assign; null for an empty matrix.
  double* Data() noexcept { return FCells.data(); }
  const double* Data() const noexcept { return FCells.data(); }

  /// Equal size and equal cells (a NaN cell is unequal to everything).
  friend bool operator==(const TMatrix&, const TMatrix&) = default;

 private:
  bool InRange(int32_t Column, int32_t Row) const noexcept {
    // Unsigned wrap-around sends 0 and negative indices above the limit.
    return static_cast<uint32_t>(Column) - 1u < static_cast<uint32_t>(FColumns) &&
           static_cast<uint32_t>(Row) - 1u < static_cast<uint32_t>(FRows);
  }
  std::size_t Index(int32_t Column, int32_t Row) const noexcept {
    return static_cast<std::size_t>(Row - 1) * static_cast<std::size_t>(FColumns) +
           static_cast<std::size_t>(Column - 1);
  }
  [[noreturn]] void RangeError(const char16_t* Operation, int32_t Column, int32_t Row) const;

  int32_t FColumns = 0;
  int32_t FRows = 0;
  std::vector<double> FCells;
};

}  // namespace zyl
