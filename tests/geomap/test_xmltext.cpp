// Text routines of the map module's XML dialect.
#include <gtest/gtest.h>

#include <string>

#include "geomap/zyl_xmltext.h"
#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_univconst.h"

namespace zyl {
namespace {

TEST(FormatFixed, WidthDecimalsAndFill) {
  struct Case {
    int32_t width, decimals;
    double value;
    const char16_t* expected;
  };
  // A negative width pads with zeros after the sign: (−8, 2, −1.5) gives "-0001.50", eight
  // characters in all.
  const Case cases[] = {
      {1, 5, 47.5, u"47.50000"},  {1, 3, 76.1234, u"76.123"},
      {1, 3, -0.0005, u"-0.001"}, {8, 2, -1.5, u"   -1.50"},
      {-8, 2, -1.5, u"-0001.50"}, {-6, 1, 2.25, u"0002.2"},
      {1, 0, 2.5, u"2"},          {1, 5, 1e20, u"100000000000000000000.00000"},
      {3, 2, 123.456, u"123.46"},  // wider than the field: never cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(c.width, c.decimals, c.value), c.expected)
        << c.width << " " << c.decimals << " " << c.value;
  }
  // The largest double has 309 integer digits, and the decimal point plus five decimals make 315.
  EXPECT_EQ(FormatFixed(1, 5, uc_MaxDouble).size(), 309u + 6u);
}

TEST(BoolWord, EveryStyleAndFallback) {
  const char16_t* const trueWords[] = {u"TRUE", u"T", u".T.", u"1", u"-1", u"FF", u"YES", u"GOOD"};
  const char16_t* const falseWords[] = {u"FALSE", u"F", u".F.", u"0", u"0", u"00", u"NO", u"BAD"};
  // Styles 0 to 7 index the two tables; styles 3 and 4 share the false word "0".
  for (int32_t s = 0; s < 8; ++s) {
    EXPECT_EQ(BoolWord(true, s), trueWords[s]);
    EXPECT_EQ(BoolWord(false, s), falseWords[s]);
  }
  // Out-of-range styles fall back to style 0.
  EXPECT_EQ(BoolWord(true, 8), u"TRUE");
  EXPECT_EQ(BoolWord(false, -1), u"FALSE");
}

TEST(PosOfNth, OccurrencesStartAndCase) {
  // The arguments are the pattern, the text, the 1-based start, a case-ignoring flag and the
  // occurrence wanted; the second quote is at 8.
  EXPECT_EQ(PosOfNth(u"\"", u"id=\"abc\"", 1, false, 2), 8);
  // The matches are at 1 and 3 because a match resumes after the previous one, so no third match
  // exists.
  EXPECT_EQ(PosOfNth(u"aa", u"aaaa", 1, false, 2), 3);  // no overlap
  EXPECT_EQ(PosOfNth(u"aa", u"aaaa", 1, false, 3), 0);
  // With the flag true the case is ignored and "id" at 3 matches; with it false only "ID" at 7
  // does.
  EXPECT_EQ(PosOfNth(u"ID", u"x id= ID", 1, true, 1), 3);
  EXPECT_EQ(PosOfNth(u"ID", u"x id= ID", 1, false, 1), 7);
  EXPECT_EQ(PosOfNth(u"a", u"abca", 2, false, 1), 4);
  // A start below 1 is treated as 1, while a start past the end, occurrence 0 or an empty pattern
  // gives 0.
  EXPECT_EQ(PosOfNth(u"a", u"abca", -5, false, 1), 1);
  EXPECT_EQ(PosOfNth(u"a", u"abca", 99, false, 1), 0);
  EXPECT_EQ(PosOfNth(u"a", u"abca", 1, false, 0), 0);
  EXPECT_EQ(PosOfNth(u"", u"abca", 1, false, 1), 0);
}

TEST(TrimBlanks, OnlyCode32) {
  EXPECT_EQ(TrimBlanks(u"   "), u"");
  EXPECT_EQ(TrimBlanks(u"  a b  "), u"a b");
  // Only code 32 is trimmed, so the tab stays.
  EXPECT_EQ(TrimBlanks(u"\tx "), u"\tx");
}

TEST(ReadStreamLine, LineEndsAndControlBytes) {
  const auto lines = [](const std::string& bytes, int32_t lineEnd) {
    TMemoryStream s;
    s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    std::u16string all;
    bool atEnd = false;
    while (!atEnd) all += ReadStreamLine(&s, atEnd, lineEnd) + u"|";
    return all;
  };
  // Mode 0 ends lines at both CR LF and a lone LF.
  EXPECT_EQ(lines("ab\r\ncd\nef", 0), u"ab|cd|ef|");
  EXPECT_EQ(lines("ab\rcd", 1), u"ab|cd|");
  EXPECT_EQ(lines("a\rb\nc", 2), u"a|b|c|");
  // In mode 3 a lone LF ends nothing and is dropped, so "a\nb" joins into "ab".
  EXPECT_EQ(lines("a\nb\n\rc", 3), u"ab|c|");  // only LF then CR ends a line
  EXPECT_EQ(lines("a\rb\r\nc", 4), u"ab|c|");  // only CR then LF
  // Control characters below 32 other than tab are dropped; the final LF gives one more empty
  // line, hence "||", while "ef" without a line break ended in a single "|".
  EXPECT_EQ(lines("a\tb\x01\x1f"
                  "c\n",
                  0),
            u"a\tbc||");
  // UTF-8 is decoded; a lone 8-bit byte reads as Windows-1252.
  EXPECT_EQ(lines("\xc3\xa9\n\xe9", 0), u"\u00e9|\u00e9|");
  bool atEnd = false;
  // A null stream yields an empty line and sets atEnd.
  EXPECT_EQ(ReadStreamLine(nullptr, atEnd, 0), u"");
  EXPECT_TRUE(atEnd);
}

TEST(NextXMLAttribute, PairsAndStatuses) {
  const String text = u"a=\"1 2\" b=3";
  int32_t pos = 1;
  String name, value;
  // The status is 0 for a pair read and 4 once the text is used up; pos advances past each pair.
  EXPECT_EQ(NextXMLAttribute(text, pos, name, value), 0);
  EXPECT_EQ(name, u"a");
  EXPECT_EQ(value, u"1 2");
  EXPECT_EQ(NextXMLAttribute(text, pos, name, value), 0);
  EXPECT_EQ(name, u"b");
  EXPECT_EQ(value, u"3");
  EXPECT_EQ(NextXMLAttribute(text, pos, name, value), 4);

  struct Case {
    const char16_t* text;
    int32_t status;
    const char16_t* name;
    const char16_t* value;
  };
  // Statuses 1 to 3 mark a quote in the name, '==' and a second '=' in an unquoted value; a name
  // with no '=' gives an empty value, and an unclosed quote runs to the end.
  const Case cases[] = {
      {u"a\"b", 1, u"a", u""},
      {u"a==1", 2, u"a", u""},
      {u"a=1=2", 3, u"a", u"1"},
      {u"  x  =   \"q = r\"", 0, u"x", u"q = r"},
      {u"trailing", 0, u"trailing", u""},
      {u"v=\"unclosed", 0, u"v", u"unclosed"},
  };
  for (const Case& c : cases) {
    pos = 1;
    EXPECT_EQ(NextXMLAttribute(c.text, pos, name, value), c.status) << StringToUtf8(c.text);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(value, c.value);
  }
}

TEST(XMLAttributeValue, ByNameIgnoringCase) {
  // The wanted name is trimmed and compared without regard to case; a malformed pair gives an
  // empty string, and of two equal names the first wins.
  EXPECT_EQ(XMLAttributeValue(u"Class=\"3\" size=4", u"class"), u"3");
  EXPECT_EQ(XMLAttributeValue(u"Class=\"3\" size=4", u" SIZE "), u"4");
  EXPECT_EQ(XMLAttributeValue(u"Class=\"3\" size=4", u"color"), u"");
  EXPECT_EQ(XMLAttributeValue(u"a==1", u"a"), u"");
  EXPECT_EQ(XMLAttributeValue(u"a=1 a=2", u"a"), u"1");
}

TEST(ParseIntAt, SignsBlanksAndPosition) {
  const String text = u"  -42,7";
  int32_t pos = 1;
  // Blanks and a sign are skipped, and pos stops on the first character not taken: 6, the comma.
  EXPECT_EQ(ParseIntAt(text, pos), -42);
  EXPECT_EQ(pos, 6);  // on the comma
  ++pos;
  EXPECT_EQ(ParseIntAt(text, pos), 7);
  EXPECT_EQ(pos, 8);  // one behind the end

  struct Case {
    const char16_t* text;
    int32_t start, value, endPos;
  };
  // Without digits the value is 0 and pos is left at the start or at the blanks' end; digits
  // beyond the int32 range saturate while still being consumed.
  const Case cases[] = {
      {u"", 1, 0, 1},
      {u"+15x", 1, 15, 4},
      {u"abc", 1, 0, 1},
      {u"12", 5, 0, 5},
      {u"   ", 1, 0, 3},
      {u"99999999999", 1, INT32_MAX, 12},
      {u"-99999999999", 1, INT32_MIN, 13},
      {u"-2147483648", 1, INT32_MIN, 12},
  };
  for (const Case& c : cases) {
    pos = c.start;
    EXPECT_EQ(ParseIntAt(c.text, pos), c.value) << c.start;
    EXPECT_EQ(pos, c.endPos);
  }
}

TEST(ParseFloatAt, StateMachine) {
  struct Case {
    const char16_t* text;
    bool exponent;
    int32_t separators;
    double value;
    int32_t endPos;
  };
  // The separator code decides the decimal mark: 1 takes '.', while 2 and 3 take ','; with 2,
  // "7.25" stops at the '.' and yields 7.
  const Case cases[] = {
      {u"12.5", true, 1, 12.5, 5},
      {u"7,25", true, 1, 7, 2},
      {u"7,25", true, 3, 7.25, 5},
      {u"7,25", true, 2, 7.25, 5},
      {u"7.25", true, 2, 7, 2},
      {u"1.5E3", true, 1, 1500, 6},
      {u"1.5E3", false, 1, 1.5, 4},
      {u"1.5e-2", true, 1, 0.015, 7},
      {u"+x", true, 1, 0, 2},
      {u".5", true, 1, 0.5, 3},
      {u"5.", true, 1, 5.0, 3},
      {u"1.2.3", true, 1, 0, 4},
      {u"  -3 ", true, 1, -3, 5},
      {u"-.", true, 1, 0, 3},
      {u"E5", true, 1, 0, 1},
      {u"2E", true, 1, 2, 3},
      {u"2E+", true, 1, 2, 4},
      {u"2E+ ", true, 1, 0, 4},
      {u"1E99999", true, 1, uc_MaxDouble, 8},
      {u"-1E99999", true, 1, -uc_MaxDouble, 9},
      {u"1E-99999", true, 1, 0, 9},
      {u"3,5]", true, 3, 3.5, 4},
  };
  for (const Case& c : cases) {
    int32_t pos = 1;
    const double v = ParseFloatAt(c.text, c.exponent, c.separators, pos);
    EXPECT_DOUBLE_EQ(v, c.value) << StringToUtf8(c.text);
    EXPECT_EQ(pos, c.endPos) << StringToUtf8(c.text);
  }
  // A run of exponent digits stops growing the number text; the value saturates.
  const String huge = u"1E" + String(100000, u'9');
  int32_t pos = 1;
  EXPECT_EQ(ParseFloatAt(huge, true, 1, pos), uc_MaxDouble);
  EXPECT_EQ(pos, static_cast<int32_t>(huge.size()) + 1);
  // Many mantissa digits without exponent overflow to the maximum.
  const String big = String(400, u'9');
  pos = 1;
  EXPECT_EQ(ParseFloatAt(big, true, 1, pos), uc_MaxDouble);
}

}  // namespace
}  // namespace zyl
