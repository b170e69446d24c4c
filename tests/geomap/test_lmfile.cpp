// Landmark XML files: the writer's text, exact read-back, refusals, and the
// reader's sets and attribute values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "calib_test_util.h"
#include "geomap/zyl_landmarks.h"
#include "geomap/zyl_lmfastread_detail.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_iofault.h"
#include "support/zyl_streams.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::ReadAll;
using testing::TTempDir;
using testing::WriteAll;

// A list named "Map1" that counts its repaints and landmark events.
struct TListFixture {
  // The list is named "Map1" for the error messages, and every repaint and landmark action is
  // counted, so tests can check whether loading raises them.
  TLandMarkList list;
  int repaints = 0;
  int events = 0;
  TListFixture() {
    list.SetName(u"Map1");
    list.SetOnRepaint([this] { ++repaints; });
    // The counter leaves Allowed untouched, so this handler never vetoes a landmark.
    list.SetOnLandMarkAction(
        [this](TObject*, bool&, TLandMarkAction, const TLandMark&) { ++events; });
  }
  void Add(const TLandMark& L) { list.AddLandMark(L); }
  // Landmarks are indexed from 1.
  std::vector<TLandMark> All() const {
    std::vector<TLandMark> all;
    for (int32_t i = 1; i <= list.NumLandMarks(); ++i) all.push_back(list.LandMark(i));
    return all;
  }
};

// A fixed landmark whose written line is given in full by the next test.
TLandMark Sample() {
  TLandMark L;
  L.Latitude = 47.25;
  L.Longitude = -8.125;
  L.Altitude = 0.1;
  L.ClassFlag = 200;
  L.Tag = -3;
  L.SymbolProps = {lmArrowTo, 6, 0x00FF0000, 0x80000001, true, 270, 25};
  L.Identifier = u"WP-7";
  L.Time = EncodeDateTime({2024, 2, 29, 13, 5, 9, 0});
  L.Caption.Text = u"Höhe & Gipfel > 3000 m";
  L.Caption.Size = 9;
  L.Caption.FontName = u"DejaVu Sans";
  L.Caption.FontStyles = fsItalic | fsStrikeOut;
  L.Caption.FGColor = 0x000000FF;
  L.Caption.BGColor = 0x00FFFFFF;
  L.Caption.Transparent = false;
  L.Caption.Direction = 15;
  L.Caption.dx = -4;
  L.Caption.dy = 8;
  L.Caption.HAlignment = taCenter;
  L.Caption.VAlignment = vaBottom;
  return L;
}

TEST(LandMarkFile, WritesOneElementLinePerLandmark) {
  TTempDir dir;
  TListFixture f;
  f.Add(Sample());
  const String file = dir.File("lm.xml");
  f.list.SaveLandmarks(file, u"Trip 1");
  // Colours are written as eight uppercase hex digits, booleans as TRUE or FALSE, the time as
  // yyyymmddhhnnss, and & and > stay unescaped. capfst has one digit per style, in the order bold,
  // italic, underline, strikeout, so italic with strikeout gives 0101. taCenter and vaBottom are
  // both written as 2.
  EXPECT_EQ(ReadAll(file),
            "<?xml version=\"1.0\"?>\n"
            "\n"
            "<!-- TGeoMap Landmarks / ZYL Component Suite -->\n"
            "<gmlandmarks sig=\"ZOZURirev\" vers=\"1.0\" id=\"Trip 1\">\n"
            "<landmark lat=\"47.25\" long=\"-8.125\" alti=\"0.1\" class=\"200\" usertag=\"-3\" "
            "colorfg=\"00FF0000\" colorbg=\"80000001\" size=\"6\" transp=\"TRUE\" dir=\"270\" "
            "leng=\"25\" element=\"ArrowTo\" id=\"WP-7\" date=\"20240229130509\" "
            "captext=\"Höhe & Gipfel > 3000 m\" capsize=\"9\" capfnm=\"DejaVu Sans\" "
            "capfgcol=\"000000FF\" capbgcol=\"00FFFFFF\" captransp=\"FALSE\" capdir=\"15\" "
            "capdx=\"-4\" capdy=\"8\" caphal=\"2\" capval=\"2\" capfst=\"0101\" />\n"
            "</gmlandmarks>\n");
}

