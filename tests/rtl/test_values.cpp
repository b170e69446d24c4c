// Rounding, text encodings, fixed-capacity strings and dates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/zyl_rtl.h"

namespace zyl {
namespace {

// Round sends halves to the even neighbour, for negative values too; Trunc drops the fraction
// toward zero, so -2.7 becomes -2.
TEST(RoundTrunc, HalvesGoToEvenAndTruncGoesTowardZero) {
  struct Case {
    double v;
    int64_t round, trunc;
  } cases[] = {{0.5, 0, 0},    {1.5, 2, 1},
               {2.5, 2, 2},    {-0.5, 0, 0},
               {-1.5, -2, -1}, {-2.5, -2, -2},
               {2.4999, 2, 2}, {2.5001, 3, 2},
               {-2.7, -3, -2}, {1e15 + 0.5, 1000000000000000, 1000000000000000}};
  // The last case, 1e15 + 0.5, is exact in a double (values there are 0.125 apart), so it is a
  // true tie and goes to the even 1e15.
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.v), c.round) << c.v;
    EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
  }
}

TEST(RoundTrunc, NonFiniteAndHugeValuesSaturate) {
  // NaN gives 0, and values outside the int64 range clamp to its maximum or minimum.
  EXPECT_EQ(Round(std::nan("")), 0);
  EXPECT_EQ(Round(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Trunc(-std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::min());
}

TEST(Encoding, Utf8RoundTripsAllPlanes) {
  const String text = u"Zürich – Ω \U0001F30D end";
  EXPECT_EQ(Utf8ToString(StringToUtf8(text)), text);
  EXPECT_EQ(StringToUtf8(u"\u00E9"), "\xC3\xA9");
}

TEST(Encoding, InvalidUtf8BytesAreReadAsWindows1252) {
  // A lone 0xE9 (é in Windows-1252), 0x80 (euro sign), an overlong '/' and a
  // truncated sequence at the end.
  EXPECT_EQ(Utf8ToString("caf\xE9"), u"caf\u00E9");
  EXPECT_EQ(Utf8ToString("\x80"), u"\u20AC");
  // An overlong form is not taken as UTF-8; each of its bytes is read alone as Windows-1252, which
  // gives two characters.
  EXPECT_EQ(Utf8ToString("\xC0\xAF"), u"\u00C0\u00AF");
  // The cut-off sequence at the end also falls back to one character per byte, after the plain
  // 'a'.
  EXPECT_EQ(Utf8ToString("a\xE2\x82"), u"a\u00E2\u201A");
  EXPECT_EQ(StringToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // unpaired surrogate
}

TEST(Encoding, Windows1252MapsBothWays) {
  // All 256 bytes map to a character and back to the same byte, so the mapping is one to one over
  // the whole code page.
  for (int b = 0; b < 256; ++b) {
    const char16_t c = Cp1252ToChar(static_cast<unsigned char>(b));
    EXPECT_EQ(static_cast<unsigned char>(CharToCp1252(c)), b) << b;
  }
  EXPECT_EQ(CharToCp1252(u'\u20AC'), '\x80');
  EXPECT_EQ(CharToCp1252(u'\u03A9'), '?');  // no Omega in the code page
}

TEST(ShortString, CutsToCapacityAndKeepsLayout) {
  // Capacity 5 keeps the first 5 characters; Data holds one Windows-1252 byte per character, not
  // UTF-8.
  ShortString<5> s(u"Österreich");
  EXPECT_EQ(s.Len, 5);
  EXPECT_EQ(s.ToString(), u"Öster");
  EXPECT_EQ(static_cast<unsigned char>(s.Data[0]), 0xD6);
  // One length byte plus 80 data bytes, with no padding.
  static_assert(sizeof(ShortString<80>) == 81);

  ShortString<59> empty;
  EXPECT_TRUE(empty.Empty());
  ShortString<59> a(u"abc"), b(String(u"abc"));
  EXPECT_EQ(a, b);
  a.Assign(u"ab");  // the cut tail is zeroed, so equal texts compare equal bytewise
  EXPECT_EQ(a.Data[2], '\0');

  ShortString<3> damaged;
  damaged.Len = 200;  // a length byte from a damaged file must not read past the data
  // Length() clamps the stored length to the capacity, 3.
  EXPECT_EQ(damaged.Length(), 3u);
}

TEST(DateTime, EncodesTheEpochAndKnownDates) {
  // Day 0 is 30 December 1899, and 1 January 2000 is 36526 days later.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  // 61 = 2 days to 1 January 1900, plus 31 for January, plus 28 for February: 1900 counts as a
  // common year.
  EXPECT_EQ(EncodeDate(1900, 3, 1), 61.0);
  // 18:00 is 0.75 of a day.
  EXPECT_DOUBLE_EQ(EncodeDateTime({2026, 12, 11, 18, 0, 0, 0}), 46367.75);
  // 29 December 1899 is day -1, and 06:00 adds 0.25 away from zero, giving -1.25 rather than
  // -0.75.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
  // 2023 is not a leap year, and hours run from 0 to 23.
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, DecodeInvertsEncode) {
  // Covers a leap day in 1600 (a year divisible by 400), the last millisecond of a day, a date
  // before day 0, and the years 1 and 9999.
  const TDateTimeParts samples[] = {{2026, 12, 11, 14, 39, 40, 123},
                                    {1600, 2, 29, 23, 59, 59, 999},
                                    {1899, 12, 29, 6, 0, 0, 0},
                                    {1, 1, 1, 0, 0, 0, 0},
                                    {9999, 12, 31, 12, 30, 0, 0}};
  for (const TDateTimeParts& p : samples) {
    const TDateTimeParts d = DecodeDateTime(EncodeDateTime(p));
    EXPECT_EQ(d.Year, p.Year);
    EXPECT_EQ(d.Month, p.Month);
    EXPECT_EQ(d.Day, p.Day);
    EXPECT_EQ(d.Hour, p.Hour);
    EXPECT_EQ(d.Minute, p.Minute);
    EXPECT_EQ(d.Second, p.Second);
    EXPECT_EQ(d.MilliSecond, p.MilliSecond);
  }
}

TEST(DateTime, NowIsTodayInLocalTime) {
  const TDateTime now = Now();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Now is local time; a tolerance of one day covers the time of day and a date change between the
  // two readings.
  EXPECT_NEAR(now, EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), 1.0);
}

}  // namespace
}  // namespace zyl
