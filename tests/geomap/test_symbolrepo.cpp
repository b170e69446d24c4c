// The symbol repository: entries, backup, copies and its XML data set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "calib_test_util.h"
#include "geomap/zyl_symbols.h"
#include "platform/rtl/zyl_exception.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::ReadAll;
using testing::TTempDir;
using testing::WriteAll;

// The fields are given in the order Kind, size, foreground colour, background colour, transparent,
// dir, leng, which the attribute order in the stored file below matches.
TSymbol MakeSymbol(TLandMarkElement Kind, const String& Name, int32_t Category) {
  TSymbol s;
  s.Properties = {Kind, 5, 0x00123456, 0xFF00FF00, true, -45, 30};
  s.Name = Name;
  s.Category = Category;
  return s;
}

// A repository of Count entries; entry i has category i.
void Fill(TSymbolRepository& Repo, int32_t Count) {
  // The size is set first because SetSymbols ignores any index beyond NumEntries.
  Repo.SetNumEntries(Count);
  for (int32_t i = 1; i <= Count; ++i) Repo.SetSymbols(i, MakeSymbol(lmSquare, u"s", i));
}

// The category sequence serves as a compact fingerprint of which entries are present and in what
// order.
std::vector<int32_t> Categories(const TSymbolRepository& Repo) {
  std::vector<int32_t> c;
  for (int32_t i = 1; i <= Repo.NumEntries(); ++i) c.push_back(Repo.Symbols(i).Category);
  return c;
}

TEST(SymbolRepository, DefaultSymbolIsABlackCrossOnRed) {
  const TSymbol d = DefaultSymbolRecord();
  // The default is a cross of size 8 with colours 0x000000 and 0x0000FF, not transparent, dir 90
  // and leng 40.
  const TSymbolProperties expected{lmCross, 8, 0x000000, 0x0000FF, false, 90, 40};
  EXPECT_EQ(d.Properties, expected);
  EXPECT_TRUE(d.Name.Empty());
  EXPECT_EQ(d.Category, 0);
}

TEST(SymbolRepository, IndexesOutsideTheEntriesReadTheDefaultAndIgnoreWrites) {
  TSymbolRepository repo(nullptr);
  EXPECT_EQ(repo.NumEntries(), 0);
  EXPECT_EQ(repo.Symbols(1), DefaultSymbolRecord());
  Fill(repo, 3);
  // This covers zero, a negative index, one past the end and both int32 extremes: every one reads
  // as the default record and every write is dropped.
  for (const int32_t ix : {0, -1, 4, INT32_MIN, INT32_MAX}) {
    repo.SetSymbols(ix, MakeSymbol(lmSpade, u"x", 99));
    EXPECT_EQ(repo.Symbols(ix), DefaultSymbolRecord()) << ix;
  }
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{1, 2, 3}));
  // GetValues is expected to return the same record as Symbols.
  EXPECT_EQ(repo.GetValues(2), repo.Symbols(2));
}

TEST(SymbolRepository, NumEntriesKeepsTheFirstAndAddsAllZeroEntries) {
  TSymbolRepository repo(nullptr);
  Fill(repo, 5);
  repo.SetNumEntries(3);
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{1, 2, 3}));
  repo.SetNumEntries(5);
  // Growing the repository appends value-initialised TSymbol{} entries, not DefaultSymbolRecord(),
  // so their category is 0.
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{1, 2, 3, 0, 0}));
  EXPECT_EQ(repo.Symbols(4), TSymbol{});
  // A value-initialised Kind is lmPlus, so lmPlus is the zero enumerator, and grown entries differ
  // from the lmCross default.
  EXPECT_EQ(repo.Symbols(5).Properties.Kind, lmPlus);
  // A negative count is ignored and the five entries stay; zero empties the repository.
  repo.SetNumEntries(-1);
  EXPECT_EQ(repo.NumEntries(), 5);
  repo.SetNumEntries(0);
  EXPECT_EQ(repo.NumEntries(), 0);
  EXPECT_EQ(repo.Symbols(1), DefaultSymbolRecord());
}

TEST(SymbolRepository, BackupClearRestore) {
  TSymbolRepository repo(nullptr);
  Fill(repo, 4);
  repo.Backup();
  // Clear keeps the count of 4 but resets each entry to the default record.
  repo.Clear();
  EXPECT_EQ(repo.NumEntries(), 4);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(repo.Symbols(i), DefaultSymbolRecord()) << i;
  repo.SetNumEntries(7);
  // Restore brings back both the count and the contents from the backup, even after the resize to
  // 7.
  repo.Restore();
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(repo.Symbols(1), MakeSymbol(lmSquare, u"s", 1));

  TSymbolRepository fresh(nullptr);
  Fill(fresh, 3);
  fresh.Restore();  // no backup taken: empties
  EXPECT_EQ(fresh.NumEntries(), 0);
  EXPECT_EQ(fresh.Symbols(1), DefaultSymbolRecord());
}