// A random landmark whose every field the file can carry.
TLandMark RandomLandmark(std::mt19937_64& Gen) {
  std::uniform_int_distribution<int32_t> anyInt(INT32_MIN, INT32_MAX);
  const auto anyDouble = [&Gen] {
    for (;;) {  // any finite bit pattern: subnormals, huge values, -0
      const double d = std::bit_cast<double>(Gen());
      if (std::isfinite(d)) return d;
    }
  };
  const auto text = [&Gen](std::size_t Max) {
    // The letters include & > = ' / and characters beyond ASCII, but never a double quote, a tab,
    // a less-than sign or a line break, which the writer refuses.
    static const String letters = u"aZ09 &>='/!äÖüßé€ÿ";
    String t;
    // Half the time the text is exactly Max characters long, otherwise anything from 0 to Max.
    const std::size_t length = Gen() % 2 == 0 ? Max : Gen() % (Max + 1);
    for (std::size_t k = 0; k < length; ++k) t += letters[Gen() % letters.size()];
    return t;
  };
  TLandMark L;
  // Half the time the latitude is any finite double, out of range too, because the file carries it
  // without any range check.
  L.Latitude = Gen() % 2 == 0 ? anyDouble() : std::uniform_real_distribution<>(-90, 90)(Gen);
  L.Longitude = anyDouble();
  L.Altitude = anyDouble();
  L.ClassFlag = static_cast<uint8_t>(Gen());
  L.Tag = anyInt(Gen);
  L.SymbolProps = {static_cast<TLandMarkElement>(Gen() % (lmUserDef + 1)),
                   anyInt(Gen),
                   static_cast<TColor>(Gen()),
                   static_cast<TColor>(Gen()),
                   Gen() % 2 == 0,
                   anyInt(Gen),
                   anyInt(Gen)};
  L.Identifier = text(15);
  L.Caption.Text = text(80);
  L.Caption.FontName = text(40) + u"Ωж";  // beyond the 8-bit texts' range
  L.Caption.Size = anyInt(Gen);
  L.Caption.FontStyles = static_cast<TFontStyles>(Gen() % 16);
  L.Caption.FGColor = static_cast<TColor>(Gen());
  L.Caption.BGColor = static_cast<TColor>(Gen());
  L.Caption.Transparent = Gen() % 2 == 0;
  L.Caption.Direction = anyInt(Gen);
  L.Caption.dx = anyInt(Gen);
  L.Caption.dy = anyInt(Gen);
  // Every ordinal from 0 to 255 is drawn, not only the named alignments.
  L.Caption.HAlignment = static_cast<TAlignment>(Gen() % 256);
  L.Caption.VAlignment = static_cast<TVerticalAlignment>(Gen() % 256);
  // Whole seconds from year 1 to 9999.
  const int64_t seconds = static_cast<int64_t>(Gen() % (3652059ULL * 86400));
  // Seconds are split into whole days and a time of day. For example, 90061 seconds is 1 day plus
  // 3661 seconds, which gives 01:01:01 on 0001-01-02.
  L.Time =
      EncodeDate(1, 1, 1) + static_cast<double>(seconds / 86400) +
      EncodeTime(static_cast<int32_t>(seconds % 86400 / 3600),
                 static_cast<int32_t>(seconds % 3600 / 60), static_cast<int32_t>(seconds % 60), 0);
  return L;
}

TEST(LandMarkFile, RandomLandmarksReadBackExactly) {
  TTempDir dir;
  std::mt19937_64 gen(20240229);
  TListFixture f;
  for (int i = 0; i < 300; ++i) f.Add(RandomLandmark(gen));
  TLandMark longest = RandomLandmark(gen);
  longest.Identifier = String(15, u'ä');
  longest.Caption.Text = String(80, u'&');
  // This font name is long but still short enough for the save below to succeed. The length check
  // itself is tested with MaxTagTextLength further down.
  longest.Caption.FontName = String(MaxTagTextLength - 1024, u'ß');
  longest.Latitude = std::numeric_limits<double>::denorm_min();
  longest.Longitude = -std::numeric_limits<double>::max();
  longest.Altitude = -0.0;
  f.Add(longest);
  const String file = dir.File("random.xml");
  f.list.SaveLandmarks(file, u"r");
  TListFixture back;
  // The set was saved as "r" and is found as "R", so set ids are compared without regard to letter
  // case.
  ASSERT_TRUE(back.list.LoadLandMarks(file, u"R"));
  ASSERT_EQ(back.list.NumLandMarks(), f.list.NumLandMarks());
  for (int32_t i = 1; i <= f.list.NumLandMarks(); ++i) {
    ASSERT_EQ(back.list.LandMark(i), f.list.LandMark(i)) << "landmark " << i;
  }
  EXPECT_EQ(back.list.LandMark(301).Caption.Text.ToString(), String(80, u'&'));
  EXPECT_EQ(back.list.LandMark(301).Latitude, std::numeric_limits<double>::denorm_min());
  EXPECT_TRUE(std::signbit(back.list.LandMark(301).Altitude));
}

