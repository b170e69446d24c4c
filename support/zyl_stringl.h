// String helpers of zylbase: safe file names and look-up in string tables.
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// s reduced to the characters allowed in short (8.3) file names, for use as
/// the leaf name of a file inside a chosen folder.
///
/// Kept: the ASCII letters A-Z and a-z, the digits 0-9, the characters
/// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and the dot. Everything else is dropped:
/// blanks, control characters, non-ASCII characters and in particular the
/// separators '/' and '\', so the result never names a file outside the
/// folder it is appended to. A result made of dots only ("." or "..", which
/// would name the folder itself or its parent) gives "". The letter case is
/// kept and the length is not limited.
/// Example: "New Name!.txt" -> "NewName!.txt"; "../etc/passwd" -> "..etcpasswd".
ZYL_API String ReduceStringToFN83CompliantChars(const String& s);

/// 1-based position of the first entry of List[0] .. List[HighestIndex] that
/// equals s exactly (case and blanks matter), 0 when none does. A null List
/// or a negative HighestIndex gives 0. List must hold HighestIndex + 1
/// entries.
ZYL_API int32_t StringIx(const String& s, const String* List, int32_t HighestIndex);

}  // namespace zyl
