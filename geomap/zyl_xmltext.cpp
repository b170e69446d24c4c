// Text routines of the map module's XML dialect; see zyl_xmltext.h.
#include "geomap/zyl_xmltext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_math1.h"
#include "support/zyl_univconst.h"

namespace zyl {

// The position of each name is the index that the readers compare against, so the order must stay
// fixed, with "invalidtag" last at XMLTagHighestIndex.
const String XMLTagList[16] = {u"geomap",     u"/geomap",     u"calline",      u"corners",
                               u"resolution", u"gmlandmarks", u"/gmlandmarks", u"landmark",
                               u"calquads",   u"lmsymbols",   u"/lmsymbols",   u"symbol",
                               u"utmzone",    u"utmsouth",    u"ellipsoid",    u"invalidtag"};

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Widens each byte into one character. This is only correct for ASCII input, which is what
// to_chars produces.
String AsciiToString(const char* First, const char* Last) { return String(First, Last); }

}  // namespace

String FormatFixed(int32_t Width, int32_t Decimals, double Value) {
  Decimals = std::clamp(Decimals, 0, 40);
  // The largest double needs 309 integer digits.
  char buf[400];
  String text;
  if (std::isnan(Value)) {
    text = u"nan";
  } else if (std::isinf(Value)) {
    text = Value < 0 ? u"-inf" : u"inf";
  } else {
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
    text = AsciiToString(buf, r.ptr);
  }
  // |INT32_MIN| does not fit int32_t; widths that large make no sense anyway.
  const int64_t width = std::min<int64_t>(std::abs(static_cast<int64_t>(Width)), 4096);
  // Text already as wide as the field is returned unchanged, never cut.
  if (static_cast<int64_t>(text.size()) >= width) return text;
  const std::size_t fill = static_cast<std::size_t>(width) - text.size();
  if (Width > 0) return String(fill, u' ') + text;
  // The fill is counted on the text including its sign, so the result is exactly |Width| wide:
  // "-1.50" with Width -8 gets 3 zeros and gives "-0001.50".
  if (!text.empty() && text[0] == u'-') return u"-" + String(fill, u'0') + text.substr(1);
  return String(fill, u'0') + text;
}

String BoolWord(bool Value, int32_t Style) {
  static const char16_t* const kWords[8][2] = {
      {u"FALSE", u"TRUE"}, {u"F", u"T"},   {u".F.", u".T."}, {u"0", u"1"},
      {u"0", u"-1"},       {u"00", u"FF"}, {u"NO", u"YES"},  {u"BAD", u"GOOD"}};
  // Any style outside 0..7 falls back to row 0; the second column holds the word for true.
  if (Style < 0 || Style > 7) Style = 0;
  return kWords[Style][Value ? 1 : 0];
}

String LowerAscii(const String& Text) {
  String result = Text;
  for (char16_t& c : result) c = AsciiLower(c);
  return result;
}

// After each match the search resumes behind it, so matches never overlap: "aa" in "aaaa" is found
// at 1 and then 3, so N = 2 gives 3. A Start beyond the end makes find fail, which gives 0.
int32_t PosOfNth(const String& Sub, const String& Text, int32_t Start, bool IgnoreCase, int32_t N) {
  if (N <= 0 || Sub.empty()) return 0;
  // Copies only when the case must be folded.
  String lowerSub, lowerText;
  if (IgnoreCase) {
    lowerSub = LowerAscii(Sub);
    lowerText = LowerAscii(Text);
  }
  const String& sub = IgnoreCase ? lowerSub : Sub;
  const String& text = IgnoreCase ? lowerText : Text;
  std::size_t from = Start < 1 ? 0 : static_cast<std::size_t>(Start) - 1;
  int32_t found = 0;
  while (from <= text.size()) {
    const std::size_t p = text.find(sub, from);
    if (p == String::npos) return 0;
    if (++found == N) return static_cast<int32_t>(p + 1);
    from = p + sub.size();
  }
  return 0;
}