TEST(SymbolRepository, AssignMakesIndependentCopies) {
  TSymbolRepository a(nullptr);
  Fill(a, 2);
  // The backup holds two entries while a holds three, so a restore of b can show that the backup
  // was copied along with the entries.
  a.Backup();
  Fill(a, 3);
  TSymbolRepository b(nullptr);
  b.Assign(&a);
  EXPECT_EQ(Categories(b), Categories(a));
  b.SetSymbols(1, MakeSymbol(lmCircle, u"changed", 77));
  // Each side is changed in turn to show that neither copy shares storage with the other.
  EXPECT_EQ(a.Symbols(1), MakeSymbol(lmSquare, u"s", 1));
  a.SetSymbols(2, MakeSymbol(lmCircle, u"changed", 88));
  EXPECT_EQ(b.Symbols(2), MakeSymbol(lmSquare, u"s", 2));
  b.Restore();  // the backup came along
  EXPECT_EQ(Categories(b), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(a.NumEntries(), 3);

  // AssignTo hands over to the destination's Assign; the other way round too.
  TSymbolRepository c(nullptr);
  a.AssignTo(&c);
  // The 88 comes from a's entry 2, which was changed above, so AssignTo copies the current state.
  EXPECT_EQ(Categories(c), (std::vector<int32_t>{1, 88, 3}));
  // Assign is called through the TPersistent base to show that it still recognises a repository.
  TPersistent* asPersistent = &a;
  TSymbolRepository d(nullptr);
  d.Assign(asPersistent);
  EXPECT_EQ(Categories(d), Categories(a));
  // Assigning a repository to itself leaves its three entries in place.
  a.Assign(&a);
  EXPECT_EQ(a.NumEntries(), 3);

  TPersistent other;
  // A plain TPersistent or a null source raises EConvertError, and a is left untouched.
  EXPECT_THROW(a.Assign(&other), EConvertError);
  EXPECT_THROW(a.AssignTo(&other), EConvertError);
  EXPECT_THROW(a.Assign(nullptr), EConvertError);
  EXPECT_EQ(a.NumEntries(), 3);
}

TEST(SymbolRepository, StoreOnFileWritesTheDataSetLineByLine) {
  TTempDir dir;
  TSymbolRepository repo(nullptr);
  repo.SetNumEntries(2);
  // The name holds & and >, which the expected output shows are written without escaping.
  repo.SetSymbols(1, MakeSymbol(lmPlus, u"Summit & peak > 2", -7));
  TSymbol second = DefaultSymbolRecord();
  // Only transparency changes from the default, so the second line shows transp="TRUE" next to the
  // default values.
  second.Properties.Transparent = true;
  repo.SetSymbols(2, second);
  const String file = dir.File("s.xml");
  repo.StoreOnFile(file, u"Set A");
  // The expected output shows colours as eight uppercase hex digits, kinds as words, and one
  // self-closing symbol tag per line under a fixed three-line header.
  EXPECT_EQ(ReadAll(file),
            "<?xml version=\"1.0\"?>\n"
            "\n"
            "<!-- TGeoMap Landmark Repository / ZYL Component Suite -->\n"
            "<lmsymbols sig=\"ZOZURirev\" vers=\"1.0\" id=\"Set A\">\n"
            "<symbol element=\"Plus\" name=\"Summit & peak > 2\" category=\"-7\" "
            "colorfg=\"00123456\" colorbg=\"FF00FF00\" size=\"5\" transp=\"TRUE\" dir=\"-45\" "
            "leng=\"30\" />\n"
            "<symbol element=\"Cross\" name=\"\" category=\"0\" colorfg=\"00000000\" "
            "colorbg=\"000000FF\" size=\"8\" transp=\"TRUE\" dir=\"90\" leng=\"40\" />\n"
            "</lmsymbols>\n");
}

TEST(SymbolRepository, EveryKindAndFieldReadsBack) {
  TTempDir dir;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int32_t> anyInt(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<uint32_t> anyColor;
  // The letters include &, >, ', = and non-ASCII characters but no double quote, tab or line
  // break, which StoreOnFile refuses.
  const String letters = u"aZ09 &>='/äöüßé€";
  TSymbolRepository repo(nullptr);
  // This gives two entries for every kind from 0 through lmUserDef.
  repo.SetNumEntries(2 * (lmUserDef + 1));
  for (int32_t i = 1; i <= repo.NumEntries(); ++i) {
    TSymbol s;
    s.Properties = {static_cast<TLandMarkElement>((i - 1) % (lmUserDef + 1)),
                    anyInt(gen),
                    anyColor(gen),
                    anyColor(gen),
                    i % 2 == 0,
                    anyInt(gen),
                    anyInt(gen)};
    String name;
    // The first name is 40 characters long, the most that round-trips, since the reader cuts
    // longer names to 40 as the attribute test below shows.
    const size_t length = i == 1 ? 40 : static_cast<size_t>(gen() % 41);
    for (size_t k = 0; k < length; ++k) name += letters[gen() % letters.size()];
    s.Name = name;
    s.Category = anyInt(gen);
    repo.SetSymbols(i, s);
  }
  const String file = dir.File("all.xml");
  repo.StoreOnFile(file, u"k");
  EXPECT_NE(ReadAll(file).find("element=\"User-Defined\""), std::string::npos);
  TSymbolRepository back(nullptr);
  // The set is stored as "k" and read as "K", so the identifier is matched without regard to case.
  ASSERT_TRUE(back.LoadFromFile(file, u"K"));
  ASSERT_EQ(back.NumEntries(), repo.NumEntries());
  for (int32_t i = 1; i <= repo.NumEntries(); ++i) EXPECT_EQ(back.Symbols(i), repo.Symbols(i)) << i;
}

TEST(SymbolRepository, UnwritableNamesAreRefusedBeforeTheFileIsTouched) {
  TTempDir dir;
  const String file = dir.File("keep.xml");
  // The file is seeded with "old" so that the check after each case can show it was never opened
  // for writing.
  WriteAll(file, "old");
  const struct {
    String name;
    String id;
    const char* error;
  } cases[] = {
      {u"say \"hi\"", u"a",
       "Component \"Repo\": cannot store the symbols: the name of symbol 2 holds a double quote"},
      {u"tab\there", u"a", "the name of symbol 2 holds a tab"},
      {u"a\nb", u"a", "the name of symbol 2 holds a line break"},
      {u"ok", u"x\"y", "cannot store the symbols: the identifier holds a double quote"},
  };
  for (const auto& c : cases) {
    TSymbolRepository repo(nullptr);
    repo.SetName(u"Repo");
    Fill(repo, 2);
    TSymbol s = repo.Symbols(2);
    s.Name = c.name;
    repo.SetSymbols(2, s);
    // The message names the component and the 1-based index of the offending symbol, and the check
    // looks for it as a substring.
    EXPECT_NE(GeoMapErrorOf([&] { repo.StoreOnFile(file, c.id); }).find(c.error), std::string::npos)
        << c.error;
    EXPECT_EQ(ReadAll(file), "old");
  }
}

// Two sets a and b, the second one's first symbol on its header line, a
// foreign tag and a closing "/geomap" that ends set b early.
const char* const kTwoSets =
    "<?xml version=\"1.0\"?>\n"
    "<lmsymbols sig=\"ZOZURirev\" vers=\"1.0\" id=\"a\">\n"
    "<symbol element=\"square\" name=\"a1\" category=\"1\" />\n"
    "<calline type=\"parallel\"><symbol element=\"CIRCLE\" name=\"a2\" category=\"2\" />\n"
    "</lmsymbols>\n"
    "<lmsymbols sig=\"ZOZURirev\" vers=\"1.0\" id=\" B \"><symbol name=\"b0\" />\n"
    "<symbol name=\"b1\" category=\"3\" />\n"
    "</geomap>\n"
    "<symbol name=\"b2\" category=\"4\" />\n"
    "</lmsymbols>\n";

TEST(SymbolRepository, ReadsTheRequestedSetOnly) {
  TTempDir dir;
  const String file = dir.File("two.xml");
  WriteAll(file, kTwoSets);
  const struct {
    String id;
    std::vector<String> names;
  } cases[] = {{u"a", {u"a1", u"a2"}}, {u"", {u"a1", u"a2"}}, {u"b", {u"b1"}}, {u"B", {u"b1"}}};
  for (const auto& c : cases) {
    TSymbolRepository repo(nullptr);
    // The repository starts with five entries to show that a load replaces all of them.
    Fill(repo, 5);
    ASSERT_TRUE(repo.LoadFromFile(file, c.id));
    std::vector<String> names;
    for (int32_t i = 1; i <= repo.NumEntries(); ++i) names.push_back(repo.Symbols(i).Name);
    // Set a keeps a2 although it follows a foreign tag, while set b gives only b1: b0 on the
    // header line is skipped, and b2 after "</geomap>" is not reached.
    EXPECT_EQ(names, c.names);
  }
}

TEST(SymbolRepository, NoSuchSetOrFileLeavesTheEntries) {
  TTempDir dir;
  const String file = dir.File("two.xml");
  WriteAll(file, kTwoSets);
  // The signature here differs from the one StoreOnFile writes, so the set is not accepted.
  WriteAll(dir.File("nosig.xml"), "<lmsymbols sig=\"ZOZURire\" id=\"a\">\n<symbol />\n");
  TSymbolRepository repo(nullptr);
  Fill(repo, 2);
  EXPECT_FALSE(repo.LoadFromFile(file, u"c"));
  EXPECT_FALSE(repo.LoadFromFile(dir.File("nosig.xml"), u""));
  EXPECT_FALSE(repo.LoadFromFile(dir.File("missing.xml"), u""));
  // Each of the three failed loads leaves the two entries as they were.
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{1, 2}));
}

