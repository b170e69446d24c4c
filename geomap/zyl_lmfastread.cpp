// The byte scanner for landmark files; see zyl_lmfastread_detail.h.
//
// Its results must equal the general reader's for every input it accepts,
// so it accepts only what it converts exactly as the general routines do and
// declines the rest. That the bytes can be scanned without decoding rests on
// the decoder: a multi-byte UTF-8 sequence holds no ASCII byte, and a byte
// that is not UTF-8 decodes alone to a character above U+007F, so every
// ASCII byte is the character it stands for.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "geomap/zyl_lmfastread_detail.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "support/zyl_math1.h"
#include "support/zyl_streams.h"

namespace zyl::lmfast_detail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from I on; the number of them.
std::size_t SkipDigits(std::string_view S, std::size_t& I) {
  const std::size_t first = I;
  while (I < S.size() && IsDigit(S[I])) ++I;
  return I - first;
}

// ParseFloatAt(Text, true, 3, 1) for "-d[.d][e[+-]d]" with at most four
// exponent digits (the general scanner keeps those all); false for any other
// text and for values it would saturate.
bool ScanFloat(std::string_view S, double& Value) {
  if (S.empty()) {
    Value = 0;
    return true;
  }
  std::size_t i = S[0] == '-' ? 1 : 0;
  const std::size_t unsignedStart = i;
  if (SkipDigits(S, i) == 0) return false;
  if (i < S.size() && S[i] == '.') {
    ++i;
    if (SkipDigits(S, i) == 0) return false;
  }
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
    const std::size_t digits = SkipDigits(S, i);
    if (digits == 0 || digits > 4) return false;
  }
  if (i != S.size()) return false;
  // Unsigned, then negated, as the general scanner converts.
  double v = 0;
  const auto r =
      std::from_chars(S.data() + unsignedStart, S.data() + S.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != S.data() + S.size() || !std::isfinite(v)) return false;
  Value = unsignedStart == 1 ? -v : v;
  return true;
}

// ParseIntAt(Text, 1) for an optional sign and 1 to 10 digits, empty text 0.
bool ScanInt(std::string_view S, int32_t& Value) {
  Value = 0;
  if (S.empty()) return true;
  std::size_t i = (S[0] == '-' || S[0] == '+') ? 1 : 0;
  const std::size_t digits = SkipDigits(S, i);
  if (digits == 0 || digits > 10 || i != S.size()) return false;
  int64_t v = 0;
  for (std::size_t k = i - digits; k < i; ++k) v = v * 10 + (S[k] - '0');
  if (S[0] == '-') v = -v;
  Value = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ScanHex for 1 to 8 hexadecimal digits, empty text 0.
bool ScanHexDigits(std::string_view S, uint32_t& Value) {
  Value = 0;
  if (S.size() > 8) return false;
  for (const char c : S) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    Value = Value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// ScanDateTime(Text, "yyyymmddHHMMSS") for 14 digits or empty text: 0 for a
// date or time out of range.
bool ScanDate(std::string_view S, TDateTime& Value) {
  Value = 0;
  if (S.empty()) return true;
  if (S.size() != 14) return false;
  int32_t field[6] = {};
  constexpr int kWidth[6] = {4, 2, 2, 2, 2, 2};
  std::size_t i = 0;
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < kWidth[f]; ++k, ++i) {
      if (!IsDigit(S[i])) return false;
      field[f] = field[f] * 10 + (S[i] - '0');
    }
  }
  TDateTimeParts p;
  p.Year = field[0];
  p.Month = field[1];
  p.Day = field[2];
  p.Hour = field[3];
  p.Minute = field[4];
  p.Second = field[5];
  if (p.Year < 1 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > DaysInMonth(p.Year, p.Month) || p.Hour > 23 || p.Minute > 59 || p.Second > 59) {
    return true;
  }
  TDateTime encoded = 0;
  if (TryEncodeDateTime(p, encoded)) Value = encoded;
  return true;
}

// The values of one tag as byte ranges; a conversion the scanner cannot do
// exactly marks the tag as declined.
struct TByteValues {
  std::string_view Value[laCount];
  bool Declined = false;

  double Float(TLmAttribute a) {
    double v = 0;
    Declined |= !ScanFloat(Value[a], v);
    return v;
  }
  int32_t Int(TLmAttribute a) {
    int32_t v = 0;
    Declined |= !ScanInt(Value[a], v);
    return v;
  }
  uint32_t Hex(TLmAttribute a) {
    uint32_t v = 0;
    Declined |= !ScanHexDigits(Value[a], v);
    return v;
  }
  TDateTime Date(TLmAttribute a) {
    TDateTime v = 0;
    Declined |= !ScanDate(Value[a], v);
    return v;
  }
  String Text(TLmAttribute a) const { return Utf8ToString(Value[a]); }
  bool Bool(TLmAttribute a) const { return lmxml_detail::IsTrueWord(Text(a)); }
  TLandMarkElement Kind(TLmAttribute a) const { return lmxml_detail::KindFromName(Text(a)); }
  TFontStyles Styles(TLmAttribute a) const { return StylesFromText(Text(a)); }
};

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-' ||
         c == ':' || c == '.';
}

