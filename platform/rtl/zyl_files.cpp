/*
 * File-system helpers over POSIX calls. Each UTF-16 name goes through NativeName, which turns '\'
 * into '/' and encodes UTF-8, before it reaches stat, unlink, rename, truncate or open. Queries
 * report failure as false or -1, while SetFileSize and SyncDirectory raise EInOutError with errno.
 * Calls that change files first ask InjectIOFault, which can make one of them fail with errno set,
 * without touching the disk. The name-splitting functions work on the string alone and accept both
 * separators.
 */
#include "platform/rtl/zyl_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_iofault.h"

namespace zyl {
namespace {

std::string NativeName(const String& FileName) {
  String s = FileName;
  for (char16_t& c : s) {
    if (c == u'\\') c = u'/';
  }
  return StringToUtf8(s);
}

bool StatFile(const String& FileName, struct stat& St) noexcept {
  try {
    return ::stat(NativeName(FileName).c_str(), &St) == 0;
  } catch (...) {  // allocation failure
    return false;
  }
}

// Either separator counts, so "a\b/c" splits at the '/'. Returns npos when neither appears.
std::size_t LastSeparator(const String& FileName) { return FileName.find_last_of(u"/\\"); }

}  // namespace

std::filesystem::path ToPath(const String& FileName) {
  return std::filesystem::path(NativeName(FileName));
}

// Bytes of the path that are not valid UTF-8 come back as Windows-1252 characters.
String FromPath(const std::filesystem::path& Path) { return Utf8ToString(Path.string()); }

bool FileExists(const String& FileName) noexcept {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as existing.
  return StatFile(FileName, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const String& Name) noexcept {
  struct stat st {};
  return StatFile(Name, st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(const String& FileName) noexcept {
  try {
    // A fired hook skips unlink and returns false, just as a real failure does.
    return !InjectIOFault(iosDelete) && ::unlink(NativeName(FileName).c_str()) == 0;
  } catch (...) {
    return false;
  }
}

bool RenameFile(const String& OldName, const String& NewName) noexcept {
  try {
    return !InjectIOFault(iosRename) &&
           std::rename(NativeName(OldName).c_str(), NativeName(NewName).c_str()) == 0;
  } catch (...) {
    return false;
  }
}

int64_t FileSize(const String& FileName) noexcept {
  struct stat st {};
  // Directories and other non-regular files also give -1.
  if (!StatFile(FileName, st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

void SetFileSize(const String& FileName, int64_t NewSize) {
  // A negative size is refused before the hook counts a step.
  if (NewSize < 0 || InjectIOFault(iosTruncate) ||
      ::truncate(NativeName(FileName).c_str(), static_cast<off_t>(NewSize)) != 0) {
    // EINVAL for a negative size; otherwise the errno left by truncate or set by the hook. It is
    // read before the strings below are built.
    const int err = NewSize < 0 ? EINVAL : errno;
    throw EInOutError(u"Cannot set the size of file \"" + FileName + u"\"", err, FileName);
  }
}

void SyncDirectory(const String& FileName) {
  // ExtractFilePath keeps the trailing separator: "data/x.db" gives "data/".
  String folder = ExtractFilePath(FileName);
  if (folder.empty()) folder = u".";
  int fd = -1;
  // A fired hook leaves fd at -1 and errno at its code, so it is reported like a failed open.
  if (!InjectIOFault(iosSync)) {
    fd = ::open(NativeName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  int rc = fd < 0 ? -1 : 0;
  if (fd >= 0) {
    while ((rc = ::fsync(fd)) != 0 && errno == EINTR) {
    }
  }
  // errno is saved before close can overwrite it.
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (rc != 0) {
    throw EInOutError(u"Cannot sync the folder \"" + folder + u"\"", err, folder);
  }
}

TDateTime FileAge(const String& FileName) noexcept {
  struct stat st {};
  // Only existence is checked, so unlike FileSize a directory also gets a time.
  if (!StatFile(FileName, st)) return -1;
  std::tm local{};
  // Nanoseconds / 1000000 gives the 0..999 ms field below.
  const std::time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &local);
  TDateTime result;
  const TDateTimeParts parts{local.tm_year + 1900,
                             local.tm_mon + 1,
                             local.tm_mday,
                             local.tm_hour,
                             local.tm_min,
                             local.tm_sec,
                             static_cast<int32_t>(st.st_mtim.tv_nsec / 1000000)};
  // Also -1 when the local year falls outside 1..9999.
  return TryEncodeDateTime(parts, result) ? result : -1;
}

String ExtractFilePath(const String& FileName) {
  const std::size_t p = LastSeparator(FileName);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

String ExtractFileName(const String& FileName) {
  const std::size_t p = LastSeparator(FileName);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFileExt(const String& FileName) {
  // A dot before the last separator belongs to a folder name: "v1.2/readme" has no extension.
  const std::size_t dot = FileName.find_last_of(u'.');
  const std::size_t sep = LastSeparator(FileName);
  if (dot == String::npos || (sep != String::npos && dot < sep)) return String();
  return FileName.substr(dot);
}

String ChangeFileExt(const String& FileName, const String& Ext) {
  const String ext = ExtractFileExt(FileName);
  // With no extension, Ext is simply appended: "a/b" becomes "a/b.dat", and so does "a/b.txt".
  return FileName.substr(0, FileName.size() - ext.size()) + Ext;
}

}  // namespace zyl
