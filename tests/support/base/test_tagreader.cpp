// The tag readers on text files and streams (every input is read both ways
// and the two readers must agree), and WriteLnStream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "support/zyl_streams.h"
#include "support/zyl_zylbase.h"

namespace zyl {
namespace {

// The library's tag list; the last entry is the end-of-input sentinel.
const String kTags[] = {u"geomap",     u"/geomap",     u"calline",      u"corners",
                        u"resolution", u"gmlandmarks", u"/gmlandmarks", u"landmark",
                        u"calquads",   u"lmsymbols",   u"/lmsymbols",   u"symbol",
                        u"utmzone",    u"utmsouth",    u"ellipsoid",    u"invalidtag"};
// Index of "invalidtag", the last of the 16 entries; the readers return it at the end of input.
constexpr int32_t kHighest = 15;

// One reading: the returned index plus both output strings; the defaulted == lets EXPECT_EQ
// compare whole readings.
struct Tag {
  int32_t Index;
  String Attributes;
  String Content;
  friend bool operator==(const Tag&, const Tag&) = default;
};

// Lets gtest print a reading as UTF-8 text when a check fails.
void PrintTo(const Tag& t, std::ostream* os) {
  *os << "{" << t.Index << ", \"" << StringToUtf8(t.Attributes) << "\", \""
      << StringToUtf8(t.Content) << "\"}";
}

// Each test gets a fresh folder from mkdtemp; WriteFile always writes doc.xml there and replaces
// any earlier content.
class TagReader : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zylbase-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  String WriteFile(const std::string& Bytes) const {
    const std::string name = Dir + "/doc.xml";
    std::ofstream(name, std::ios::binary) << Bytes;
    return Utf8ToString(name);
  }

  // Rewinds to 0 after writing, so the reader starts at the first byte.
  static TMemoryStream* Fill(TMemoryStream& s, const std::string& Bytes) {
    s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    s.SetPosition(0);
    return &s;
  }

  // Every tag up to the sentinel, read from a text file, a memory stream and
  // a file stream holding Bytes; the readings must agree. Also checks that
  // the sentinel repeats and leaves both outputs empty.
  std::vector<Tag> ReadAll(const std::string& Bytes) const {
    TTextFile file;
    file.Reset(WriteFile(Bytes));
    TMemoryStream memory;
    Fill(memory, Bytes);
    // Opens the same file the text reader has open, with its own read position.
    TFileStream onDisk(file.FileName(), fmOpenRead);
    std::vector<Tag> tags;
    // Caps the loop at Bytes.size() + 2 readings, so a reader that never returns the sentinel ends
    // the loop instead of hanging.
    for (size_t guard = 0; guard <= Bytes.size() + 1; ++guard) {
      Tag f, m, d;
      f.Index = ReadNextTagInTextFile(file, kTags, kHighest, f.Attributes, f.Content);
      m.Index = ReadNextTagInStream(&memory, kTags, kHighest, m.Attributes, m.Content);
      d.Index = ReadNextTagInStream(&onDisk, kTags, kHighest, d.Attributes, d.Content);
      EXPECT_EQ(f, m) << "text file and memory stream differ at tag " << tags.size();
      EXPECT_EQ(f, d) << "text file and file stream differ at tag " << tags.size();
      // The sentinel is not stored; the result holds only real tags.
      if (f.Index == kHighest) break;
      tags.push_back(f);
    }
    for (int repeat = 0; repeat < 2; ++repeat) {
      // The outputs start as "stale" to show that a sentinel reading empties them rather than
      // leaving old values.
      Tag f{-1, u"stale", u"stale"}, m{-1, u"stale", u"stale"};
      f.Index = ReadNextTagInTextFile(file, kTags, kHighest, f.Attributes, f.Content);
      m.Index = ReadNextTagInStream(&memory, kTags, kHighest, m.Attributes, m.Content);
      EXPECT_EQ(f, (Tag{kHighest, u"", u""}));
      EXPECT_EQ(m, (Tag{kHighest, u"", u""}));
    }
    // Once the sentinel is returned, both streams stand at their end.
    EXPECT_EQ(memory.Position(), memory.Size());
    EXPECT_EQ(onDisk.Position(), onDisk.Size());
    return tags;
  }

