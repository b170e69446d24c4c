// File-system helpers. Names are UTF-16; they are passed to the system as
// UTF-8. A '\' in a name is taken as '/' (names from other systems' files).
// The calls that change files can be made to fail by the test hook of
// platform/rtl/zyl_iofault.h.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// The system path of a file name.
ZYL_API std::filesystem::path ToPath(const String& FileName);
/// The file name of a system path.
ZYL_API String FromPath(const std::filesystem::path& Path);

/// True when FileName names an existing regular file (not a directory).
ZYL_API bool FileExists(const String& FileName) noexcept;
ZYL_API bool DirectoryExists(const String& Name) noexcept;
/// Deletes a file; false when it could not be deleted (or did not exist).
ZYL_API bool DeleteFile(const String& FileName) noexcept;
/// Renames (moves) a file, replacing NewName atomically when it exists;
/// false on failure.
ZYL_API bool RenameFile(const String& OldName, const String& NewName) noexcept;
/// Size in bytes; -1 when the file does not exist or cannot be read.
ZYL_API int64_t FileSize(const String& FileName) noexcept;
/// Sets a file's size (truncating or extending with zeros); raises EInOutError.
ZYL_API void SetFileSize(const String& FileName, int64_t NewSize);
/// Makes the folder holding FileName durable (fsync of the folder): the
/// creation, renaming or deletion of FileName then survives a power loss on
/// a file system that honours the call. FileName without a folder part
/// means the current folder.
/// @throw EInOutError when the folder cannot be opened or synced.
ZYL_API void SyncDirectory(const String& FileName);
/// Local modification time; -1 when the file does not exist.
ZYL_API TDateTime FileAge(const String& FileName) noexcept;

/// Directory part including the final '/' ("" when there is none).
ZYL_API String ExtractFilePath(const String& FileName);
/// Name after the last '/' or '\'.
ZYL_API String ExtractFileName(const String& FileName);
/// Extension with its dot (".dat"), "" when the name has none.
ZYL_API String ExtractFileExt(const String& FileName);
/// FileName with its extension replaced by Ext (given with its dot).
ZYL_API String ChangeFileExt(const String& FileName, const String& Ext);

}  // namespace zyl