TEST(LandMarkFile, TimesAreWrittenToTheNearestSecond) {
  // Times are rounded to the nearest second: 499 ms rounds down, and 500 ms on 31 December carries
  // into the next year. 700 ms on 28 February 1850, a year with no 29 February, carries into 1
  // March. The 0.4 s added before the TDateTime start falls back to 06:00:00. At the last second
  // of year 9999, the time stays at 23:59:59 and does not pass the year limit. A time of 0 stays
  // 0.
  const double second = 1.0 / 86400;
  const struct {
    TDateTime time;
    TDateTime expected;
  } cases[] = {
      {EncodeDateTime({2020, 5, 1, 10, 0, 0, 499}), EncodeDateTime({2020, 5, 1, 10, 0, 0, 0})},
      {EncodeDateTime({2020, 12, 31, 23, 59, 59, 500}), EncodeDate(2021, 1, 1)},
      {EncodeDateTime({1850, 2, 28, 23, 59, 59, 700}), EncodeDate(1850, 3, 1)},
      {EncodeDateTime({1850, 2, 28, 6, 0, 0, 0}) + 0.4 * second,
       EncodeDateTime({1850, 2, 28, 6, 0, 0, 0})},
      {EncodeDateTime({9999, 12, 31, 23, 59, 59, 900}),
       EncodeDateTime({9999, 12, 31, 23, 59, 59, 0})},
      {EncodeDate(1, 1, 1), EncodeDate(1, 1, 1)},
      {0, 0},
  };
  TTempDir dir;
  TListFixture f;
  for (const auto& c : cases) {
    TLandMark L;
    L.Time = c.time;
    f.Add(L);
  }
  const String file = dir.File("t.xml");
  f.list.SaveLandmarks(file, u"t");
  TListFixture back;
  ASSERT_TRUE(back.list.LoadLandMarks(file, u"t"));
  ASSERT_EQ(back.list.NumLandMarks(), static_cast<int32_t>(std::size(cases)));
  for (int32_t i = 1; i <= back.list.NumLandMarks(); ++i) {
    EXPECT_DOUBLE_EQ(back.list.LandMark(i).Time, cases[i - 1].expected) << i;
  }
}

TEST(LandMarkFile, UnwritableListsAreRefusedBeforeAnythingIsWritten) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::function<void(TLandMark&)> spoil;
    String id;
    const char* error;
  } cases[] = {
      {[](TLandMark& L) { L.Caption.Text = u"say \"hi\""; }, u"a",
       "Component \"Map1\": cannot write the landmarks: landmark 2: the caption holds a double "
       "quote"},
      {[](TLandMark& L) { L.Identifier = u"a\tb"; }, u"a",
       "landmark 2: the identifier holds a tab"},
      {[](TLandMark& L) { L.Caption.FontName = u"x<y"; }, u"a",
       "landmark 2: the caption font name holds a less-than sign"},
      {[](TLandMark& L) { L.Caption.Text = u"two\nlines"; }, u"a",
       "landmark 2: the caption holds a line break"},
      {[](TLandMark& L) { L.Caption.FontName = String(1, char16_t{0xD800}); }, u"a",
       "the caption font name holds an unpaired surrogate"},
      {[](TLandMark& L) { L.Caption.FontName = String(MaxTagTextLength, u'x'); }, u"a",
       "landmark 2: the caption font name is too long"},
      {[](TLandMark& L) { L.Latitude = nan; }, u"a", "landmark 2: the latitude is not a finite"},
      {[](TLandMark& L) { L.Altitude = -inf; }, u"a", "the altitude is not a finite number"},
      {[](TLandMark& L) { L.Time = 1e7; }, u"a",
       "landmark 2: the time lies outside the years 1 to 9999"},
      {[](TLandMark& L) { L.Time = EncodeDate(1, 1, 1) - 1; }, u"a", "the time lies outside"},
      {[](TLandMark&) {}, u"x\"y", "cannot write the landmarks: the identifier holds a double"},
  };
  TTempDir dir;
  const String file = dir.File("keep.xml");
  for (const auto& c : cases) {
    // The file is reset to "old" for each case, so the check after the failed save shows that
    // nothing was written.
    WriteAll(file, "old");
    TListFixture f;
    f.Add(Sample());
    TLandMark bad = Sample();
    c.spoil(bad);
    f.Add(bad);
    // Messages are matched by substring, so some cases check only the part that names the landmark
    // or the reason.
    EXPECT_NE(GeoMapErrorOf([&] { f.list.SaveLandmarks(file, c.id); }).find(c.error),
              std::string::npos)
        << c.error;
    EXPECT_EQ(ReadAll(file), "old");
    TTextFile open;
    // Rewrite leaves the file empty. Writing to the open file must also refuse before any byte is
    // written, so it stays empty.
    open.Rewrite(file);
    EXPECT_NE(
        GeoMapErrorOf([&] { f.list.WriteLandMarksToOpenXMLFile(open, true, c.id); }).find(c.error),
        std::string::npos);
    open.Close();
    EXPECT_EQ(ReadAll(file), "");
  }
}

