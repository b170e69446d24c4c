// File-name helpers: splitting names at '/' or '\' and at the last dot.
#include "support/zyl_filesys.h"

namespace zyl {

namespace {

// Index of the first character of the file name part (after the last separator).
size_t NameStart(const String& s) {
  const size_t sep = s.find_last_of(u"/\\");
  return sep == String::npos ? 0 : sep + 1;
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

}  // namespace zyl