bool SameName(std::string_view Bytes, std::string_view LowerName) {
  if (Bytes.size() != LowerName.size()) return false;
  for (std::size_t i = 0; i < Bytes.size(); ++i) {
    const char c = Bytes[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != LowerName[i]) return false;
  }
  return true;
}

// Index of the attribute Name (ASCII name bytes), laCount for another name.
int FindAttribute(std::string_view Name) {
  for (int a = 0; a < laCount; ++a) {
    if (SameName(Name, kLmAttributeNames[a])) return a;
  }
  return laCount;
}

bool StartsWith(std::string_view S, std::size_t At, std::string_view Prefix) {
  return S.size() - At >= Prefix.size() && S.compare(At, Prefix.size(), Prefix) == 0;
}

// Position of the first byte at or after At that the tag reader does not
// keep as it is inside a tag: a line break or tab (made a blank) or a '<'
// (breaking the tag off); the end of S when there is none.
std::size_t TagLimit(std::string_view S, std::size_t At) {
  std::size_t limit = S.size();
  for (const char c : {'\n', '<', '\r', '\t'}) {
    const void* p = std::memchr(S.data() + At, c, limit - At);
    if (p != nullptr) limit = static_cast<std::size_t>(static_cast<const char*>(p) - S.data());
  }
  return limit;
}

enum class TTagScan { Landmark, Declined };

// Scans a landmark tag from At (behind "<landmark") to its '>', which must
// come before Limit (see TagLimit), and leaves At behind it.
TTagScan ScanLandmarkTag(std::string_view S, std::size_t Limit, std::size_t& At,
                         TByteValues& Values) {
  if (Limit - At >= static_cast<std::size_t>(MaxTagTextLength)) {
    return TTagScan::Declined;  // the tag reader would cut the attribute text
  }
  S = S.substr(0, Limit);
  uint32_t seen = 0;
  int expected = 0;
  std::size_t i = At;
  for (;;) {
    while (i < S.size() && S[i] == ' ') ++i;
    if (i >= S.size()) return TTagScan::Declined;
    if (S[i] == '/' || S[i] == '>') {
      if (S[i] == '/') {
        ++i;
        while (i < S.size() && S[i] == ' ') ++i;
        if (i >= S.size() || S[i] != '>') return TTagScan::Declined;
      }
      At = i + 1;
      return TTagScan::Landmark;
    }
    // The writer's order first, then any name.
    int a = laCount;
    std::size_t nameEnd = i;
    if (expected < laCount && StartsWith(S, i, kLmAttributeNames[expected])) {
      nameEnd = i + kLmAttributeNames[expected].size();
      a = expected;
    }
    if (a == laCount || nameEnd >= S.size() || S[nameEnd] != '=') {
      nameEnd = i;
      while (nameEnd < S.size() && IsNameByte(S[nameEnd])) ++nameEnd;
      a = FindAttribute(S.substr(i, nameEnd - i));
    }
    if (nameEnd == i || nameEnd + 1 >= S.size() || S[nameEnd] != '=' || S[nameEnd + 1] != '"') {
      return TTagScan::Declined;
    }
    const std::size_t valueStart = nameEnd + 2;
    const std::size_t close = S.find('"', valueStart);
    if (close == std::string_view::npos) return TTagScan::Declined;
    i = close + 1;
    if (i < S.size() && S[i] != ' ' && S[i] != '/' && S[i] != '>') return TTagScan::Declined;
    if (a < laCount) {
      if ((seen & (1u << a)) != 0) return TTagScan::Declined;  // a repeated name
      seen |= 1u << a;
      Values.Value[a] = S.substr(valueStart, close - valueStart);
      expected = a + 1;
    }
  }
}

// The unread bytes of a stream, read in chunks into one buffer that is
// reused: a whole file in fresh memory would cost more than the scan.
class TByteWindow {
 public:
  TByteWindow(TStream& Stream, std::size_t Chunk)
      : FStream(Stream), FChunk(std::max<std::size_t>(Chunk, 1)), FBuf(FChunk) {}

  std::string_view View() const { return {FBuf.data() + FPos, FLen - FPos}; }
  void Consume(std::size_t Count) { FPos += Count; }
  /// True after a read error: what was read cannot be trusted to be all.
  bool Failed() const { return FFailed; }

