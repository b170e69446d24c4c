// File-system helpers. Names are UTF-16; they are passed to the system as
// UTF-8. A '\' in a name is taken as '/' (names from other systems' files).
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/rtl/zyl_types.h"

namespace zyl {

/// The system path of a file name.
std::filesystem::path ToPath(const String& FileName);
/// The file name of a system path.
String FromPath(const std::filesystem::path& Path);

/// True when FileName names an existing regular file (not a directory).
bool FileExists(const String& FileName) noexcept;
bool DirectoryExists(const String& Name) noexcept;
/// Deletes a file; false when it could not be deleted (or did not exist).
bool DeleteFile(const String& FileName) noexcept;
/// Renames (moves) a file, replacing NewName atomically when it exists;
/// false on failure.
bool RenameFile(const String& OldName, const String& NewName) noexcept;
/// Size in bytes; -1 when the file does not exist or cannot be read.
int64_t FileSize(const String& FileName) noexcept;
/// Sets a file's size (truncating or extending with zeros); raises EInOutError.
void SetFileSize(const String& FileName, int64_t NewSize);
/// Local modification time; -1 when the file does not exist.
TDateTime FileAge(const String& FileName) noexcept;

/// Directory part including the final '/' ("" when there is none).
String ExtractFilePath(const String& FileName);
/// Name after the last '/' or '\'.
String ExtractFileName(const String& FileName);
/// Extension with its dot (".dat"), "" when the name has none.
String ExtractFileExt(const String& FileName);
/// FileName with its extension replaced by Ext (given with its dot).
String ChangeFileExt(const String& FileName, const String& Ext);

}  // namespace zyl
