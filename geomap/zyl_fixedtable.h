// TFixedTable: an inline table of fixed capacity addressed from 1, the
// storage of the calibration lines and points of a calibration record.
//
// The table is a plain value (trivially copyable when its elements are), so
// a record that holds tables stays a simple value. Every access is checked:
// no index outside 1..Capacity reaches memory, so a damaged count read from
// a file can never make a writer step past the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/zyl_export.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// Raises EZYLError "TFixedTable: index I outside 1..N".
[[noreturn]] ZYL_API void FixedTableRangeError(int32_t Index, int32_t Capacity);

/// Capacity elements of T, addressed by operator[] with 1..Capacity.
template <typename T, int32_t N>
struct TFixedTable {
  static_assert(N > 0, "a table holds at least one element");
  static constexpr int32_t Capacity = N;

  std::array<T, N> Items{};

  /// Element Index (1..Capacity); raises EZYLError for any other index.
  T& operator[](int32_t Index) {
    if (static_cast<uint32_t>(Index) - 1u >= static_cast<uint32_t>(N)) {
      FixedTableRangeError(Index, N);
    }
    return Items[static_cast<std::size_t>(Index - 1)];
  }
  const T& operator[](int32_t Index) const {
    if (static_cast<uint32_t>(Index) - 1u >= static_cast<uint32_t>(N)) {
      FixedTableRangeError(Index, N);
    }
    return Items[static_cast<std::size_t>(Index - 1)];
  }

  /// Sets every element to Value.
  void Fill(const T& Value) { Items.fill(Value); }

  T* begin() noexcept { return Items.data(); }
  T* end() noexcept { return Items.data() + N; }
  const T* begin() const noexcept { return Items.data(); }
  const T* end() const noexcept { return Items.data() + N; }

  friend bool operator==(const TFixedTable&, const TFixedTable&) = default;
};

}  // namespace zyl
