// Reading the tool's small input files, and writing its output files so that a failure never leaves
// a truncated or half-written file behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/zyl_types.h"

namespace zyl::cli {

/// Writes File through Write, which must create the file it is given: a
/// temporary name beside File ("map.zylgeo-part.tif" for "map.tif"), renamed
/// over File once Write returned. When
/// Write throws or the rename is refused, the temporary file is removed, File
/// stays as it was and the error leaves as EInOutError (or Write's own). This
/// guards against failed and interrupted writes, not against a power loss
/// (nothing is synced to the disk).
/// @throw EInOutError when File's folder does not exist or File cannot be
///   replaced.
void WriteReplacing(const String& File, const std::function<void(const String& Part)>& Write);

/// The bytes of a text file of at most MaxBytes.
/// @throw EInOutError when it cannot be read or is larger.
std::string ReadTextFile(const String& File, std::size_t MaxBytes = std::size_t{64} << 20);

/// WriteReplacing with the bytes of Text.
void WriteTextReplacing(const String& File, std::string_view Text);

}  // namespace zyl::cli
