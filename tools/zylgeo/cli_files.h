// Reading the tool's small input files, and writing its output files so that a failure never leaves
// a truncated or half-written file behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/zyl_types.h"

namespace zyl::cli {

/// Writes Output through Write, which must create the file it is given: a
/// temporary name beside Output ("map.zylgeo-part.tif" for "map.tif"),
/// renamed over Output once Write returned. When Write throws or the rename
/// is refused, the temporary file is removed, Output stays as it was and the
/// error leaves as EInOutError (or Write's own). This guards against failed
/// and interrupted writes, not against a power loss (nothing is synced to
/// the disk). A symbolic link stays: the file it points to is replaced. A
/// device, pipe or socket (/dev/stdout, a FIFO) is written directly, without
/// the temporary file.
/// @throw EInOutError when Output's folder does not exist, Output is a
///   folder or cannot be replaced.
void WriteReplacing(const String& Output, const std::function<void(const String& Part)>& Write);

/// The bytes of a text file of at most MaxBytes.
/// @throw EInOutError when it cannot be read or is larger.
std::string ReadTextFile(const String& File, std::size_t MaxBytes = std::size_t{64} << 20);

/// WriteReplacing with the bytes of Text.
void WriteTextReplacing(const String& File, std::string_view Text);

}  // namespace zyl::cli