TEST(LandMarkFile, AttributeValuesAsTheReaderTakesThem) {
  // Expected: the record with no attributes at all, changed as given.
  const struct {
    const char* attributes;
    std::function<void(TLandMark&)> expect;
  } cases[] = {
      {"", [](TLandMark&) {}},
      {"class=\"300\"", [](TLandMark& L) { L.ClassFlag = 44; }},
      {"class=\"-1\" usertag=\" -12x\"",
       [](TLandMark& L) {
         // Values are wrapped to a byte: class 300 gives 44 and -1 gives 255. The tag skips
         // leading blanks and stops at the x.
         L.ClassFlag = 255;
         L.Tag = -12;
       }},
      {"element=\"PLUS\"", [](TLandMark& L) { L.SymbolProps.Kind = lmPlus; }},
      {"element=\"user-defined\"", [](TLandMark& L) { L.SymbolProps.Kind = lmUserDef; }},
      {"element=\"Star\"", [](TLandMark&) {}},
      {"capfst=\"0101\"", [](TLandMark& L) { L.Caption.FontStyles = fsItalic | fsStrikeOut; }},
      {"capfst=\"1\"", [](TLandMark& L) { L.Caption.FontStyles = fsBold; }},
      {"capfst=\"00101\"", [](TLandMark& L) { L.Caption.FontStyles = fsUnderline; }},
      {"transp=\"TRUE\" captransp=\"untrue\"",
       [](TLandMark& L) { L.SymbolProps.Transparent = L.Caption.Transparent = true; }},
      {"transp=\"1\" captransp=\"yes\"", [](TLandMark&) {}},
      {"lat=\"47,25\" long=\"-1.5e2\" alti=\"abc\"",
       [](TLandMark& L) {
         // A decimal comma and an exponent are accepted. The unreadable altitude keeps its
         // default.
         L.Latitude = 47.25;
         L.Longitude = -150;
       }},
      {"colorfg=\"ff\" colorbg=\"0x1A2B3C4D\" capfgcol=\"$0A\" capbgcol=\"zz\"",
       [](TLandMark& L) {
         // Colours are read as hex without a prefix, with 0x or with $. A value that is not hex,
         // like zz, keeps the default.
         L.SymbolProps.FGColor = 0xFF;
         L.SymbolProps.BGColor = 0x1A2B3C4D;
         L.Caption.FGColor = 10;
       }},
      {"id=\"ABCDEFGHIJKLMNOPQ\" captext=\" x=\"",
       [](TLandMark& L) {
         // The 17-character identifier keeps only its first 15 characters. The caption keeps its
         // leading blank and the equals sign.
         L.Identifier = u"ABCDEFGHIJKLMNO";
         L.Caption.Text = u" x=";
       }},
      {"date=\"20230715083000\"",
       [](TLandMark& L) {
         L.Time = EncodeDateTime({2023, 7, 15, 8, 30, 0, 0});
       }},
      {"date=\"2023-07-15\"", [](TLandMark&) {}},
      {"caphal=\"258\" capval=\"-255\" capdy=\"7\" SIZE=\"3\"",
       [](TLandMark& L) {
         // 258 and -255 are wrapped to a byte as 2 and 1. The attribute name SIZE in capitals is
         // matched to size.
         L.Caption.HAlignment = taCenter;
         L.Caption.VAlignment = vaCenter;
         L.Caption.dy = 7;
         L.SymbolProps.Size = 3;
       }},
  };
  TLandMark none;
  // A record with no attributes differs from a default TLandMark only in its kind, lmCross.
  none.SymbolProps.Kind = lmCross;
  std::string text = "<gmlandmarks sig=\"ZOZURirev\" id=\"t\">\n";
  for (const auto& c : cases) text += std::string("<landmark ") + c.attributes + " />\n";
  // The 1200 extra records push the list to 1218 landmarks, and the capacity is checked to have
  // grown to 2000.
  for (int i = 0; i < 1200; ++i) text += "<landmark class=\"7\" />\n";  // grows the list
  TTempDir dir;
  WriteAll(dir.File("t.xml"), text);
  TListFixture f;
  ASSERT_TRUE(f.list.LoadLandMarks(dir.File("t.xml"), u"t"));
  ASSERT_EQ(f.list.NumLandMarks(), static_cast<int32_t>(std::size(cases)) + 1200);
  EXPECT_EQ(f.list.Capacity(), 2000);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TLandMark expected = none;
    cases[i].expect(expected);
    EXPECT_EQ(f.list.LandMark(static_cast<int32_t>(i + 1)), expected) << cases[i].attributes;
  }
  EXPECT_EQ(f.list.LandMark(f.list.NumLandMarks()).ClassFlag, 7);
  // Loading a file adds landmarks without raising any landmark action events.
  EXPECT_EQ(f.events, 0);
}

