// TVector: a vector of doubles addressed from 1, the right-hand sides and
// solutions of the least-squares fits.
//
// Access is range-checked: an index outside the current size raises
// EMathError and never touches memory outside the vector.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "support/zyl_matherror.h"

namespace zyl {

/// Vector of VecSize() doubles.
///
/// A plain value type: created without owner, freed by its creator, copyable
/// and movable. A new vector has size 0.
class ZYL_API TVector {
 public:
  TVector() = default;
  /// A vector of Size zeros; raises EMathError for a negative size.
  explicit TVector(int32_t Size);

  int32_t VecSize() const noexcept { return static_cast<int32_t>(FValues.size()); }

  /// Changes the size to Size (>= 0). Elements 1..min(old, new) keep their
  /// values; added elements are 0. Raises EMathError for a negative size or
  /// one beyond the addressable range (std::bad_alloc when memory runs out).
  void SetVecSize(int32_t Size);

  /// Sets every element to Value.
  void Fill(double Value) noexcept;

  /// Element Index 1..VecSize(); raises EMathError when Index is outside.
  double GetVal(int32_t Index) const {
    if (!InRange(Index)) RangeError(u"GetVal", Index);
    return FValues[static_cast<std::size_t>(Index - 1)];
  }

  /// Writes an element; index and error as GetVal.
  void SetVal(int32_t Index, double Value) {
    if (!InRange(Index)) RangeError(u"SetVal", Index);
    FValues[static_cast<std::size_t>(Index - 1)] = Value;
  }

  /// Makes this vector an equal copy of Source; copying onto itself changes nothing.
  void Clone(const TVector& Source);
  /// Same as Clone.
  void Assign(const TVector& Source) { Clone(Source); }
  /// Same as Clone(*Source); raises EMathError when Source is null.
  void Assign(const TVector* Source);

  /// Raw elements: element i is Data()[i - 1]. Valid until the next
  /// SetVecSize, Clone or Assign; null for an empty vector.
  double* Data() noexcept { return FValues.data(); }
  const double* Data() const noexcept { return FValues.data(); }

  /// Equal size and equal elements (a NaN element is unequal to everything).
  friend bool operator==(const TVector&, const TVector&) = default;

 private:
  bool InRange(int32_t Index) const noexcept {
    return static_cast<uint32_t>(Index) - 1u < static_cast<uint32_t>(FValues.size());
  }
  [[noreturn]] void RangeError(const char16_t* Operation, int32_t Index) const;

  std::vector<double> FValues;
};

}  // namespace zyl
