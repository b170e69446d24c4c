// Numeric and text helpers: angle text with carries, date scanning with error
// positions, hexadecimal round trips, random draws, 1-2-5 steps and the
// great-circle distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_math1.h"

namespace zyl {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DegreeToStrTest, FormatsRoundsAndCarries) {
  const struct {
    double Angle;
    TDegreeFormat Format;
    int32_t Decimals;
    const char16_t* Text;
  } kCases[] = {
      {47, dfDeg, 0, u"47\u00B0"},
      {47.25, dfDeg, 2, u"47.25\u00B0"},
      {47.5, dfDegMin, 0, u"47\u00B030'"},
      {3.05, dfDegMin, 1, u"3\u00B003.0'"},
      {47.5042, dfDegMinSec, 0, u"47\u00B030'15\""},
      {-10.5042, dfDegMinSec, 2, u"-10\u00B030'15.12\""},
      // Rounding carries into the next unit instead of printing 60.
      {47.99999, dfDegMin, 0, u"48\u00B000'"},
      {29.999999, dfDegMin, 2, u"30\u00B000.00'"},
      {10.9999999, dfDegMinSec, 0, u"11\u00B000'00\""},
      {59.99999999, dfDeg, 3, u"60.000\u00B0"},
      {0.016666, dfDegMinSec, 1, u"0\u00B001'00.0\""},  // 59.9976" carries into the minutes
      // A negative angle that rounds to zero has no sign.
      {-0.0001, dfDegMin, 0, u"0\u00B000'"},
      {-0.0001, dfDegMin, 2, u"-0\u00B000.01'"},
      // Decimals outside 0..9 are clamped.
      {1.5, dfDeg, -3, u"2\u00B0"},
      {kNaN, dfDeg, 0, u"nan\u00B0"},
      {-kInf, dfDegMin, 0, u"-inf\u00B0"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(StringToUtf8(DegreeToStr(c.Angle, c.Format, c.Decimals)), StringToUtf8(c.Text))
        << c.Angle << " format " << int(c.Format) << " decimals " << c.Decimals;
  }
}

constexpr double kDay = 86400;

TEST(ScanDateTimeTest, ReadsTheLandmarkTimeStamp) {
  int32_t Err = -1;
  // 2026-12-11 is day 46367 after 1899-12-30.
  const double Expected = 46367 + (14 * 3600 + 30 * 60 + 5) / kDay;
  EXPECT_NEAR(ScanDateTime(u"20261211143005", u"yyyymmddHHMMSS", lanEnglish, Err), Expected, 1e-9);
  EXPECT_EQ(Err, 0);
  Err = -1;
  EXPECT_NEAR(ScanDateTime(u"  20261211143005 ", u"yyyymmddHHMMSS", lanEnglish, Err), Expected,
              1e-9);
  EXPECT_EQ(Err, 0);
}

TEST(ScanDateTimeTest, OtherFormatsAndLanguages) {
  const struct {
    const char16_t* Text;
    const char16_t* Format;
    TLanguage Language;
    double Expected;
  } kCases[] = {
      {u"11.12.2026 14:30", u"dd.mm.yyyy HH:MM", lanEnglish, 46367 + (14 * 60 + 30) / 1440.0},
      {u"11 Dec 26", u"dd mmm yy", lanEnglish, 46367},
      {u"11 dez 2026", u"dd mmm yyyy", lanGerman, 46367},
      {u"01 M\u00E4r 2000", u"dd mmm yyyy", lanGerman, 36586},
      {u"01 MRZ 2000", u"dd mmm yyyy", lanGerman, 36586},
      {u"29.02.2024", u"dd.mm.yyyy", lanEnglish, 45351},
      {u"01.01.99", u"dd.mm.yy", lanEnglish, 36161},
      {u"06:00:00", u"HH:MM:SS", lanEnglish, 0.25},  // time alone
  };
  for (const auto& c : kCases) {
    int32_t Err = -1;
    EXPECT_NEAR(ScanDateTime(c.Text, c.Format, c.Language, Err), c.Expected, 1e-9)
        << StringToUtf8(c.Text);
    EXPECT_EQ(Err, 0) << StringToUtf8(c.Text);
  }
}

TEST(ScanDateTimeTest, MalformedTextGivesZeroAndTheErrorPosition) {
  const struct {
    const char16_t* Text;
    const char16_t* Format;
    int32_t ErrorPos;
  } kCases[] = {
      {u"", u"yyyymmddHHMMSS", 1},
      {u"   ", u"yyyymmddHHMMSS", 4},
      {u"2026121114300", u"yyyymmddHHMMSS", 14},    // one digit short
      {u"202612111430a5", u"yyyymmddHHMMSS", 13},   // not a digit
      {u"20261211143005x", u"yyyymmddHHMMSS", 15},  // left over
      {u"20261311143005", u"yyyymmddHHMMSS", 5},    // month 13
      {u"20260230143005", u"yyyymmddHHMMSS", 7},    // 30 February
      {u"00001211143005", u"yyyymmddHHMMSS", 1},    // year 0
      {u"20261211243005", u"yyyymmddHHMMSS", 9},    // hour 24
      {u"20261211146005", u"yyyymmddHHMMSS", 11},   // minute 60
      {u"20261211143060", u"yyyymmddHHMMSS", 13},   // second 60
      {u"29.02.2025", u"dd.mm.yyyy", 1},            // not a leap year
      {u"11-12-2026", u"dd.mm.yyyy", 3},            // wrong separator
      {u"11 Dez 2026", u"dd mmm yyyy", 4},          // German name, English language
      {u"11 De", u"dd mmm yyyy", 4},
  };
  for (const auto& c : kCases) {
    int32_t Err = -1;
    EXPECT_EQ(ScanDateTime(c.Text, c.Format, lanEnglish, Err), 0) << StringToUtf8(c.Text);
    EXPECT_EQ(Err, c.ErrorPos) << StringToUtf8(c.Text);
  }
}

TEST(HexTest, WritesUpperCaseDigitsPaddedButNeverCut) {
  EXPECT_EQ(Hex(0u, 8), u"00000000");
  EXPECT_EQ(Hex(0xFFFFFFFFu, 8), u"FFFFFFFF");
  EXPECT_EQ(Hex(0x00C0FFEEu, 8), u"00C0FFEE");
  EXPECT_EQ(Hex(0xABCu, 1), u"ABC");
  EXPECT_EQ(Hex(255, 0), u"FF");
  EXPECT_EQ(Hex(int32_t{-1}, 4), u"FFFFFFFF");
  EXPECT_EQ(Hex(int64_t{-2}, 1), u"FFFFFFFFFFFFFFFE");
  EXPECT_EQ(Hex(uint8_t{10}, 3), u"00A");
}

TEST(HexTest, ScanHexReadsWhatHexWrites) {
  std::mt19937 Gen(12345);
  std::vector<uint32_t> Values = {0,    1,          9,          10,         0xF,
                                  0x10, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  for (int i = 0; i < 5000; ++i) Values.push_back(static_cast<uint32_t>(Gen()));
  for (uint32_t v : Values) {
    const String Text = Hex(v, 8);
    int32_t Pos = 1;
    ASSERT_EQ(ScanHex(Text, Pos), v) << StringToUtf8(Text);
    ASSERT_EQ(Pos, 9);
    ASSERT_EQ(ScanHex(Hex(v, 1)), v);
  }
}

TEST(HexTest, ScanHexPositionsPrefixesAndLimits) {
  const struct {
    const char16_t* Text;
    int32_t Pos;
    uint32_t Value;
    int32_t PosAfter;
  } kCases[] = {
      {u"", 1, 0, 1},  // nothing to read: Pos unchanged
      {u"xyz", 1, 0, 1},
      {u"  ", 1, 0, 1},
      {u"$", 1, 0, 1},
      {u"12", 5, 0, 5},  // beyond the end
      {u"  1aF zz", 1, 0x1AF, 6},
      {u"\t$ff", 1, 0xFF, 5},
      {u"0x1f,", 1, 0x1F, 5},
      {u"0X1F", 1, 0x1F, 5},
      {u"0xg", 1, 0, 2},  // the 0 is the number
      {u"abc", 2, 0xBC, 4},
      {u"12", 0, 0x12, 3},                // positions below 1 start at 1
      {u"00000000FF", 1, 0xFF, 11},       // leading zeros do not overflow
      {u"123456789", 1, 0xFFFFFFFF, 10},  // too large: saturates, consumes all
  };
  for (const auto& c : kCases) {
    int32_t Pos = c.Pos;
    EXPECT_EQ(ScanHex(c.Text, Pos), c.Value) << StringToUtf8(c.Text);
    EXPECT_EQ(Pos, c.PosAfter) << StringToUtf8(c.Text);
  }
}

TEST(BRandomTest, ExtremeProbabilitiesAreCertain) {
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(BRandom(1));
    ASSERT_TRUE(BRandom(1.5));
    ASSERT_FALSE(BRandom(0));
    ASSERT_FALSE(BRandom(-0.5));
    ASSERT_FALSE(BRandom(kNaN));
  }
}

TEST(BRandomTest, FrequencyMatchesAndSeedsReproduce) {
  SetRandomSeed(42);
  const int N = 200000;
  int Hits = 0;
  for (int i = 0; i < N; ++i) Hits += BRandom(0.3);
  // Five standard deviations of a binomial(200000, 0.3): about 1025.
  EXPECT_NEAR(Hits, 0.3 * N, 1025);

  auto Draws = [](uint64_t Seed) {
    SetRandomSeed(Seed);
    std::vector<bool> v;
    v.reserve(256);
    for (int i = 0; i < 256; ++i) v.push_back(BRandom(i % 2 ? 0.5 : 1.0));
    return v;
  };
  EXPECT_EQ(Draws(7), Draws(7));
  EXPECT_NE(Draws(7), Draws(8));
}

TEST(ExChangeTest, SwapsIntegersAndDoubles) {
  int32_t a = 1, b = -2;
  double x = 0.5, y = kInf;
  ExChange(a, b);
  ExChange(x, y);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(x, kInf);
  EXPECT_EQ(y, 0.5);
}

TEST(Round125Test, NearestOnALogarithmicScale) {
  const struct {
    double x, Expected;
  } kCases[] = {
      {2500, 2000},  // the automatic UTM grid step for corners 25 km apart
      {1, 1},       {1.41, 1},        {1.42, 2},      {3.16, 2},    {3.17, 5},
      {7.07, 5},    {7.08, 10},       {3500, 5000},   {1000, 1000}, {999.9, 1000},
      {0.3, 0.2},   {0.0007, 0.0005}, {0.001, 0.001}, {1e-9, 1e-9}, {12345678, 1e7},
      {0, 0},       {-5, 0},          {kNaN, 0},      {kInf, kInf},
  };
  for (const auto& c : kCases) EXPECT_EQ(Round125(c.x), c.Expected) << c.x;
}

TEST(SphereGreatCircleDistTest, EdgeValues) {
  const double R = 6378000;
  const struct {
    double Lat1, Long1, Lat2, Long2, Expected;
  } kCases[] = {
      // 10 degrees of the equator over 1000 pixels: metres per pixel.
      {0, 0, 0, 10, 1113.1709969219833 * 1000},
      // 200 degrees apart on the equator: the shorter way is 160 degrees.
      {0, -100, 0, 100, 17810735.950751733},
      {0, 179, 0, -179, R * 2 * std::numbers::pi / 180},
      {0, 0, 0, 180, R * std::numbers::pi},
      {90, 0, -90, 0, R * std::numbers::pi},
      {45, 30, -45, -150, R * std::numbers::pi},  // antipodes
      {90, 10, 90, 100, 0},                       // one pole, two longitudes
      {47.1, 15.4, 47.1, 15.4, 0},
      {0, 0, 90, 0, R * std::numbers::pi / 2},
  };
  for (const auto& c : kCases) {
    const double d = SphereGreatCircleDist(R, c.Lat1, c.Long1, c.Lat2, c.Long2);
    EXPECT_DOUBLE_EQ(d, c.Expected) << c.Lat1 << "," << c.Long1 << " " << c.Lat2 << "," << c.Long2;
    EXPECT_DOUBLE_EQ(SphereGreatCircleDist(R, c.Lat2, c.Long2, c.Lat1, c.Long1), d);
  }
}

TEST(SphereGreatCircleDistTest, ResolutionFiguresToTheLastDigit) {
  // The map resolution of 10 degrees of equator over 1000 pixels, and the
  // middle points 200 degrees apart, printed to 17 significant digits.
  EXPECT_EQ(SphereGreatCircleDist(6378000, 0, 0, 0, 10) / 1000, 1113.1709969219833);
  EXPECT_EQ(SphereGreatCircleDist(6378000, 0, -100, 0, 100), 17810735.950751733);
}

TEST(SphereGreatCircleDistTest, TinyDistancesKeepTheirDigits) {
  // The arccosine of the law of cosines returns 0 or centimetres of noise at
  // these sizes; the result must keep its relative accuracy instead.
  const double R = 6378000;
  for (double dDeg : {1e-6, 1e-9, 1e-12}) {
    const double Lat2 = 48.2 + dDeg, Long2 = 16.3 + dDeg;
    // The differences of the rounded coordinates are exact.
    const double AlongMeridian = R * (Lat2 - 48.2) * std::numbers::pi / 180;
    const double AlongEquator = R * (Long2 - 16.3) * std::numbers::pi / 180;
    EXPECT_NEAR(SphereGreatCircleDist(R, 48.2, 16.3, Lat2, 16.3), AlongMeridian,
                AlongMeridian * 1e-12)
        << dDeg;
    EXPECT_NEAR(SphereGreatCircleDist(R, 0, 16.3, 0, Long2), AlongEquator, AlongEquator * 1e-12)
        << dDeg;
  }
}

}  // namespace
}  // namespace zyl
