// Fixed-capacity 8-bit strings for records stored in files and tables.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// A length byte followed by N bytes of Windows-1252 text: the layout of a
/// length-prefixed string of capacity N in a binary record (N + 1 bytes, no
/// padding, trivially copyable). Text longer than N characters is cut to N
/// when stored; characters that Windows-1252 lacks are stored as '?'. Unused
/// bytes are zero, so equal texts have equal bytes.
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "capacity must fit the length byte");

  uint8_t Len;
  char Data[N];

  ShortString() noexcept : Len(0), Data{} {}
  // Implicit by design: records are filled straight from strings.
  ShortString(const String& Text) noexcept : Len(0), Data{} { Assign(Text); }  // NOLINT
  ShortString(const char16_t* Text) noexcept : ShortString(String(Text)) {}    // NOLINT

  static constexpr std::size_t Capacity() noexcept { return N; }

  /// Stored length in characters; a damaged length byte is read as N at most.
  std::size_t Length() const noexcept { return std::min<std::size_t>(Len, N); }
  bool Empty() const noexcept { return Length() == 0; }

  void Assign(const String& Text) noexcept {
    const std::size_t n = std::min(Text.size(), N);
    for (std::size_t i = 0; i < n; ++i) Data[i] = CharToCp1252(Text[i]);
    std::memset(Data + n, 0, N - n);
    Len = static_cast<uint8_t>(n);
  }

  /// The text as UTF-16.
  String ToString() const { return Cp1252ToString(std::string_view(Data, Length())); }
  operator String() const { return ToString(); }  // NOLINT: implicit by design

  /// The raw 8-bit bytes.
  std::string_view Bytes() const noexcept { return std::string_view(Data, Length()); }

  friend bool operator==(const ShortString& A, const ShortString& B) noexcept {
    return A.Bytes() == B.Bytes();
  }
};

static_assert(sizeof(ShortString<59>) == 60);
static_assert(std::is_trivially_copyable_v<ShortString<59>>);

}  // namespace zyl
