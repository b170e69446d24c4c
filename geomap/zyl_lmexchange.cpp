// The parts GPX and GeoJSON share: format by extension, messages and file
// access, adding parsed landmarks, ISO 8601 times, numbers and the table of
// this library's own fields.
#include "geomap/zyl_lmexchange.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "geomap/zyl_lmexchange_detail.h"
#include "geomap/zyl_lmxml_detail.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_stream.h"

namespace zyl {

// Only the text after the last dot decides, compared after ASCII lower-casing, so "Map.GPX" gives
// lffGPX and "x.JSON" gives lffGeoJSON; a name without one of these extensions gives lffUnknown.
TLandMarkFileFormat LandMarkFileFormat(const String& FileName) {
  const String ext = LowerAscii(ExtractFileExt(FileName));
  if (ext == u".xml") return lffLandMarkXML;
  if (ext == u".gpx") return lffGPX;
  if (ext == u".geojson" || ext == u".json") return lffGeoJSON;
  return lffUnknown;
}

namespace lmexchange_detail {

// Builds the source part of error messages: Format "GPX" with no file name gives "GPX text", and
// with a file name gives GPX file "name" in quotes.
String SourceName(std::u16string_view Format, const String* FileName) {
  String name(Format);
  if (FileName == nullptr) return name + u" text";
  return name + u" file \"" + *FileName + u"\"";
}

// Always throws, so callers may end a branch with it and need no return afterwards; the message is
// the list's component prefix, then Source, then What.
void RaiseError(const TLandMarkList& List, const String& Source, const String& What) {
  throw EZYLGeoMapError(ComponentPrefix(List.Name()) + Source + u": " + What);
}

std::string ReadFileBytes(const TLandMarkList& List, const String& FileName, const String& Source) {
  try {
    TFileStream file(FileName, fmOpenRead);
    // The buffer is sized from the stream's size and filled in one read, so the whole file is held
    // in memory as raw bytes with no decoding.
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
  } catch (const Exception& e) {
    // Any library Exception from opening or reading becomes an EZYLGeoMapError carrying the system
    // text.
    RaiseError(List, Source, u"cannot be read: " + e.Message());
  }
}

void WriteFileBytes(const TLandMarkList& List, const String& FileName, const String& Source,
                    const std::string& Bytes) {
  try {
    // fmCreate creates the file or truncates an existing one, so it is opened only once the bytes
    // are ready.
    TFileStream file(FileName, fmCreate);
    file.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  } catch (const Exception& e) {
    RaiseError(List, Source, u"cannot be written: " + e.Message());
  }
}

// Consumes Parsed: the skipped lines are moved into the result, and each landmark is offered to
// the list in file order.
TLandMarkImportResult AddParsed(TLandMarkList& List, TParsedLandMarks&& Parsed) {
  TLandMarkImportResult result;
  result.Skipped = std::move(Parsed.Skipped);
  for (const TLandMark& L : Parsed.LandMarks) {
    // A refusal is seen only as an unchanged count: if the count rises, the landmark is counted in
    // Added, otherwise in Refused.
    const int32_t before = List.NumLandMarks();
    List.AddLandMark(L);
    // A veto leaves the count as it was.
    if (List.NumLandMarks() > before) {
      ++result.Added;
    } else {
      ++result.Refused;
    }
  }
  return result;
}

namespace {

// Parts of Time to the millisecond; false outside the years 1 to 9999 and
// for values that are not finite.
bool TimeParts(TDateTime Time, TDateTimeParts& Parts) {
  // Infinities and NaN are rejected before decoding, so DecodeDateTime only ever sees finite
  // values.
  if (!std::isfinite(Time)) return false;
  Parts = DecodeDateTime(Time);
  // Re-encodes the decoded parts and requires the result within one day of Time. An out-of-range
  // value decodes to 1899-12-30, which re-encodes near 0 and far from Time, so it fails. The
  // one-day tolerance absorbs rounding to the millisecond.
  TDateTime check = 0;
  // The decoder gives 1899-12-30 for values beyond its range.
  return TryEncodeDateTime(Parts, check) && std::fabs(check - Time) <= 1;
}

// Why Text cannot be an XML 1.0 text or attribute value, or empty.
String XmlTextReason(const String& Text) {
  // Walks UTF-16 code units and returns the first problem found; an empty result means the text
  // can be carried.
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    // Tab, line feed and carriage return are the only code units below 0x20 that are allowed.
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return u"a control character";
    if (c == 0xFFFE || c == 0xFFFF) return u"a non-character";
  }
  return String();
}

bool HasUnpairedSurrogate(const String& Text) {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    // A high surrogate directly followed by a low one is a valid pair and both are skipped; any
    // other surrogate, such as a lone low one or a high one at the end, counts as unpaired.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

String Decimal(int64_t Value) { return lmxml_detail::DecimalText(Value); }

}  // namespace

// Returns an empty string when L can be exported, or else the first reason as a phrase starting
// with "the". The numbers are checked first, then the time and font name, and the XML text checks
// only when XmlText is set.
String UnexportableReason(const TLandMark& L, bool XmlText) {
  const std::pair<const char16_t*, double> numbers[] = {
      {u"latitude", L.Latitude}, {u"longitude", L.Longitude}, {u"altitude", L.Altitude}};
  for (const auto& [what, value] : numbers) {
    if (!std::isfinite(value)) return String(u"the ") + what + u" is not a finite number";
  }
  TDateTimeParts parts;
  // Checked on its own because a time of 0 means no time and is exempt from the year range on the
  // next line, but a non-finite time never is.
  if (!std::isfinite(L.Time)) return u"the time is not a finite number";
  if (L.Time != 0 && !TimeParts(L.Time, parts)) return u"the time lies outside the years 1 to 9999";
  // The font name is checked for unpaired surrogates in both formats, not only when XmlText is
  // set.
  if (HasUnpairedSurrogate(L.Caption.FontName)) {
    return u"the caption font name holds an unpaired surrogate";
  }
  if (!XmlText) return String();
  const std::pair<const char16_t*, String> texts[] = {{u"identifier", L.Identifier.ToString()},
                                                      {u"caption", L.Caption.Text.ToString()},
                                                      {u"caption font name", L.Caption.FontName}};
  for (const auto& [what, text] : texts) {
    const String reason = XmlTextReason(text);
    if (!reason.empty()) return String(u"the ") + what + u" holds " + reason;
  }
  return String();
}

// Landmarks are numbered from 1 as the list indexes them. The first one that gives a reason
// throws, so at most one landmark is named, e.g. "cannot write GPX: landmark 3: the altitude is
// not a finite number".
void CheckExportable(const TLandMarkList& List, std::u16string_view Format, bool XmlText) {
  for (int32_t i = 1; i <= List.NumLandMarks(); ++i) {
    const String why = UnexportableReason(List.LandMark(i), XmlText);
    if (!why.empty()) {
      throw EZYLGeoMapError(ComponentPrefix(List.Name()) + u"cannot write " + String(Format) +
                            u": landmark " + Decimal(i) + u": " + why);
    }
  }
}

// ---- times -------------------------------------------------------------------

std::string IsoTimeText(TDateTime Time) {
  TDateTimeParts p;
  TimeParts(Time, p);
  char buf[40];
  // Produces a fixed 24-character UTC form with milliseconds always present, even when they are
  // zero.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(p.Year),
                static_cast<int>(p.Month), static_cast<int>(p.Day), static_cast<int>(p.Hour),
                static_cast<int>(p.Minute), static_cast<int>(p.Second),
                static_cast<int>(p.MilliSecond));
  return buf;
}

namespace {

// Reads exactly Count digits at Pos.
bool Digits(std::string_view Text, std::size_t& Pos, int Count, int64_t& Value) {
  // Pos is advanced past each digit read, even when a later one fails; callers then return false
  // and ignore Pos.
  Value = 0;
  for (int i = 0; i < Count; ++i, ++Pos) {
    if (Pos >= Text.size() || Text[Pos] < '0' || Text[Pos] > '9') return false;
    Value = Value * 10 + (Text[Pos] - '0');
  }
  return true;
}

// Pos moves only on a match, so a failed Expect leaves the position unchanged.
bool Expect(std::string_view Text, std::size_t& Pos, char C) {
  if (Pos >= Text.size() || Text[Pos] != C) return false;
  ++Pos;
  return true;
}

std::string_view Trimmed(std::string_view Text) {
  // Only ASCII space, tab, line feed and carriage return count as blanks; other Unicode spaces are
  // kept.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!Text.empty() && blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

}  // namespace

// On success Time holds the instant in UTC. On failure Time is left unchanged, because it is
// written only by the final TryEncodeDateTime. A bare date gives midnight UTC, and a time without
// a zone is taken as UTC.
bool ParseIsoTime(std::string_view Text, TDateTime& Time) {
  Text = Trimmed(Text);
  std::size_t pos = 0;
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0, offset = 0;
  if (!Digits(Text, pos, 4, year) || !Expect(Text, pos, '-') || !Digits(Text, pos, 2, month) ||
      !Expect(Text, pos, '-') || !Digits(Text, pos, 2, day)) {
    return false;
  }
  // Year 0 is checked against year 1's month lengths so that DaysInMonth gets a valid year;
  // whether the year is in range is decided only after the offset is applied.
  if (month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(static_cast<int32_t>(std::max<int64_t>(year, 1)),
                        static_cast<int32_t>(month))) {
    return false;
  }
  // Anything after the date must start with 'T', 't' or a space followed by hh:mm; seconds and a
  // fraction are optional.
  if (pos < Text.size()) {
    if (Text[pos] != 'T' && Text[pos] != 't' && Text[pos] != ' ') return false;
    ++pos;
    if (!Digits(Text, pos, 2, hour) || !Expect(Text, pos, ':') || !Digits(Text, pos, 2, minute)) {
      return false;
    }
    if (pos < Text.size() && Text[pos] == ':') {
      ++pos;
      if (!Digits(Text, pos, 2, second)) return false;
      if (pos < Text.size() && (Text[pos] == '.' || Text[pos] == ',')) {
        ++pos;
        // Nearest millisecond from the first four digits; any number follow.
        int digits = 0;
        // The fraction is kept as tenths of milliseconds from at most four digits and then
        // rounded: ".1235" gives 1235, so (1235+5)/10 = 124 ms; ".5" is padded to 5000, giving 500
        // ms.
        int64_t scaled = 0;
        for (; pos < Text.size() && Text[pos] >= '0' && Text[pos] <= '9'; ++pos, ++digits) {
          if (digits < 4) scaled = scaled * 10 + (Text[pos] - '0');
        }
        // A dot or comma with no digits after it is rejected.
        if (digits == 0) return false;
        for (int i = digits; i < 4; ++i) scaled *= 10;
        // Rounding can give 1000, e.g. ".9996" gives (9996+5)/10 = 1000; the linear millisecond
        // count below carries this into the next second, so 23:59:59.9996 becomes midnight of the
        // next day.
        milli = (scaled + 5) / 10;
      }
    }
    // Leap second 60 is rejected, as are hours above 23 and minutes above 59.
    if (hour > 23 || minute > 59 || second > 59) return false;
    // A 'Z' or an offset must end the text; any other character after the time makes the parse
    // fail.
    if (pos < Text.size()) {
      const char zone = Text[pos++];
      if (zone == 'Z' || zone == 'z') {
        if (pos != Text.size()) return false;
      } else if (zone == '+' || zone == '-') {
        int64_t zh = 0, zm = 0;
        if (!Digits(Text, pos, 2, zh)) return false;
        if (pos < Text.size()) {
          // The result is ignored on purpose: the colon is optional, so both "+hh:mm" and "+hhmm"
          // are accepted, and "+hh" alone is handled by the check above.
          Expect(Text, pos, ':');
          if (!Digits(Text, pos, 2, zm) || pos != Text.size()) return false;
        }
        if (zh > 23 || zm > 59) return false;
        // The offset is subtracted to reach UTC: "+02:00" gives offset 120, so 14:00+02:00 becomes
        // 12:00Z.
        offset = (zone == '+' ? 1 : -1) * (zh * 60 + zm);
      } else {
        return false;
      }
    }
  }
  // The offset may move the time across a day, month or year, on either side
  // of 1899-12-30, where TDateTime is not linear: shifted on a linear count.
  constexpr int64_t kMsPerDay = 86400000;
  // All fields are folded into one signed millisecond count, so an hour offset or a rounded-up
  // fraction carries across days, months and years without special cases.
  const int64_t ms = DaysFromCivil(year, month, day) * kMsPerDay + hour * 3600000 + minute * 60000 +
                     second * 1000 + milli - offset * 60000;
  // Floor division, so negative counts give the earlier day: ms = -1 gives days = -1 and msOfDay =
  // 86399999, which is 23:59:59.999.
  const int64_t days = (ms >= 0 ? ms : ms - (kMsPerDay - 1)) / kMsPerDay;
  int64_t msOfDay = ms - days * kMsPerDay;
  TDateTimeParts p;
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  // Here the year is in final UTC terms: a late time on the last day of 9999 with a negative
  // offset moves into year 10000 and is rejected.
  if (y < 1 || y > 9999) return false;
  p.Year = static_cast<int32_t>(y);
  p.Month = static_cast<int32_t>(m);
  p.Day = static_cast<int32_t>(d);
  p.Hour = static_cast<int32_t>(msOfDay / 3600000);
  msOfDay %= 3600000;
  p.Minute = static_cast<int32_t>(msOfDay / 60000);
  msOfDay %= 60000;
  p.Second = static_cast<int32_t>(msOfDay / 1000);
  p.MilliSecond = static_cast<int32_t>(msOfDay % 1000);
  return TryEncodeDateTime(p, Time);
}

// ---- numbers and texts ---------------------------------------------------------

std::string FloatText(double Value) {
  char buf[32];
  // std::to_chars without a format writes the shortest text that reads back to the same double, so
  // positions survive export and import bit for bit; 32 bytes fit any such text.
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

bool ParseFloat(std::string_view Text, double& Value) {
  Text = Trimmed(Text);
  // from_chars does not accept a leading '+', so one is stripped here.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  // A second '+' left at the front, as in "++1", is rejected rather than passed on.
  if (Text.empty() || Text.front() == '+') return false;
  double v = 0;
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  // The whole trimmed text must be consumed; "inf" and "nan", which from_chars accepts, are
  // rejected by the finiteness test, and Value is not changed on failure.
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool IsBlank(std::string_view Text) { return Trimmed(Text).empty(); }

std::string Utf8(const String& Text) { return StringToUtf8(Text); }
String FromUtf8(std::string_view Text) { return Utf8ToString(Text); }

// ---- extension fields ----------------------------------------------------------

namespace {

bool ParseInt(std::string_view Text, int64_t Low, int64_t High, int64_t& Value) {
  Text = Trimmed(Text);
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  int64_t v = 0;
  // Overflow of int64_t is reported by from_chars as an error, so only values from Low to High
  // inclusive are accepted, and Value is untouched otherwise.
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (Text.empty() || r.ec != std::errc() || r.ptr != Text.data() + Text.size() || v < Low ||
      v > High) {
    return false;
  }
  Value = v;
  return true;
}

// Bounds for fields that accept any int32_t value, so a value that fits int64_t but not the field
// is refused instead of being cut.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// Colour 0x00BBGGRR as "#rrggbb"; a set high byte (system colours) leads.
std::string ColorText(TColor C) {
  char buf[16];
  // Example: C = 0x000080FF gives r = ff, g = 80, b = 00 and the text "#ff8000"; a nonzero high
  // byte hh gives "#hhrrggbb".
  const unsigned r = C & 0xFF, g = (C >> 8) & 0xFF, b = (C >> 16) & 0xFF, high = C >> 24;
  if (high != 0) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", high, r, g, b);
  } else {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
  }
  return buf;
}

bool ParseColor(std::string_view Text, TColor& C) {
  Text = Trimmed(Text);
  if (Text.empty() || Text.front() != '#' || (Text.size() != 7 && Text.size() != 9)) return false;
  uint32_t v = 0;
  // Parses the hex digits after '#'. Only "#" plus 6 or 9-minus-1 = 8 digits pass the length
  // check, so at most 32 bits are read; a '-' or "0x" is not accepted for an unsigned base-16
  // read.
  const auto r = std::from_chars(Text.data() + 1, Text.data() + Text.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size()) return false;
  const uint32_t rgb = v & 0xFFFFFF, high = v >> 24;
  // Reverses ColorText's byte order: "#ff8000" gives v = 0xFF8000 and C = 0x000080FF, and an
  // 8-digit text puts its first byte into the high byte.
  C = (high << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
  return true;
}

bool ParseBool(std::string_view Text, bool& B) {
  Text = Trimmed(Text);
  // Only these four exact spellings are accepted after trimming; "True" or "yes" fail and leave B
  // unchanged.
  if (Text == "true" || Text == "1") {
    B = true;
  } else if (Text == "false" || Text == "0") {
    B = false;
  } else {
    return false;
  }
  return true;
}

// Names of an enumeration's values; an ordinal without a name is written
// and read as its number, so that nothing is lost.
template <typename TEnum, std::size_t N>
std::string EnumText(TEnum Value, const char* const (&Names)[N]) {
  // Example: a horizontal alignment of ordinal 5 has no name in the three-entry table and is
  // written as "5".
  const auto i = static_cast<std::size_t>(Value);
  return i < N ? Names[i] : std::to_string(i);
}

template <typename TEnum, std::size_t N>
bool ParseEnum(std::string_view Text, const char* const (&Names)[N], TEnum& Value) {
  Text = Trimmed(Text);
  for (std::size_t i = 0; i < N; ++i) {
    if (Text == Names[i]) {
      Value = static_cast<TEnum>(i);
      return true;
    }
  }
  int64_t v = 0;
  // A name match is tried first, so "center" reads as its ordinal; otherwise a number from 0 to
  // 255 is accepted, so EnumText's numeric form reads back.
  if (!ParseInt(Text, 0, 255, v)) return false;
  Value = static_cast<TEnum>(v);
  return true;
}

const char* const kHAlignNames[] = {"left", "right", "center"};
const char* const kVAlignNames[] = {"top", "center", "bottom"};
const char* const kStyleNames[] = {"bold", "italic", "underline", "strikeout"};

// Font styles as blank-separated words; bits beyond the four styles are not
// kept (as in the landmark XML file).
std::string StylesText(TFontStyles Styles) {
  std::string text;
  // Bit i maps to kStyleNames[i], so bits 0 and 2 give "bold underline"; an empty set gives an
  // empty string.
  for (std::size_t i = 0; i < 4; ++i) {
    if ((Styles & (1u << i)) == 0) continue;
    if (!text.empty()) text += ' ';
    text += kStyleNames[i];
  }
  return text;
}

bool ParseStyles(std::string_view Text, TFontStyles& Styles) {
  TFontStyles styles = 0;
  while (true) {
    Text = Trimmed(Text);
    if (Text.empty()) break;
    // Words end at a blank or comma; each word must be one of the four style names, or the whole
    // parse fails and Styles is left unchanged. A repeated word sets the same bit again, and an
    // empty text gives no styles.
    const std::size_t end = std::min(Text.find_first_of(" \t\n\r,"), Text.size());
    const std::string_view word = Text.substr(0, end);
    std::size_t i = 0;
    while (i < 4 && word != kStyleNames[i]) ++i;
    if (i == 4) return false;
    styles = static_cast<TFontStyles>(styles | (1u << i));
    // Drops the word and its one separator; any further blanks are removed by Trimmed at the top
    // of the loop.
    Text.remove_prefix(end < Text.size() ? end + 1 : end);
  }
  Styles = styles;
  return true;
}

// The fields of TLandMark outside the standard elements, in table form so
// that both formats write and check them the same way.
#define ZYL_INT_FIELD(group, key, gpx, expr, low, high)            \
  TExtensionField {                                                \
    group, key, gpx, TFieldType::Integer,                          \
        [](const TLandMark& L) { return std::to_string(L.expr); }, \
        [](TLandMark& L, std::string_view T) {                     \
          int64_t v = 0;                                           \
          if (!ParseInt(T, low, high, v)) return false;            \
          L.expr = static_cast<decltype(L.expr)>(v);               \
          return true;                                             \
        }                                                          \
  }
// Booleans are written as "true" or "false" and read by ParseBool, which also accepts "1" and "0".
#define ZYL_BOOL_FIELD(group, key, gpx, expr)                                      \
  TExtensionField {                                                                \
    group, key, gpx, TFieldType::Boolean,                                          \
        [](const TLandMark& L) { return std::string(L.expr ? "true" : "false"); }, \
        [](TLandMark& L, std::string_view T) { return ParseBool(T, L.expr); }      \
  }
#define ZYL_COLOR_FIELD(group, key, gpx, expr)                                               \
  TExtensionField {                                                                          \
    group, key, gpx, TFieldType::Text, [](const TLandMark& L) { return ColorText(L.expr); }, \
        [](TLandMark& L, std::string_view T) { return ParseColor(T, L.expr); }               \
  }

// Each entry holds a group, a key, the GPX attribute name, a type, and a writer and a reader; a
// reader returns false for a value it refuses. The same order is used by both formats.
const TExtensionField kFields[] = {
    ZYL_INT_FIELD("", "class", "class", ClassFlag, 0, 255),
    ZYL_INT_FIELD("", "tag", "tag", Tag, kIntMin, kIntMax),
    TExtensionField{
        "symbol", "kind", "kind", TFieldType::Text,
        [](const TLandMark& L) { return Utf8(lmxml_detail::KindName(L.SymbolProps.Kind)); },
        [](TLandMark& L, std::string_view T) {
          // This reader never fails; how unknown text is mapped is left to KindFromName.
          L.SymbolProps.Kind = lmxml_detail::KindFromName(FromUtf8(Trimmed(T)));
          return true;
        }},
    ZYL_INT_FIELD("symbol", "size", "size", SymbolProps.Size, kIntMin, kIntMax),
    ZYL_COLOR_FIELD("symbol", "fgcolor", "fgcolor", SymbolProps.FGColor),
    ZYL_COLOR_FIELD("symbol", "bgcolor", "bgcolor", SymbolProps.BGColor),
    ZYL_BOOL_FIELD("symbol", "transparent", "transparent", SymbolProps.Transparent),
    ZYL_INT_FIELD("symbol", "direction", "direction", SymbolProps.Direction, kIntMin, kIntMax),
    ZYL_INT_FIELD("symbol", "length", "length", SymbolProps.Length, kIntMin, kIntMax),
    ZYL_INT_FIELD("caption", "size", "capsize", Caption.Size, kIntMin, kIntMax),
    TExtensionField{"caption", "font", "capfont", TFieldType::Text,
                    [](const TLandMark& L) { return Utf8(L.Caption.FontName); },
                    [](TLandMark& L, std::string_view T) {
                      // The font name is taken untrimmed, so blanks survive a round trip byte for
                      // byte.
                      L.Caption.FontName = FromUtf8(T);
                      return true;
                    }},
    TExtensionField{
        "caption", "styles", "capstyles", TFieldType::Text,
        [](const TLandMark& L) { return StylesText(L.Caption.FontStyles); },
        [](TLandMark& L, std::string_view T) { return ParseStyles(T, L.Caption.FontStyles); }},
    ZYL_COLOR_FIELD("caption", "fgcolor", "capfgcolor", Caption.FGColor),
    ZYL_COLOR_FIELD("caption", "bgcolor", "capbgcolor", Caption.BGColor),
    ZYL_BOOL_FIELD("caption", "transparent", "captransparent", Caption.Transparent),
    ZYL_INT_FIELD("caption", "dx", "capdx", Caption.dx, kIntMin, kIntMax),
    ZYL_INT_FIELD("caption", "dy", "capdy", Caption.dy, kIntMin, kIntMax),
    ZYL_INT_FIELD("caption", "direction", "capdirection", Caption.Direction, kIntMin, kIntMax),
    TExtensionField{"caption", "halign", "caphalign", TFieldType::Text,
                    [](const TLandMark& L) { return EnumText(L.Caption.HAlignment, kHAlignNames); },
                    [](TLandMark& L, std::string_view T) {
                      // The enum members are written through their ordinals, so reordering
                      // kHAlignNames or kVAlignNames would change what existing files mean.
                      return ParseEnum(T, kHAlignNames, L.Caption.HAlignment);
                    }},
    TExtensionField{"caption", "valign", "capvalign", TFieldType::Text,
                    [](const TLandMark& L) { return EnumText(L.Caption.VAlignment, kVAlignNames); },
                    [](TLandMark& L, std::string_view T) {
                      return ParseEnum(T, kVAlignNames, L.Caption.VAlignment);
                    }},
};

#undef ZYL_INT_FIELD
#undef ZYL_BOOL_FIELD
#undef ZYL_COLOR_FIELD

}  // namespace

// The span points to the static table, so it remains valid for the whole program and needs no
// copy.
std::span<const TExtensionField> ExtensionFields() { return kFields; }

}  // namespace lmexchange_detail
}  // namespace zyl