String UnwritableAttributeReason(const String& Value) {
  for (std::size_t i = 0; i < Value.size(); ++i) {
    const char16_t c = Value[i];
    if (c == u'"') return u"a double quote";
    if (c == u'\n' || c == u'\r') return u"a line break";
    if (c < 32 && c != u'\t') return u"the control character U+" + Hex(int32_t{c}, 4);
    // A high surrogate followed by a low one is a valid pair, and the low one is skipped. A lone
    // low surrogate, or a high one at the end or before another character, is reported.
    if (c >= 0xD800 && c <= 0xDFFF) {
      const bool pairs =
          c <= 0xDBFF && i + 1 < Value.size() && Value[i + 1] >= 0xDC00 && Value[i + 1] <= 0xDFFF;
      if (!pairs) return u"an unpaired surrogate";
      ++i;
    }
  }
  return String();
}

String TrimBlanks(const String& Text) {
  const std::size_t first = Text.find_first_not_of(u' ');
  // A text made only of blanks gives an empty string.
  if (first == String::npos) return String();
  const std::size_t last = Text.find_last_not_of(u' ');
  return Text.substr(first, last - first + 1);
}

String ReadStreamLine(TStream* Stream, bool& AtEnd, int32_t LineEnd) {
  AtEnd = false;
  std::string bytes;
  if (Stream == nullptr) {
    AtEnd = true;
    return String();
  }
  unsigned char prev = 0;
  for (;;) {
    unsigned char b = 0;
    // A failed read ends the line with AtEnd set, so a last line without a terminator is still
    // returned.
    if (Stream->Read(&b, 1) != 1) {
      AtEnd = true;
      break;
    }
    bool ends = false;
    switch (LineEnd) {
      case 1:
        ends = b == 13;
        break;
      case 2:
        ends = b == 10 || b == 13;
        break;
      case 3:
        // prev holds the previous raw byte even when that byte was dropped. The LF in mode 3 and
        // the CR in mode 4 are control bytes, so they never reach the kept text. In mode 0 the CR
        // of a CRLF pair is dropped the same way.
        ends = b == 13 && prev == 10;
        break;
      case 4:
        ends = b == 10 && prev == 13;
        break;
      default:
        ends = b == 10;
        break;
    }
    if (ends) break;
    if (b >= 32 || b == 9) bytes.push_back(static_cast<char>(b));
    prev = b;
  }
  return Utf8ToString(bytes);
}

int32_t NextXMLAttribute(const String& Text, int32_t& Pos, String& Name, String& Value) {
  Name.clear();
  Value.clear();
  const int64_t len = static_cast<int64_t>(Text.size());
  if (Pos < 1) Pos = 1;
  if (Pos > len) return 4;
  // kName collects characters up to '='; kAfterEquals skips blanks and chooses a quoted or plain
  // value; kQuoted runs to the closing quote; kPlain runs to a blank or a quote. Reaching the end
  // of the text in any state still gives status 0, so a trailing "a=" yields Name "a" with an
  // empty Value.
  enum { kName, kAfterEquals, kQuoted, kPlain } state = kName;
  int32_t status = 0;
  bool done = false;
  while (!done && Pos <= len) {
    const char16_t c = Text[static_cast<std::size_t>(Pos - 1)];
    ++Pos;
    switch (state) {
      case kName:
        if (c == u'"') {
          status = 1;
          done = true;
        } else if (c == u'=') {
          state = kAfterEquals;
        } else {
          // Blanks are collected as well and only trimmed at the end, so "a b=1" gives the name "a
          // b", and leading blanks between pairs vanish.
          Name.push_back(c);
        }
        break;
      case kAfterEquals:
        if (c == u' ') break;
        if (c == u'"') {
          state = kQuoted;
        } else if (c == u'=') {
          status = 2;
          done = true;
        } else {
          state = kPlain;
          Value.push_back(c);
        }
        break;
      case kQuoted:
        if (c == u'"') {
          done = true;
        } else {
          Value.push_back(c);
        }
        break;
      case kPlain:
        if (c == u' ' || c == u'"') {
          done = true;
        } else if (c == u'=') {
          status = 3;
          done = true;
        } else {
          Value.push_back(c);
        }
        break;
    }
  }
  Name = TrimBlanks(Name);
  return status;
}

