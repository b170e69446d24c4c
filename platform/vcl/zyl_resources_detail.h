// The table of resources compiled into the library (generated from
// resources/manifest.txt at configure time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zyl::detail {

struct TResourceEntry {
  const char16_t* Name;
  bool IsCursor;
  const unsigned char* Data;
  size_t Size;
  int32_t HotX, HotY;
};

/// The entry of Name (exact, case-sensitive), or null.
const TResourceEntry* FindResourceEntry(const char16_t* Name, size_t Length);

}  // namespace zyl::detail