TEST(SymbolRepository, ReadingGoesOnFromTheFilesPosition) {
  TTempDir dir;
  const String file = dir.File("two.xml");
  WriteAll(file, kTwoSets);
  // A single open file is shared by all three reads, and each read carries on from where the
  // previous one stopped.
  TTextFile f;
  f.Reset(file);
  TSymbolRepository repo(nullptr);
  ASSERT_TRUE(repo.ReadFromOpenXMLFile(f, u""));
  EXPECT_EQ(repo.NumEntries(), 2);
  ASSERT_TRUE(repo.ReadFromOpenXMLFile(f, u""));  // the next set: b
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{3}));
  // No set remains after b, so the read fails and the entries from b stay.
  EXPECT_FALSE(repo.ReadFromOpenXMLFile(f, u"a"));
  EXPECT_EQ(Categories(repo), (std::vector<int32_t>{3}));
}

TEST(SymbolRepository, AttributeValuesAsTheReaderTakesThem) {
  const struct {
    const char* attributes;
    TSymbol expected;
  } cases[] = {
      {"", {{lmCross, 0, 0, 0, false, 0, 0}, u"", 0}},
      {"element=\"PLUS\" transp=\"xTrUex\" size=\"12abc\" dir=\"-5\" leng=\" 9\"",
       {{lmPlus, 12, 0, 0, true, -5, 9}, u"", 0}},
      {"element=\"user-defined\" transp=\"1\" colorfg=\"ff\" colorbg=\"0x1A\" category=\"x\"",
       {{lmUserDef, 0, 0xFF, 0x1A, false, 0, 0}, u"", 0}},
      {"element=\"bogus\" name=\"12345678901234567890123456789012345678901234567890\"",
       {{lmCross, 0, 0, 0, false, 0, 0}, u"1234567890123456789012345678901234567890", 0}},
      {"ELEMENT=\"ArrowTo\" Name=\"x=y z\" category=\"2147483648\"",
       {{lmArrowTo, 0, 0, 0, false, 0, 0}, u"x=y z", INT32_MAX}},
  };
  TTempDir dir;
  // The header has no vers attribute, and the set is still accepted.
  std::string text = "<lmsymbols sig=\"ZOZURirev\" id=\"t\">\n";
  for (const auto& c : cases) text += std::string("<symbol ") + c.attributes + " />\n";
  WriteAll(dir.File("t.xml"), text);
  TSymbolRepository repo(nullptr);
  ASSERT_TRUE(repo.LoadFromFile(dir.File("t.xml"), u"t"));
  ASSERT_EQ(repo.NumEntries(), static_cast<int32_t>(std::size(cases)));
  for (int32_t i = 1; i <= repo.NumEntries(); ++i) {
    EXPECT_EQ(repo.Symbols(i), cases[i - 1].expected) << cases[i - 1].attributes;
  }
}

// The 2345 entries go past a thousand, and they must all read back in order.
TEST(SymbolRepository, ReadsMoreThanAThousandEntries) {
  TTempDir dir;
  TSymbolRepository repo(nullptr);
  Fill(repo, 2345);
  const String file = dir.File("many.xml");
  repo.StoreOnFile(file, u"m");
  TSymbolRepository back(nullptr);
  ASSERT_TRUE(back.LoadFromFile(file, u"m"));
  EXPECT_EQ(Categories(back), Categories(repo));
}

}  // namespace
}  // namespace zyl
