// File-name helpers and string look-up: tables of names, including names
// that try to leave their folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_filesys.h"
#include "support/zyl_stringl.h"

namespace zyl {
namespace {

struct NameCase {
  const char16_t* In;
  const char16_t* Out;
};

std::string Show(const char16_t* s) { return StringToUtf8(s); }

TEST(FileNames, StripPath) {
  const NameCase cases[] = {
      {u"/maps/world.dat", u"world.dat"},
      {u"C:\\maps\\a.bmp", u"a.bmp"},
      {u"mixed/dir\\x.y", u"x.y"},
      {u"plain.txt", u"plain.txt"},
      {u"/maps/", u""},
      {u"", u""},
      {u"/maps.v2/world", u"world"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(StripPath(c.In), c.Out) << Show(c.In);
}

TEST(FileNames, StripExtension) {
  const NameCase cases[] = {
      {u"/maps/world.dat", u"/maps/world"},
      {u"d:\\out\\area.dat", u"d:\\out\\area"},
      {u"a.tar.gz", u"a.tar"},
      {u"/m.v2/world", u"/m.v2/world"},  // the dot belongs to the folder
      {u"C:\\m.v2\\world", u"C:\\m.v2\\world"},
      {u".bashrc", u".bashrc"},
      {u"/home/u/.bashrc", u"/home/u/.bashrc"},
      {u"/home/u/.cfg.bak", u"/home/u/.cfg"},
      {u"name.", u"name"},
      {u"..", u".."},
      {u"/a/..", u"/a/.."},
      {u"/a/", u"/a/"},
      {u"", u""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(StripExtension(c.In), c.Out) << Show(c.In);
}

TEST(FileNames, ReduceToShortNameCharacters) {
  const NameCase cases[] = {
      {u"New Name!.txt", u"NewName!.txt"},
      {u"AZaz09!#$%&'()-@^_`{}~.", u"AZaz09!#$%&'()-@^_`{}~."},
      {u"a:b*c?d\"e<f>g|h+i,j;k=l[m]n", u"abcdefghijklmn"},
      {u"Z\u00FCrich \u2713 2024\t\r\n", u"Zrich2024"},
      {u"a/b\\c", u"abc"},
      {u"../../etc/passwd", u"....etcpasswd"},  // one leaf name, no separator left
      {u"..\\..\\boot.ini", u"....boot.ini"},
      {u"..", u""},
      {u".", u""},
      {u". ./.", u""},  // only dots remain
      {u"/", u""},
      {u"..a", u"..a"},
      {u"", u""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ReduceStringToFN83CompliantChars(c.In), c.Out) << Show(c.In);
  }
}

TEST(StringLists, StringIxFindsTheFirstExactMatch) {
  const String list[] = {u"gelWGS84", u"gelAiry", u"gelAiry", u"x"};
  struct Case {
    const char16_t* S;
    int32_t Highest;
    int32_t Expected;
  };
  const Case cases[] = {
      {u"gelWGS84", 3, 1}, {u"gelAiry", 3, 2},  {u"x", 3, 4},
      {u"x", 2, 0},        {u"gelwgs84", 3, 0}, {u"gelAiry ", 3, 0},
      {u"", 3, 0},         {u"gelWGS84", 0, 1}, {u"gelWGS84", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringIx(c.S, list, c.Highest), c.Expected) << Show(c.S) << " " << c.Highest;
  }
  EXPECT_EQ(StringIx(u"x", nullptr, 3), 0);
}

// A fresh folder of empty files (and sub-folders, names ending in '/'),
// removed with the object.
struct TFolder {
  std::filesystem::path path;
  explicit TFolder(std::initializer_list<std::string> Entries) {
    path = std::filesystem::temp_directory_path() /
           ("zylbase_names_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    for (const std::string& e : Entries) {
      if (e.back() == '/') {
        std::filesystem::create_directories(path / e);
      } else {
        std::ofstream(path / e) << "x";
      }
    }
  }
  ~TFolder() { std::filesystem::remove_all(path); }
  String Name(const std::string& Rel) const { return Utf8ToString(path.string() + "/" + Rel); }
};

TEST(FileNames, FindFileIgnoringCasePrefersExactThenFirstSorted) {
  // "alps.jpg" is a folder: only files count.
  TFolder dir({"ALPS.JPG", "alps.JPG", "Alps.Jpg", "alps.jpg/", "Bern.png", "Z\xC3\x9Crich.tif",
               "Sub/", "Sub/deep.gif"});
  struct Case {
    std::string asked;
    std::string found;  // "" for none
  };
  const Case cases[] = {
      {"Bern.png", "Bern.png"},  // exact
      {"Alps.Jpg", "Alps.Jpg"},  // exact, although other variants exist
      {"Alps.jpg", "ALPS.JPG"},  // first of ALPS.JPG, Alps.Jpg, alps.JPG in code-unit order
      {"bern.PNG", "Bern.png"},  // the only variant
      {"Z\xC3\x9CRICH.TIF", "Z\xC3\x9Crich.tif"},  // non-ASCII letters must match exactly
      {"z\xC3\xBCrich.tif", ""},                   // \u00FC is not \u00DC
      {"sub/Deep.GIF", ""},                        // the folder must exist as written
      {"Sub/DEEP.gif", "Sub/deep.gif"},
      {"Bern.pn", ""},
      {"Sub/", ""},  // no file name
      {"missing/Bern.png", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFileIgnoringCase(dir.Name(c.asked)), c.found.empty() ? u"" : dir.Name(c.found))
        << c.asked;
  }
  EXPECT_EQ(FindFileIgnoringCase(u""), u"");
}

}  // namespace
}  // namespace zyl