  std::string Dir;
};

// Replaces each '\n' with Eol, so one document can be tried with LF, CRLF and CR.
std::string WithLineEnds(const std::string& Text, const std::string& Eol) {
  std::string out;
  for (char c : Text) out += c == '\n' ? Eol : std::string(1, c);
  return out;
}

// A calibration-like document: header line, point groups over several lines,
// comments with markup in them, unknown and self-closing tags, a tag name in
// capitals, a quoted '>' and a tag that spans lines.
const char kDocument[] =
    "<?xml version=\"1.0\"?>\n"
    "\n"
    "<!-- TGeoMap Calibration / ZYL Component Suite -->\n"
    "<geomap sig=\"ZOZURirev\" vers=\"1.0\" id=\"a\" model=\"utm\" map=\"m.jpg\" caption=\"C\">\n"
    "<corners>\n"
    "[47.50000,16.00000] [47.00000,16.00000] \n"
    "[47.00000,17.00000] [47.50000,17.00000] \n"
    "</corners>\n"
    "<resolution>12.500</resolution>\n"
    "<!-- a <calline> in a comment -- and a > -->\n"
    "<unknown attr=\"1\">skipped <b>text</b></unknown>\n"
    "<utmzone>33</utmzone>\n"
    "<UTMSouth>TRUE</utmsouth>\n"
    "<ellipsoid>gelWGS84</ellipsoid>\n"
    "<calline type=\"meridian\" value=\"16,5\" npoints=\"3\">\n"
    "[10,20] [11,\n"
    "21] [12,22] \n"
    "</calline>\n"
    "<landmark lat=\"1\" captext=\"a > b\" />\n"
    "<symbol\n"
    "  name=\"two\tlines\" size=\"3\"/>\n"
    "</geomap >\n";

// Content runs from a tag's '>' to the next '<', so most tags here get just the line end. Names
// match regardless of case (UTMSouth gives 13), and comments, the unknown tag and unlisted closing
// tags are skipped. Attributes lose the white space in front and the self-closing slash, and the
// tab inside the symbol's value comes back as a space.
const std::vector<Tag> kDocumentTags = {
    {0, u"sig=\"ZOZURirev\" vers=\"1.0\" id=\"a\" model=\"utm\" map=\"m.jpg\" caption=\"C\"",
     u"\n"},
    {3, u"",
     u"\n[47.50000,16.00000] [47.00000,16.00000] \n[47.00000,17.00000] [47.50000,17.00000] \n"},
    {4, u"", u"12.500"},
    {12, u"", u"33"},
    {13, u"", u"TRUE"},
    {14, u"", u"gelWGS84"},
    {2, u"type=\"meridian\" value=\"16,5\" npoints=\"3\"", u"\n[10,20] [11,\n21] [12,22] \n"},
    {7, u"lat=\"1\" captext=\"a > b\"", u"\n"},
    {11, u"name=\"two lines\" size=\"3\"", u"\n"},
    {1, u"", u"\n"},
};

TEST_F(TagReader, CalibrationDocumentWithAnyLineEnd) {
  // The expected content holds plain "\n" for all three kinds of line end, so the readers turn
  // CRLF and CR into '\n'.
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(eol)));
    EXPECT_EQ(ReadAll(WithLineEnds(kDocument, eol)), kDocumentTags);
  }
}

TEST_F(TagReader, ContinuesAfterAHeaderLineReadAsALine) {
  const std::string doc = kDocument;
  TTextFile file;
  file.Reset(WriteFile(doc));
  String line, attributes, content;
  // ReadLn reads up to and including the geomap line, so the tag reader must carry on from a text
  // file left in mid-file by line reading; the next listed tag is corners, index 3.
  do {
    ASSERT_TRUE(file.ReadLn(line));
  } while (line.find(u"<geomap") == String::npos);
  EXPECT_EQ(ReadNextTagInTextFile(file, kTags, kHighest, attributes, content), 3);

  TMemoryStream stream;
  Fill(stream, doc);
  // The stream reader may start at any byte offset, here right on "<corners>".
  stream.SetPosition(static_cast<int64_t>(doc.find("<corners>")));
  EXPECT_EQ(ReadNextTagInStream(&stream, kTags, kHighest, attributes, content), 3);
  EXPECT_EQ(content, kDocumentTags[1].Content);
  // The stream stands on the '<' of the next tag, ready for a line reader.
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(doc.find("</corners>")));
}