// Two sets a and b; set b has an element on its header line, a foreign tag
// and a closing "/geomap" that ends it early. Then a set without the
// signature, one with it in other letters and an empty one.
const char* const kSets =
    "<?xml version=\"1.0\"?>\n"
    "<!-- landmarks -->\n"
    "<gmlandmarks sig=\"ZOZURirev\" vers=\"1.0\" id=\"a\">\n"
    "<landmark class=\"1\" />\n"
    "<landmark class=\"2\" /><landmark class=\"3\" />\n"
    "</gmlandmarks>\n"
    "<gmlandmarks sig=\"ZOZURirev\" vers=\"1.0\" id=\" B \"><landmark class=\"10\" />\n"
    "<calline type=\"parallel\">[1,2]</calline>\n"
    "<landmark\n class=\"11\" />\n"
    "</geomap>\n"
    "<landmark class=\"12\" />\n"
    "</gmlandmarks>\n"
    "<gmlandmarks sig=\"ZOZURire\" vers=\"1.0\" id=\"c\">\n"
    "<landmark class=\"20\" />\n"
    "</gmlandmarks>\n"
    "<GMLANDMARKS SIG=\"zozurirev\" id=\"d\">\n"
    "<landmark class=\"30\" />\n"
    "</gmlandmarks>\n"
    "<gmlandmarks sig=\"ZOZURirev\" vers=\"1.0\" id=\"empty\">\n"
    "</gmlandmarks>\n";

std::vector<int> Classes(const TLandMarkList& List) {
  std::vector<int> c;
  for (int32_t i = 1; i <= List.NumLandMarks(); ++i) c.push_back(List.LandMark(i).ClassFlag);
  return c;
}

TEST(LandMarkFile, LoadsTheRequestedSetOnly) {
  TTempDir dir;
  const String file = dir.File("sets.xml");
  WriteAll(file, kSets);
  const struct {
    String id;
    bool found;
    std::vector<int> classes;
  } cases[] = {
      {u"a", true, {1, 2, 3}},  {u"", true, {1, 2, 3}},    {u"B", true, {11}},
      {u" b", false, {99, 98}}, {u"c", false, {99, 98}},   {u"D", true, {30}},
      {u"empty", true, {}},     {u"zzz", false, {99, 98}},
  };
  for (const auto& c : cases) {
    TListFixture f;
    TLandMark L;
    L.ClassFlag = 99;
    f.Add(L);
    L.ClassFlag = 98;
    f.Add(L);
    // Highlighting landmark 2 shows whether a load resets the list: a found set clears the
    // highlight to 0, and a set not found leaves both the landmarks and the highlight as they
    // were.
    f.list.SetHighLightLandMark(2);
    const int eventsBefore = f.events;
    const int repaintsBefore = f.repaints;
    EXPECT_EQ(f.list.LoadLandMarks(file, c.id), c.found) << StringToUtf8(c.id);
    EXPECT_EQ(Classes(f.list), c.classes) << StringToUtf8(c.id);
    EXPECT_EQ(f.list.HighLightLandMark(), c.found ? 0 : 2);
    EXPECT_EQ(f.events, eventsBefore);
    // Loading repaints exactly once, whether the set is found or not, and raises no landmark
    // events.
    EXPECT_EQ(f.repaints, repaintsBefore + 1);
  }
}

TEST(LandMarkFile, MissingFileChangesNothingAndDoesNotRepaint) {
  TTempDir dir;
  TListFixture f;
  f.Add(TLandMark{});
  const int repaints = f.repaints;
  // A missing file makes the load return false, and the list and the repaint count are left as
  // they were.
  EXPECT_FALSE(f.list.LoadLandMarks(dir.File("missing.xml"), u""));
  EXPECT_EQ(f.list.NumLandMarks(), 1);
  EXPECT_EQ(f.repaints, repaints);
}

