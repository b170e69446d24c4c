// Numeric and text helpers: angle and date text, hexadecimal numbers, random
// draws, swapping, 1-2-5 step values, great-circle distance on a sphere.
#include "support/zyl_math1.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl {

namespace {

constexpr char16_t kDegreeSign = u'\u00B0';
constexpr double kTwo53 = 9007199254740992.0;
constexpr std::array<uint64_t, 10> kPow10 = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};

String Digits(uint64_t Value, int32_t MinWidth) {
  String S = Utf8ToString(std::to_string(Value));
  if (static_cast<int32_t>(S.size()) < MinWidth) S.insert(0, MinWidth - S.size(), u'0');
  return S;
}

}  // namespace

// ---------------------------------------------------------------------------
// DegreeToStr

String DegreeToStr(double Angle, TDegreeFormat Format, int32_t Decimals) {
  if (std::isnan(Angle)) return String(u"nan") + kDegreeSign;
  if (std::isinf(Angle)) return String(Angle < 0 ? u"-inf" : u"inf") + kDegreeSign;
  Decimals = std::clamp(Decimals, 0, 9);
  const int32_t Units = Format == dfDegMinSec ? 2 : Format == dfDegMin ? 1 : 0;

  // Round once, in units of the last field shown, so that carries into
  // minutes and degrees come out of the integer division below.
  constexpr double kUnitsPerDegree[] = {1, 60, 3600};
  const double Scale =
      kUnitsPerDegree[Units] * static_cast<double>(kPow10[static_cast<std::size_t>(Decimals)]);
  const double Scaled = std::nearbyint(std::fabs(Angle) * Scale);
  if (!(Scaled < kTwo53)) {
    // Far outside any geographic range: whole degrees are all that is meaningful.
    char Buf[400];
    std::snprintf(Buf, sizeof Buf, "%.0f", Angle);
    return Utf8ToString(Buf) + kDegreeSign;
  }
  const uint64_t Total = static_cast<uint64_t>(Scaled);
  const uint64_t P10 = kPow10[static_cast<std::size_t>(Decimals)];
  const uint64_t Whole = Total / P10;

  String S;
  if (Angle < 0 && Total != 0) S += u'-';
  switch (Units) {
    case 0:
      S += Digits(Whole, 1);
      break;
    case 1:
      S += Digits(Whole / 60, 1);
      S += kDegreeSign;
      S += Digits(Whole % 60, 2);
      break;
    default:
      S += Digits(Whole / 3600, 1);
      S += kDegreeSign;
      S += Digits(Whole / 60 % 60, 2);
      S += u'\'';
      S += Digits(Whole % 60, 2);
      break;
  }
  if (Decimals > 0) {
    S += u'.';
    S += Digits(Total % P10, Decimals);
  }
  constexpr char16_t kUnitSign[] = {kDegreeSign, u'\'', u'"'};
  S += kUnitSign[Units];
  return S;
}

// ---------------------------------------------------------------------------
// ScanDateTime

namespace {

bool IsBlank(char16_t C) { return C == u' ' || C == u'\t'; }

char16_t FoldCase(char16_t C) {
  if (C >= u'a' && C <= u'z') return static_cast<char16_t>(C - u'a' + u'A');
  if (C == u'\u00E4') return u'\u00C4';  // a umlaut, for the German "Mär"
  return C;
}

// Upper-case three-letter month names; German has two spellings of March.
struct TMonthName {
  const char16_t* Name;
  int32_t Month;
};
constexpr TMonthName kEnglishMonths[] = {{u"JAN", 1}, {u"FEB", 2},  {u"MAR", 3},  {u"APR", 4},
                                         {u"MAY", 5}, {u"JUN", 6},  {u"JUL", 7},  {u"AUG", 8},
                                         {u"SEP", 9}, {u"OCT", 10}, {u"NOV", 11}, {u"DEC", 12}};
constexpr TMonthName kGermanMonths[] = {{u"JAN", 1}, {u"FEB", 2}, {u"M\u00C4R", 3}, {u"MRZ", 3},
                                        {u"APR", 4}, {u"MAI", 5}, {u"JUN", 6},      {u"JUL", 7},
                                        {u"AUG", 8}, {u"SEP", 9}, {u"OKT", 10},     {u"NOV", 11},
                                        {u"DEZ", 12}};

// Walks Text along Format; on a mismatch records the 1-based error position.
class TDateScanner {
 public:
  TDateScanner(const String& Text, TLanguage Language) : FText(Text), FLanguage(Language) {}