TEST_F(TagReader, MultiByteTextAndStreamPosition) {
  std::string longText;  // characters of 3 and 4 bytes across many read-ahead refills
  String longDecoded;
  for (int i = 0; i < 3000; ++i) {
    // Each repeat adds 7 bytes and 3 UTF-16 units, because the 4-byte character becomes a
    // surrogate pair; 3000 repeats make 21000 bytes.
    longText += "\xE2\x82\xAC\xF0\x9F\x98\x80";
    longDecoded += u"\u20AC\U0001F600";
  }
  struct Case {
    std::string Bytes;
    Tag Expected;
  };
  const Case cases[] = {
      // "é" (2 bytes), "€" (3), U+1F600 (4), then a lone Windows-1252 byte.
      {"<symbol a=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80\xE9",
       {11, u"a=\"\u00E9\"", u"\u20AC\U0001F600\u00E9"}},
      {"<corners>" + longText, {3, u"", longDecoded}},
      {"<symbol a=\"" + longText + "\">", {11, u"a=\"" + longDecoded + u"\"", u""}},
  };
  for (const Case& c : cases) {
    // The three bytes put in front must not appear in any reading; the trailing "<corners>" gives
    // the second reading and a mark for the position check.
    const std::string doc = "\xEF\xBB\xBF" + c.Bytes + "<corners>";
    EXPECT_EQ(ReadAll(doc), (std::vector<Tag>{c.Expected, {3, u"", u""}}));
    TMemoryStream stream;
    Fill(stream, doc);
    Tag t;
    t.Index = ReadNextTagInStream(&stream, kTags, kHighest, t.Attributes, t.Content);
    // "<corners>" is 9 bytes, so after the first tag the stream stands on its '<' even though the
    // reader reads ahead.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(doc.size() - 9));  // on "<corners>"
  }
}

