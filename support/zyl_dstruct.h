// Small data structures of zylbase: a fixed-size field of bits addressed from 1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_export.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// Error of the data structures of this module (an index outside the valid
/// range, a negative size).
class ZYL_API EZYLDStructError : public EZYLError {
 public:
  using EZYLError::EZYLError;
};

/// A field of Boolean flags with 1-based indices, for example to mark the
/// entries of a list that an operation will remove.
///
/// After SetSize(N) the bits 1 to N exist and are all false. Every access
/// is range-checked: an index outside 1 to Size() raises EZYLDStructError and
/// touches no memory. A new field has size 0. The object owns its storage
/// and is created without an owner.
class ZYL_API TBitFld : public TObject {
 public:
  TBitFld() = default;

  /// Resizes to N bits (N >= 0) and makes every bit false, also when N equals
  /// the current size. N < 0 raises EZYLDStructError (the field is unchanged).
  /// Storage is N / 8 bytes, rounded up to whole 64-bit words.
  void SetSize(int32_t N);
  /// Number of valid bits (0 for a new field).
  int32_t Size() const noexcept { return FSize; }
  /// Makes every bit false; the size stays.
  void Clear() noexcept;
  /// Sets bit i (1 <= i <= Size()) to b.
  void SetBit(int32_t i, bool b);
  /// The value of bit i (1 <= i <= Size()).
  bool GetBit(int32_t i) const;

 private:
  void CheckIndex(int32_t i) const;
  std::vector<uint64_t> FWords;
  int32_t FSize = 0;
};

}  // namespace zyl