  std::size_t Pos() const { return FPos; }
  void SkipBlanks() {
    while (FPos < FText.size() && IsBlank(FText[FPos])) ++FPos;
  }
  bool AtEnd() const { return FPos >= FText.size(); }

  bool Literal(char16_t C) {
    if (FPos < FText.size() && FText[FPos] == C) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool Number(int32_t Count, int32_t& Value) {
    Value = 0;
    for (int32_t k = 0; k < Count; ++k) {
      if (FPos >= FText.size() || FText[FPos] < u'0' || FText[FPos] > u'9') return false;
      Value = Value * 10 + (FText[FPos] - u'0');
      ++FPos;
    }
    return true;
  }

  bool MonthName(int32_t& Month) {
    if (FText.size() - FPos < 3) return false;
    const char16_t Got[3] = {FoldCase(FText[FPos]), FoldCase(FText[FPos + 1]),
                             FoldCase(FText[FPos + 2])};
    auto Match = [&](const auto& Names) {
      for (const TMonthName& M : Names) {
        if (Got[0] == M.Name[0] && Got[1] == M.Name[1] && Got[2] == M.Name[2]) {
          Month = M.Month;
          return true;
        }
      }
      return false;
    };
    if (!(FLanguage == lanGerman ? Match(kGermanMonths) : Match(kEnglishMonths))) return false;
    FPos += 3;
    return true;
  }

 private:
  const String& FText;
  TLanguage FLanguage;
  std::size_t FPos = 0;
};

bool StartsWith(const String& S, std::size_t At, std::u16string_view Prefix) {
  return S.compare(At, Prefix.size(), Prefix) == 0;
}

enum TDateField { fYear, fMonth, fDay, fHour, fMinute, fSecond, fCount };

// Format fields, longer patterns first; Digits 0 is a month name.
struct TFieldPattern {
  const char16_t* Pattern;
  TDateField Field;
  int32_t Digits;
};
constexpr TFieldPattern kFieldPatterns[] = {
    {u"yyyy", fYear, 4}, {u"yy", fYear, 2}, {u"mmm", fMonth, 0}, {u"mm", fMonth, 2},
    {u"dd", fDay, 2},    {u"HH", fHour, 2}, {u"MM", fMinute, 2}, {u"SS", fSecond, 2}};

int32_t ToPos(std::size_t Index) {
  return Index >= static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(Index + 1);
}

}  // namespace

TDateTime ScanDateTime(const String& Text, const String& Format, TLanguage Language,
                       int32_t& ErrorPos) {
  std::array<int32_t, fCount> Value{};
  std::array<std::size_t, fCount> At{};
  std::array<bool, fCount> Seen{};

  TDateScanner Scan(Text, Language);
  auto Fail = [&](std::size_t Index) {
    ErrorPos = ToPos(Index);
    return 0.0;
  };

  Scan.SkipBlanks();
  std::size_t f = 0;
  while (f < Format.size()) {
    const TFieldPattern* Match = nullptr;
    for (const TFieldPattern& Candidate : kFieldPatterns) {
      if (StartsWith(Format, f, Candidate.Pattern)) {
        Match = &Candidate;
        break;
      }
    }
    if (Match == nullptr) {
      if (!Scan.Literal(Format[f])) return Fail(Scan.Pos());
      ++f;
      continue;
    }
    const std::size_t Start = Scan.Pos();
    int32_t V = 0;
    const bool Ok = Match->Digits > 0 ? Scan.Number(Match->Digits, V) : Scan.MonthName(V);
    if (!Ok) return Fail(Scan.Pos());
    if (Match->Field == fYear && Match->Digits == 2) V += V < 50 ? 2000 : 1900;
    Value[Match->Field] = V;
    At[Match->Field] = Start;
    Seen[Match->Field] = true;
    f += std::char_traits<char16_t>::length(Match->Pattern);
  }
  Scan.SkipBlanks();
  if (!Scan.AtEnd()) return Fail(Scan.Pos());

  TDateTimeParts Parts;  // 1899-12-30 00:00:00, the zero date
  if (Seen[fYear] || Seen[fMonth] || Seen[fDay]) {
    Parts.Year = Seen[fYear] ? Value[fYear] : 1899;
    Parts.Month = Seen[fMonth] ? Value[fMonth] : 1;
    Parts.Day = Seen[fDay] ? Value[fDay] : 1;
  }
  if (Seen[fHour]) Parts.Hour = Value[fHour];
  if (Seen[fMinute]) Parts.Minute = Value[fMinute];
  if (Seen[fSecond]) Parts.Second = Value[fSecond];

  // Report the first field out of range; its start is where the text goes wrong.
  if (Parts.Year < 1 || Parts.Year > 9999) return Fail(At[fYear]);
  if (Parts.Month < 1 || Parts.Month > 12) return Fail(At[fMonth]);
  if (Parts.Day < 1 || Parts.Day > DaysInMonth(Parts.Year, Parts.Month)) return Fail(At[fDay]);
  if (Parts.Hour > 23) return Fail(At[fHour]);
  if (Parts.Minute > 59) return Fail(At[fMinute]);
  if (Parts.Second > 59) return Fail(At[fSecond]);

  TDateTime Result = 0;
  if (!TryEncodeDateTime(Parts, Result)) return Fail(0);
  ErrorPos = 0;
  return Result;
}

// ---------------------------------------------------------------------------
// Hexadecimal numbers

namespace detail {

String HexDigits(uint64_t Value, int32_t Digits) {
  Digits = std::clamp(Digits, 1, 64);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  char16_t Buf[64];
  int32_t n = 0;
  do {
    Buf[n++] = kHex[Value & 0xF];
    Value >>= 4;
  } while (Value != 0);
  while (n < Digits) Buf[n++] = u'0';
  std::reverse(Buf, Buf + n);
  return String(Buf, static_cast<std::size_t>(n));
}

}  // namespace detail

namespace {

int HexValue(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

}  // namespace

uint32_t ScanHex(const String& Text, int32_t& Pos) {
  const std::size_t n = Text.size();
  std::size_t i = Pos < 1 ? 0 : static_cast<std::size_t>(Pos) - 1;
  while (i < n && IsBlank(Text[i])) ++i;
  if (i < n && Text[i] == u'$') {
    ++i;
  } else if (i + 2 < n && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X') &&
             HexValue(Text[i + 2]) >= 0) {
    i += 2;
  }
  const std::size_t First = i;
  uint64_t Value = 0;
  for (; i < n; ++i) {
    const int d = HexValue(Text[i]);
    if (d < 0) break;
    // Clamping at each step keeps Value * 16 far from 64-bit overflow.
    Value = std::min<uint64_t>(Value * 16 + static_cast<uint64_t>(d), 0xFFFFFFFFu);
  }
  if (i == First) return 0;
  Pos = ToPos(i);
  return static_cast<uint32_t>(Value);
}

uint32_t ScanHex(const String& Text) {
  int32_t Pos = 1;
  return ScanHex(Text, Pos);
}

// ---------------------------------------------------------------------------
// Random draws

namespace {

uint64_t EntropySeed() {
  try {
    std::random_device Device;
    return (static_cast<uint64_t>(Device()) << 32) ^ Device();
  } catch (...) {
    // No entropy source: the clock still differs between runs.
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

std::mt19937_64& Generator() {
  thread_local std::mt19937_64 Gen(EntropySeed());
  return Gen;
}

}  // namespace

bool BRandom(double p) {
  // 53 random bits give a uniform double in [0, 1) independent of the library's
  // distribution implementation, so seeded runs agree across platforms.
  const double u = static_cast<double>(Generator()() >> 11) * 0x1.0p-53;
  if (p >= 1) return true;
  return u < p;  // false for p <= 0 and for NaN
}

void SetRandomSeed(uint64_t Seed) { Generator().seed(Seed); }

// ---------------------------------------------------------------------------
// ExChange, Round125

void ExChange(int32_t& a, int32_t& b) noexcept { std::swap(a, b); }
void ExChange(double& a, double& b) noexcept { std::swap(a, b); }

double Round125(double x) {
  if (!(x > 0)) return 0;
  if (std::isinf(x)) return x;
  int32_t k = static_cast<int32_t>(std::floor(std::log10(x)));
  // Powers of ten up to 10^22 are exact doubles; dividing by an exact power
  // gives the correctly rounded 0.2, 0.05, ... for negative exponents.
  auto Scaled = [](double m, int32_t e) {
    return e < 0 && e >= -22 ? m / std::pow(10.0, -e) : m * std::pow(10.0, e);
  };
  double m = x / Scaled(1.0, k);
  // log10 may be off by one near exact powers of ten.
  if (m >= 10) {
    ++k;
    m /= 10;
  } else if (m < 1) {
    --k;
    m *= 10;
  }
  double Step;
  if (m < std::numbers::sqrt2) {
    Step = 1;
  } else if (m < std::sqrt(10.0)) {
    Step = 2;
  } else if (m < std::sqrt(50.0)) {
    Step = 5;
  } else {
    Step = 10;
  }
  return Scaled(Step, k);
}

// ---------------------------------------------------------------------------
// Great-circle distance

namespace {

// Sine and cosine of an angle in degrees, reduced exactly to [-45°, 45°]
// first, so that multiples of 90° give exact 0 and ±1.
void SinCosDeg(double Deg, double& s, double& c) {
  // Reduce to [-45, 45] by hand rather than with remquo, whose 32-bit x86
  // implementation (x87 fprem1) is not reliable under every emulator. Deg - 90q
  // is exact: 90q is representable and lies within a factor 2 of Deg.
  if (!std::isfinite(Deg)) {
    s = c = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const double q = std::nearbyint(Deg / 90.0);
  const double r = (Deg - q * 90.0) * (std::numbers::pi / 180);
  const double sr = std::sin(r), cr = std::cos(r);
  switch (static_cast<uint64_t>(static_cast<int64_t>(std::fmod(q, 4.0))) & 3u) {
    case 0:
      s = sr, c = cr;
      break;
    case 1:
      s = cr, c = -sr;
      break;
    case 2:
      s = -sr, c = -cr;
      break;
    default:
      s = -cr, c = sr;
      break;
  }
}

}  // namespace

double SphereGreatCircleDist(double Radius, double Lat1, double Long1, double Lat2, double Long2) {
  double s1, c1, s2, c2, sl, cl, sd, cd, sh, ch;
  SinCosDeg(Lat1, s1, c1);
  SinCosDeg(Lat2, s2, c2);
  SinCosDeg(Long2 - Long1, sl, cl);
  SinCosDeg(Lat2 - Lat1, sd, cd);
  SinCosDeg((Long2 - Long1) / 2, sh, ch);
  // Central angle as atan2 of the cross and dot products of the two unit
  // vectors: well conditioned for every angle, unlike the arccosine of the
  // law of cosines near 0 and pi. The terms are written with sin(dLat) and
  // 1 - cos(dLong) = 2·sin²(dLong/2), so that short distances keep their
  // relative accuracy instead of cancelling.
  const double Versin = 2 * sh * sh;
  const double Cross = std::hypot(c2 * sl, sd + s1 * c2 * Versin);
  const double Dot = cd - c1 * c2 * Versin;
  return Radius * std::atan2(Cross, Dot);
}

}  // namespace zyl