  /// Adds a chunk behind the unread bytes (the buffer grows only for a line
  /// longer than a chunk); false at the end of the stream or on an error.
  bool More() {
    if (FAtEnd) return false;
    if (FPos > 0) {  // while a long line grows, nothing is moved
      std::memmove(FBuf.data(), FBuf.data() + FPos, FLen - FPos);
      FLen -= FPos;
      FPos = 0;
    }
    if (FBuf.size() - FLen < FChunk) FBuf.resize(FLen + FChunk);
    int64_t n = 0;
    try {
      n = FStream.Read(FBuf.data() + FLen, static_cast<int64_t>(FChunk));
    } catch (const EInOutError&) {
      FFailed = true;
    } catch (const EStreamError&) {
      FFailed = true;
    }
    if (n <= 0) {
      FAtEnd = true;
      return false;
    }
    FLen += static_cast<std::size_t>(n);
    return true;
  }

  /// Position in View() of the first byte of Bytes at or after From, reading
  /// on as needed but not beyond Limit bytes in View(); View().size() when
  /// the stream or the limit comes first.
  std::size_t Find(std::string_view Bytes, std::size_t From, std::size_t Limit = SIZE_MAX) {
    for (;;) {
      // One byte is found with memchr; find_first_of tests byte by byte.
      const std::size_t at =
          Bytes.size() == 1 ? View().find(Bytes[0], From) : View().find_first_of(Bytes, From);
      if (at != std::string_view::npos) return at;
      From = View().size();
      if (From > Limit || !More()) return View().size();
    }
  }

  /// Skips to the next byte C; false when the stream ends first.
  bool SkipTo(char C) {
    for (;;) {
      const std::size_t at = View().find(C);
      if (at != std::string_view::npos) {
        Consume(at);
        return true;
      }
      Consume(View().size());
      if (!More()) return false;
    }
  }

 private:
  TStream& FStream;
  std::size_t FChunk;
  std::vector<char> FBuf;
  std::size_t FPos = 0;  // first unread byte
  std::size_t FLen = 0;  // bytes in the buffer
  bool FAtEnd = false;
  bool FFailed = false;
};

// Lines of a byte window split and decoded exactly as TTextFile::ReadLn
// reads the same bytes ("\n", "\r\n" or a lone "\r" end a line), for the
// header-line search. It gives no tags: the scanner reads those itself.
class TWindowLines final : public calib_detail::TXMLSource {
 public:
  explicit TWindowLines(TByteWindow& Window) : FWindow(Window) {}

  bool ReadLine(String& Line) override {
    const std::size_t end = FWindow.Find("\n\r", 0);
    const std::string_view v = FWindow.View();
    if (v.empty()) return false;
    Line = Utf8ToString(v.substr(0, end));
    if (end == v.size()) {
      FWindow.Consume(end);
      return true;
    }
    const bool cr = v[end] == '\r';
    FWindow.Consume(end + 1);
    if (cr && (!FWindow.View().empty() || FWindow.More()) && FWindow.View()[0] == '\n') {
      FWindow.Consume(1);
    }
    return true;
  }
  int32_t NextTag(String& Attributes, String& Content) override {
    Attributes.clear();
    Content.clear();
    return XMLTagHighestIndex;
  }

 private:
  TByteWindow& FWindow;
};

}  // namespace

TFastRead FastReadLandmarks(TStream& Stream, const String& DataID,
                            const std::function<void()>& Clear,
                            const std::function<void(const TLandMark&)>& Add,
                            std::size_t ChunkSize) {
  TByteWindow window(Stream, ChunkSize);
  TWindowLines lines(window);
  calib_detail::THeaderLine header;
  if (!calib_detail::FindHeaderLine(lines, u"gmlandmarks", DataID, header)) {
    return window.Failed() ? TFastRead::Declined : TFastRead::NotFound;
  }
  Clear();
  // A tag of the scanner lies within one line (TagLimit), so the window
  // always holds the whole line of the tag at hand.
  constexpr std::size_t kLongestLine = static_cast<std::size_t>(MaxTagTextLength);
  for (;;) {
    if (!window.SkipTo('<')) {
      return window.Failed() ? TFastRead::Declined : TFastRead::Read;  // ends with the bytes
    }
    const std::size_t lineEnd = window.Find("\n", 1, kLongestLine);
    if (lineEnd > kLongestLine) return TFastRead::Declined;
    const std::string_view line = window.View().substr(0, lineEnd);
    if (StartsWith(line, 1, "/gmlandmarks>")) {
      return window.Failed() ? TFastRead::Declined : TFastRead::Read;
    }
    if (!StartsWith(line, 1, "landmark")) return TFastRead::Declined;
    std::size_t at = 9;
    if (at >= line.size() || (line[at] != ' ' && line[at] != '/' && line[at] != '>')) {
      return TFastRead::Declined;
    }
    TByteValues values;
    if (ScanLandmarkTag(line, TagLimit(line, at), at, values) != TTagScan::Landmark) {
      return TFastRead::Declined;
    }
    const TLandMark landmark = BuildLandmark(values);
    if (values.Declined) return TFastRead::Declined;
    Add(landmark);
    window.Consume(at);
  }
}

}  // namespace zyl::lmfast_detail