TEST(LandMarkFile, ReadingEmptiesTheListDownToTheFirstThousand) {
  TTempDir dir;
  TListFixture big;
  for (int i = 0; i < 1001; ++i) big.Add(TLandMark{});
  // 1001 landmarks take the capacity to 2000, and loading the empty set brings it back to 1000.
  ASSERT_EQ(big.list.Capacity(), 2000);
  const String file = dir.File("sets.xml");
  WriteAll(file, kSets);
  ASSERT_TRUE(big.list.LoadLandMarks(file, u"empty"));
  EXPECT_EQ(big.list.NumLandMarks(), 0);
  EXPECT_EQ(big.list.Capacity(), 1000);
}

TEST(LandMarkFile, SetsFollowOneAnotherInAnOpenFile) {
  TTempDir dir;
  const String file = dir.File("two.xml");
  TListFixture a;
  a.Add(Sample());
  TListFixture b;
  TLandMark second = Sample();
  second.Identifier = u"second";
  b.Add(second);
  b.Add(second);
  {
    TTextFile out;
    out.Rewrite(file);
    // Only the first call, with true, writes the <?xml header, as the two checks below confirm.
    a.list.WriteLandMarksToOpenXMLFile(out, true, u"one");
    b.list.WriteLandMarksToOpenXMLFile(out, false, u"two");
    out.Close();
  }
  const std::string text = ReadAll(file);
  EXPECT_EQ(text.rfind("<?xml", 0), 0U);
  EXPECT_EQ(text.find("<?xml", 1), std::string::npos);

  TTextFile in;
  in.Reset(file);
  TListFixture back;
  // Each read with an empty id takes the next set from where the file stands. After both sets,
  // "one" lies behind the read position, so it is not found and the list keeps set two.
  ASSERT_TRUE(back.list.ReadLandMarksFromOpenXMLFile(in, u""));
  EXPECT_EQ(back.All(), a.All());
  ASSERT_TRUE(back.list.ReadLandMarksFromOpenXMLFile(in, u""));  // the next set
  EXPECT_EQ(back.All(), b.All());
  EXPECT_FALSE(back.list.ReadLandMarksFromOpenXMLFile(in, u"one"));
  EXPECT_EQ(back.All(), b.All());
  // Reading from an open file does not repaint.
  EXPECT_EQ(back.repaints, 0);
}

// Field by field; the doubles bit by bit, so that -0 and 0 differ.
bool SameBits(TLandMark A, TLandMark B) {
  // The parameters are copies. Each double is compared bit by bit and then set to 0 in both
  // copies, so that == checks only the other fields. A NaN would also match itself here.
  for (auto field :
       {&TLandMark::Latitude, &TLandMark::Longitude, &TLandMark::Altitude, &TLandMark::Time}) {
    if (std::bit_cast<uint64_t>(A.*field) != std::bit_cast<uint64_t>(B.*field)) return false;
    A.*field = B.*field = 0;
  }
  return A == B;
}

void ExpectSameBits(const std::vector<TLandMark>& A, const std::vector<TLandMark>& B,
                    const char* What) {
  ASSERT_EQ(A.size(), B.size()) << What;
  for (std::size_t i = 0; i < A.size(); ++i) EXPECT_TRUE(SameBits(A[i], B[i])) << What << " " << i;
}

// What the byte scanner gives for the bytes of File, read Chunk bytes at a
// time; Landmarks keeps one default landmark when the set is not found.
lmfast_detail::TFastRead ScanFile(const String& File, const String& DataID,
                                  std::vector<TLandMark>& Landmarks,
                                  std::size_t Chunk = lmfast_detail::kFastReadChunk) {
  TMemoryStream bytes;  // reads of a byte or two, without a system call each
  bytes.LoadFromFile(File);
  // The one default landmark stays when the set is not found, because the clear callback runs only
  // for a found set. The expectation in the next test relies on this.
  Landmarks.assign(1, TLandMark{});
  return lmfast_detail::FastReadLandmarks(
      bytes, DataID, [&Landmarks] { Landmarks.clear(); },
      [&Landmarks](const TLandMark& L) { Landmarks.push_back(L); }, Chunk);
}

// Chunk sizes that put chunk boundaries everywhere, and the default.
constexpr std::size_t kChunks[] = {1, 2, 7, lmfast_detail::kFastReadChunk};

