// String helpers: the character filter for file names and table look-up.
#include "support/zyl_stringl.h"

#include <string_view>

namespace zyl {

namespace {

bool IsFN83Char(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
    return true;
  }
  constexpr std::u16string_view kOthers = u"!#$%&'()-@^_`{}~.";
  return kOthers.find(c) != std::u16string_view::npos;
}

}  // namespace

String ReduceStringToFN83CompliantChars(const String& s) {
  String r;
  r.reserve(s.size());
  for (char16_t c : s) {
    if (IsFN83Char(c)) r += c;
  }
  // "." and ".." (and longer runs of dots) are not names of files.
  if (r.find_first_not_of(u'.') == String::npos) r.clear();
  return r;
}

int32_t StringIx(const String& s, const String* List, int32_t HighestIndex) {
  if (List == nullptr) return 0;
  for (int32_t i = 0; i <= HighestIndex; ++i) {
    if (List[i] == s) return i + 1;
  }
  return 0;
}

}  // namespace zyl