String XMLAttributeValue(const String& Text, const String& Name) {
  const String wanted = LowerAscii(TrimBlanks(Name));
  int32_t pos = 1;
  String name;
  String value;
  // Stops at the first nonzero status, so a malformed pair hides every attribute after it. An
  // absent attribute and an empty value both give an empty string.
  while (NextXMLAttribute(Text, pos, name, value) == 0) {
    if (LowerAscii(name) == wanted) return value;
  }
  return String();
}

int32_t ParseIntAt(const String& Text, int32_t& Pos) {
  const int64_t len = static_cast<int64_t>(Text.size());
  if (len == 0) return 0;
  if (Pos < 1) Pos = 1;
  if (Pos > len) return 0;
  while (Pos < len && Text[static_cast<std::size_t>(Pos - 1)] == u' ') ++Pos;
  bool negative = false;
  const char16_t sign = Text[static_cast<std::size_t>(Pos - 1)];
  if (sign == u'-' || sign == u'+') {
    negative = sign == u'-';
    ++Pos;
  }
  // Saturate rather than wrap: the magnitude is kept just beyond the 32-bit range.
  constexpr int64_t kLimit = int64_t{1} << 32;
  int64_t value = 0;
  while (Pos <= len && IsDigit(Text[static_cast<std::size_t>(Pos - 1)])) {
    // Capping at each step keeps value * 10 + 9 far inside int64_t, however many digits follow.
    value = std::min(value * 10 + (Text[static_cast<std::size_t>(Pos - 1)] - u'0'), kLimit);
    ++Pos;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

namespace {

// Value of a scanned number text ("-12.5E3", sign and point included, no
// blanks), saturated: from_chars reports overflow and underflow alike, so
// the decimal magnitude tells them apart.
double NumberTextValue(const std::string& Number) {
  std::size_t start = 0;
  bool negative = false;
  if (!Number.empty() && (Number[0] == '-' || Number[0] == '+')) {
    negative = Number[0] == '-';
    start = 1;
  }
  const char* first = Number.data() + start;
  const char* last = Number.data() + Number.size();
  double value = 0;
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  // The sign of the decimal magnitude tells overflow from underflow. It is the number of integer
  // digits, or minus the zeros that lead the fraction, plus the exponent. "12E400" gives 2 + 400 >
  // 0, so the largest double. "0.0001E-400" gives -3 - 400, so 0.
  if (r.ec == std::errc::result_out_of_range) {
    int64_t intDigits = 0;      // integer digits after leading zeros
    int64_t leadFracZeros = 0;  // zeros after the point before the first non-zero digit
    bool seenNonZero = false;
    bool inFraction = false;
    std::size_t i = start;
    for (; i < Number.size() && Number[i] != 'E' && Number[i] != 'e'; ++i) {
      const char c = Number[i];
      if (c == '.') {
        inFraction = true;
      } else if (!inFraction) {
        if (c != '0' || seenNonZero) {
          seenNonZero = true;
          ++intDigits;
        }
      } else if (!seenNonZero) {
        if (c == '0') {
          ++leadFracZeros;
        } else {
          seenNonZero = true;
        }
      }
    }
    int64_t exponent = 0;
    bool expNegative = false;
    if (i < Number.size()) {
      ++i;
      if (i < Number.size() && (Number[i] == '-' || Number[i] == '+'))
        expNegative = Number[i++] == '-';
      for (; i < Number.size() && std::isdigit(static_cast<unsigned char>(Number[i])); ++i) {
        // Capped so that a long exponent cannot overflow; a million is far beyond either limit of
        // a double.
        exponent = std::min<int64_t>(exponent * 10 + (Number[i] - '0'), 1000000);
      }
    }
    if (expNegative) exponent = -exponent;
    const int64_t magnitude = (intDigits > 0 ? intDigits : -leadFracZeros) + exponent;
    value = magnitude > 0 ? uc_MaxDouble : 0.0;
  } else if (r.ec != std::errc()) {
    value = 0;
  }
  if (std::isinf(value)) value = uc_MaxDouble;
  return negative ? -value : value;
}

}  // namespace

double ParseFloatAt(const String& Text, bool AllowExponent, int32_t Separators, int32_t& Pos) {
  const int64_t len = static_cast<int64_t>(Text.size());
  if (Pos < 1) Pos = 1;
  std::string number;  // the scanned text, blanks left out, comma as point
  int32_t exponent = 0;
  // States: 1 start (blanks, sign), 2 after a sign, 3 integer digits, 4 just after the separator,
  // 5 fraction digits, 6 after E, 7 after the exponent sign, 8 exponent digits. A next state of 0
  // ends a valid number and -1 marks an error.
  int state = 1;
  bool ok = false;
  for (;;) {
    const char16_t c =
        Pos <= len ? AsciiUpper(Text[static_cast<std::size_t>(Pos - 1)]) : char16_t{u'Z'};
    // Text beyond a 32-bit position cannot be addressed; stop there.
    if (Pos < std::numeric_limits<int32_t>::max()) ++Pos;
    const bool sep = (Separators == 1 && c == u'.') || (Separators == 2 && c == u',') ||
                     (Separators == 3 && (c == u'.' || c == u','));
    const bool blank = c == u' ';
    const bool sign = c == u'+' || c == u'-';
    const bool digit = IsDigit(c);
    const bool e = c == u'E';
    const int eOrEnd = AllowExponent ? 6 : 0;  // 0 is END, -1 ERROR
    int next = -1;
    switch (state) {
      case 1:
        next = sep ? 4 : blank ? 1 : sign ? 2 : digit ? 3 : -1;
        break;
      case 2:
        next = sep ? 4 : digit ? 3 : -1;
        break;
      case 3:
        next = sep ? 4 : digit ? 3 : e ? eOrEnd : 0;
        break;
      case 4:
        next = sep ? -1 : digit ? 5 : e ? eOrEnd : 0;
        break;
      case 5:
        next = sep ? -1 : digit ? 5 : e ? eOrEnd : 0;
        break;
      case 6:
        next = (sep || blank || e) ? -1 : sign ? 7 : digit ? 8 : 0;
        break;
      case 7:
        next = (sep || blank || sign || e) ? -1 : digit ? 8 : 0;
        break;
      default:
        next = digit ? 8 : 0;
        break;
    }
    if (next <= 0) {
      ok = next == 0;
      // Pos was advanced past the character that ended the scan; stepping back leaves it on that
      // character, or one behind the end of the text.
      --Pos;
      break;
    }
    if (state == 8 || next == 8) {
      // Exponent digits: enough to saturate any double, never a runaway text.
      if (exponent <= 4200) {
        number.push_back(static_cast<char>(c));
        exponent = exponent * 10 + (c - u'0');
      }
    } else if (!blank) {
      // A comma separator is stored as '.', so from_chars sees one notation; leading blanks are
      // left out.
      number.push_back(sep ? '.' : static_cast<char>(c));
    }
    state = next;
  }
  if (!ok) return 0;
  // "5." becomes "5.0", so the text always ends in a digit.
  if (!number.empty() && number.back() == '.') number.push_back('0');
  return std::clamp(NumberTextValue(number), -uc_MaxDouble, uc_MaxDouble);
}

}  // namespace zyl