// The cases marked scanned true must be read by the byte scanner with the same result as the
// general reader. The others must be declined, leaving them to the general reader.
TEST(LandMarkFile, UnusualFilesReadAsTheGeneralReaderReadsThem) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n\n<gmlandmarks sig=\"ZOZURirev\" vers=\"1.0\" id=\"s\">\n";
  const std::string tooLong(MaxTagTextLength, 'x');
  const struct {
    const char* what;
    std::string text;
    const char16_t* id;
    // The landmark on a header line is not read, so that case gives only the empty <landmark />
    // with class 0. Bytes that are not valid UTF-8 come back one character per byte, as shown. A
    // tab inside a value comes back as a blank.
    bool scanned;  // taken by the byte scanner, not declined
    std::vector<int> classes;
    const char16_t* firstCaption;
  } cases[] = {
      {"the writer's form",
       head + "<landmark class=\"1\" captext=\"a > b\" />\n</gmlandmarks>\n",
       u"s",
       true,
       {1},
       u"a > b"},
      {"repeated blanks, no end tag",
       head + "<landmark   class=\"2\"  captext=\"c\"/>",
       u"",
       true,
       {2},
       u"c"},
      {"invalid UTF-8",
       head + "<landmark class=\"3\" captext=\"\xE4\xFC \xE2\x82\" />\n",
       u"s",
       true,
       {3},
       u"\u00E4\u00FC \u00E2\u201A"},
      {"another set",
       head + "<landmark class=\"1\" />\n</gmlandmarks>\n" +
           "<gmlandmarks sig=\"ZOZURirev\" id=\"t\">\r\n<landmark class=\"5\" />",
       u"T",
       true,
       {5},
       u""},
      {"a landmark on the header line",
       "<gmlandmarks sig=\"ZOZURirev\" id=\"s\"><landmark class=\"9\" />\r<landmark />",
       u"s",
       true,
       {0},
       u""},
      {"odd values",
       head + "<landmark class=\"+7\" date=\"20241301000000\" lat=\"-0\" />",
       u"s",
       true,
       {7},
       u""},
      {"a comment",
       head + "<landmark class=\"1\" /><!-- <landmark class=\"9\" /> -->\n" +
           "<landmark class=\"2\" />",
       u"s",
       false,
       {1, 2},
       u""},
      {"CDATA",
       head + "<![CDATA[<landmark class=\"9\" />]]><landmark class=\"4\" />",
       u"s",
       false,
       {4},
       u""},
      {"tabs and line ends in a tag",
       head + "<landmark\tclass=\"3\"\r\n captext=\"a\tb\" />",
       u"s",
       false,
       {3},
       u"a b"},
      {"a repeated attribute",
       head + "<landmark class=\"4\" class=\"5\" />",
       u"s",
       false,
       {4},
       u""},
      {"values without quotes", head + "<landmark class=6 captext=x />", u"s", false, {6}, u"x"},
      {"a truncated tag",
       head + "<landmark class=\"1\" />\n<landmark class=\"2\" captext=\"ab",
       u"s",
       false,
       {1},
       u""},
      {"a tag name in capitals", head + "<LANDMARK class=\"8\" />", u"s", false, {8}, u""},
      {"a decimal comma and blanks",
       head + "<landmark class=\" 7\" lat=\"1,5\" long=\"5.\" alti=\"1e99999\" />",
       u"s",
       false,
       {7},
       u""},
      {"a hexadecimal prefix",
       head + "<landmark class=\"1\" colorfg=\"0x1F\" />",
       u"s",
       false,
       {1},
       u""},
      {"an over-long tag",
       head + "<landmark class=\"2\" captext=\"" + tooLong + "\" />",
       u"s",
       false,
       {2},
       nullptr},
      {"no such set", head + "<landmark class=\"1\" />", u"u", true, {}, u""},
  };
  TTempDir dir;
  const String file = dir.File("unusual.xml");
  for (const auto& c : cases) {
    WriteAll(file, c.text);
    TListFixture general;
    TTextFile in;
    in.Reset(file);
    const bool found = general.list.ReadLandMarksFromOpenXMLFile(in, c.id);
    in.Close();
    EXPECT_EQ(Classes(general.list), c.classes) << c.what;
    // A null firstCaption skips the caption check, which the over-long tag case uses.
    if (c.firstCaption != nullptr && !c.classes.empty()) {
      EXPECT_EQ(general.list.LandMark(1).Caption.Text.ToString(), String(c.firstCaption)) << c.what;
    }

    for (const std::size_t chunk : kChunks) {
      std::vector<TLandMark> scanned;
      const lmfast_detail::TFastRead result = ScanFile(file, c.id, scanned, chunk);
      EXPECT_EQ(result != lmfast_detail::TFastRead::Declined, c.scanned) << c.what << " " << chunk;
      if (result != lmfast_detail::TFastRead::Declined) {
        // When the scanner takes the file, it must find the set exactly when the general reader
        // does. Otherwise it must leave only the seeded default landmark.
        EXPECT_EQ(result == lmfast_detail::TFastRead::Read, found) << c.what;
        ExpectSameBits(scanned, found ? general.All() : std::vector<TLandMark>{TLandMark{}},
                       c.what);
      }
    }

    TListFixture loaded;
    // LoadLandMarks must agree with the general reader whichever path it takes.
    EXPECT_EQ(loaded.list.LoadLandMarks(file, c.id), found) << c.what;
    if (found) ExpectSameBits(loaded.All(), general.All(), c.what);
  }
}

