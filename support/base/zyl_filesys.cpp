// File-name helpers: splitting names at '/' or '\' and at the last dot, and
// the case-insensitive file look-up.
#include "support/zyl_filesys.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

namespace {

// Index of the first character of the file name part (after the last separator).
size_t NameStart(const String& s) {
  const size_t sep = s.find_last_of(u"/\\");
  return sep == String::npos ? 0 : sep + 1;
}

bool EqualIgnoringAsciiCase(const String& a, const String& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

String StripPath(const String& s) { return s.substr(NameStart(s)); }

String StripExtension(const String& s) {
  const size_t start = NameStart(s);
  const size_t dot = s.rfind(u'.');
  if (dot == String::npos || dot <= start) return s;               // no dot, or a leading one
  if (s.find_first_not_of(u'.', start) == String::npos) return s;  // "..", "..."
  return s.substr(0, dot);
}

String FindFileIgnoringCase(const String& FileName) {
  if (FileExists(FileName)) return FileName;
  const size_t start = NameStart(FileName);
  const String wanted = FileName.substr(start);
  if (wanted.empty()) return String();
  const String folder = FileName.substr(0, start);
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : ToPath(folder), ec);
  std::optional<String> best;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const String name = FromPath(it->path().filename());
    if (!EqualIgnoringAsciiCase(name, wanted) || (best && *best <= name)) continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError)) best = name;
  }
  // A listing cut short by an error could pick a different file.
  if (ec || !best) return String();
  return folder + *best;
}

}  // namespace zyl