TEST_F(TagReader, MalformedAndHostileInput) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<Tag> Expected;
  };
  // Built with an explicit length of 8 because the bytes include zeros.
  const std::string junk("\x00\xFF<\x01\x80>\xFE\x00", 8);
  // A tag, comment or instruction cut off by the end of input gives no reading, only the sentinel.
  // After a broken start (a '<' followed by a space, an empty "<>", an unclosed quote, a '<'
  // inside a tag) reading resumes at the next '<'. A name must match a listed one in full, and a
  // zero byte inside content is kept rather than ending it.
  const Case cases[] = {
      {"empty input", "", {}},
      {"truncated tag", "<calline type=", {}},
      {"truncated tag with attributes",
       "<corners>x\n<calline type=\"meridian\" value=\"3\"",
       {{3, u"", u"x\n"}}},
      {"unterminated comment", "<!-- <calline> never closed", {}},
      {"unterminated processing instruction", "<?xml <corners>", {}},
      {"bare '<' at the end", "text <", {}},
      {"comment ends only at -->", "<!-- a -- > <b> --->x<corners>y", {{3, u"", u"y"}}},
      {"'<' without a name", "< corners>x<>y<<corners>z", {{3, u"", u"z"}}},
      {"missing closing quote", "<calline type=\"a\n<corners>q", {{3, u"", u"q"}}},
      {"'<' inside a tag", "<calline type=<corners>q", {{3, u"", u"q"}}},
      {"declarations and CDATA",
       "<?xml version=\"1.0\"?><?pi a>b ?><!DOCTYPE x><![CDATA[<corners>]]><corners/>",
       {{3, u"", u""}}},
      {"self-closing forms",
       "<symbol/><symbol   /><symbol a=\"1\"/><symbol a=\"x/\" /><symbol a=b/>",
       {{11, u"", u""},
        {11, u"", u""},
        {11, u"a=\"1\"", u""},
        {11, u"a=\"x/\"", u""},
        {11, u"a=b", u""}}},
      {"names that only start like a listed one",
       "<cornersx>a<corner>b<corners-x>c</ corners>d<CORNERS>e",
       {{3, u"", u"e"}}},
      {"binary junk",
       junk + "<corners a=\"\xE9\">\xC3\xA9" + junk,
       {{3, u"a=\"\u00E9\"", String(u"\u00E9") + u'\0' + u"\u00FF"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadAll(c.Bytes), c.Expected);
  }
}

TEST_F(TagReader, OverlongTextIsCutAndReadingGoesOn) {
  // The same limit cuts both content and attributes.
  const size_t limit = MaxTagTextLength;
  const std::string longText(limit + 10, 'a');
  const std::string longValue(limit, 'v');
  // The content has 10 bytes too many; the attribute text is 3 + limit + 1 long, so cutting it to
  // limit keeps limit - 3 v's and loses the closing quote.
  const std::vector<Tag> tags =
      ReadAll("<corners>" + longText + "<calline x=\"" + longValue + "\">c<utmzone>1");
  ASSERT_EQ(tags.size(), 3u);
  // Compared as booleans: a failure must not print megabytes.
  EXPECT_EQ(tags[0].Content.size(), limit);
  EXPECT_TRUE(tags[0].Content == String(limit, u'a'));
  EXPECT_EQ(tags[1].Attributes.size(), limit);
  EXPECT_TRUE(tags[1].Attributes == u"x=\"" + String(limit - 3, u'v'));
  EXPECT_EQ(tags[1].Content, u"c");
  // After both cuts the following tags still read correctly.
  EXPECT_EQ(tags[2], (Tag{12, u"", u"1"}));
}

TEST_F(TagReader, ReadersWithoutAUsableListOrInput) {
  String attributes, content;
  TMemoryStream stream;
  Fill(stream, "<corners>x</corners>");
  // No list: nothing matches, the input is read to its end.
  EXPECT_EQ(ReadNextTagInStream(&stream, nullptr, 3, attributes, content), 3);
  EXPECT_EQ(stream.Position(), stream.Size());

  // A null stream raises EZYLError; a text file that was never opened raises EInOutError.
  EXPECT_THROW(ReadNextTagInStream(nullptr, kTags, kHighest, attributes, content), EZYLError);
  TTextFile notOpen;
  EXPECT_THROW(ReadNextTagInTextFile(notOpen, kTags, kHighest, attributes, content), EInOutError);
}

TEST_F(TagReader, WriteLnStreamRoundTrip) {
  TMemoryStream stream;
  const String caption = u"Z\u00FCrich \u2713 \U0001F600";
  WriteLnStream(&stream, u"<?xml version=\"1.0\"?>");
  WriteLnStream(&stream, u"<geomap sig=\"ZOZURirev\" caption=\"" + caption + u"\">");
  WriteLnStream(&stream, u"<calline type=\"parallel\">");
  WriteLnStream(&stream, u"[1,2] [3,4] ");
  WriteLnStream(&stream, u"</calline>");
  WriteLnStream(&stream, u"");
  WriteLnStream(&stream, u"</geomap>");

  const std::string bytes(reinterpret_cast<const char*>(stream.Memory()),
                          static_cast<size_t>(stream.Size()));
  // The 21 bytes of the first line, a single '\n', then the next line's '<': nothing in front of
  // the text and a one-byte line end.
  EXPECT_EQ(bytes.substr(0, 23), "<?xml version=\"1.0\"?>\n<");
  EXPECT_NE(bytes.find(StringToUtf8(caption) + "\">\n"), std::string::npos);
  // The empty line becomes a lone '\n': the last 12 bytes are two line ends, "</geomap>" and a
  // final line end.
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "\n\n</geomap>\n");

  const std::vector<Tag> expected = {
      {0, u"sig=\"ZOZURirev\" caption=\"" + caption + u"\"", u"\n"},
      {2, u"type=\"parallel\"", u"\n[1,2] [3,4] \n"},
      {1, u"", u"\n"},
  };
  // Reading back gives the caption unchanged, with its multi-byte characters.
  EXPECT_EQ(ReadAll(bytes), expected);

  // A null stream raises.
  EXPECT_THROW(WriteLnStream(nullptr, u"x"), EZYLError);
}

}  // namespace
}  // namespace zyl