TEST(LandMarkFile, WrittenFilesTakeTheByteScannerAndReadBackExactly) {
  TTempDir dir;
  std::mt19937_64 gen(1302);
  TListFixture f;
  for (int i = 0; i < 500; ++i) f.Add(RandomLandmark(gen));
  TLandMark edge = RandomLandmark(gen);
  edge.Latitude = std::numeric_limits<double>::denorm_min();
  edge.Longitude = -std::numeric_limits<double>::max();
  edge.Altitude = -0.0;
  // The caption holds text that looks like an end tag, a comment start and a CDATA end, followed
  // by a no-break space. The identifier starts with a character outside the BMP and ends with a
  // blank.
  edge.Caption.Text = u" /gmlandmarks> !-- ]]> & x=/y\u00A0";
  edge.Identifier = u"\U0001F600 id ";
  f.Add(edge);
  f.Add(TLandMark{});
  const String file = dir.File("written.xml");
  f.list.SaveLandmarks(file, u"w");

  for (const std::size_t chunk : kChunks) {
    std::vector<TLandMark> scanned;
    // The file was saved as "w" and is scanned as "W".
    ASSERT_EQ(ScanFile(file, u"W", scanned, chunk), lmfast_detail::TFastRead::Read) << chunk;
    ExpectSameBits(scanned, f.All(), "scanned");
  }
  TListFixture loaded;
  ASSERT_TRUE(loaded.list.LoadLandMarks(file, u"w"));
  ExpectSameBits(loaded.All(), f.All(), "loaded");
  EXPECT_EQ(loaded.events, 0);
}

TEST(LandMarkFile, ReadErrorsOfTheByteScannerLeaveTheReadingToTheTextFile) {
  TTempDir dir;
  TListFixture f;
  f.Add(Sample());
  f.Add(TLandMark{});
  const String file = dir.File("faults.xml");
  f.list.SaveLandmarks(file, u"x");
  // With SetIOFault(0) the load must still succeed. ClearIOFault then returns the number of I/O
  // steps it counted, and each of those steps is failed in turn below.
  SetIOFault(0);
  TListFixture counted;
  ASSERT_TRUE(counted.list.LoadLandMarks(file, u"x"));
  const int64_t steps = ClearIOFault();
  ASSERT_GE(steps, 3);  // open, a read, the read at the end
  for (int64_t n = 1; n <= steps; ++n) {
    TListFixture back;
    SetIOFault(n);
    // A fault at any step must still give the full list, because the text-file reader takes over
    // the reading.
    const bool found = back.list.LoadLandMarks(file, u"x");
    ClearIOFault();
    EXPECT_TRUE(found) << n;
    ExpectSameBits(back.All(), f.All(), "after a fault");
  }
}

TEST(LandMarkFile, AttributeListAnswersAsTheAttributeScan) {
  // The texts include names differing only in case, blanks around =, a repeated name, an empty
  // value, a quote left open, a name missing before =, and values that run into the next name.
  // Every name, the empty one too, must give the same answer as XMLAttributeValue.
  const char16_t* const texts[] = {
      u"",           u"a=1 A=2 b=\"x y\"", u" B = \"q\"  c=", u"a==1 b=2",
      u"a=1=2 b=3",  u"\"q\"=1 r=2",       u"x=\"1",          u"a=1 b",
      u"a=\"\" a=5", u"c=\"=>\"\"d=4"};
  for (const char16_t* text : texts) {
    const lmxml_detail::TAttributeList list(text);
    for (const char* name : {"a", "b", "c", "d", "r", "x", ""}) {
      EXPECT_EQ(list.Value(name), XMLAttributeValue(text, Utf8ToString(name)))
          << StringToUtf8(text) << " / " << name;
    }
  }
}

}  // namespace
}  // namespace zyl
