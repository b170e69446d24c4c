// The geocentric, datum and country subcommands of the zylgeo tool, run as a
// child process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/zylgeo_runner.h"

namespace {

using zyl::testing::RunZylgeo;

// Splits on newlines with getline, so a trailing newline adds no empty element and the count
// equals the printed rows: "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

// Rebuilds the command line, each argument in single quotes, only to label failure messages;
// quotes inside an argument are not escaped.
std::string Join(const std::vector<std::string>& args) {
  std::string s = "zylgeo";
  for (const std::string& a : args) s += " '" + a + "'";
  return s;
}

TEST(ZylgeoDatumCli, ConvertsKnownPoints) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The expectations fix the formatting: by default angles get 9 decimals, and heights and
  // geocentric coordinates get 3; -p N gives N+6 and N (-p 4 gives 10 and 4, -p 6 gives 12 and 6).
  // The two axis cases land 100 m past the south pole and on the equator at longitude 180. A datum
  // to itself echoes its input, and --from X, -f X and --from=X are all accepted.
  const Case cases[] = {
      {{"geocentric", "52", "5", "100"}, "3920048.086 342959.768 5002882.147\n"},
      // Height 0: the line above less 100 m along the normal (cos 52 cos 5,
      // cos 52 sin 5, sin 52).
      {{"geocentric", "52", "5"}, "3919986.754 342954.402 5002803.345\n"},
      {{"geocentric", "0", "0", "-e", "sphere", "-p", "0"}, "6370997 0 0\n"},
      {{"geographic", "3920048.085972489", "342959.76799908944", "5002882.1465578005", "-p", "4"},
       "52.0000000000 5.0000000000 100.0000\n"},
      {{"geographic", "0", "0", "-6356852.314245"}, "-90.000000000 0.000000000 100.000\n"},
      {{"geographic", "-6378137", "0", "0"}, "0.000000000 180.000000000 0.000\n"},
      {{"datum", "--from", "269", "--to", "13", "52", "5"}, "52.000969542 5.000379609 -43.579\n"},
      {{"datum", "-f", "183", "-t", "269", "51.5", "-0.1", "0", "-p", "6"},
       "51.500511627706 -0.101609133233 46.073718\n"},
      {{"datum", "--from=269", "--to=269", "-33.9", "18.4", "12.5"},
       "-33.900000000 18.400000000 12.500\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunZylgeo(c.args);
    // Stderr is appended so a nonzero exit shows the tool's own message.
    EXPECT_EQ(r.code, 0) << Join(c.args) << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << Join(c.args);
    EXPECT_EQ(r.err, "") << Join(c.args);
  }
}

TEST(ZylgeoDatumCli, BatchGoesOnPastBadLines) {
  const auto r = RunZylgeo({"datum", "--from", "183", "--to", "269"},
                           "51.5 -0.1\n# comment\n91 0\n51.5,-0.1,0\nabc 1\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "51.500511628 -0.101609133 46.074\n51.500511628 -0.101609133 46.074\n");
  EXPECT_NE(r.err.find("line 3: latitude '91' is outside -90..90"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 5:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 of 4 points failed"), std::string::npos) << r.err;

  // "0 0 6356752.314245" is the north pole at height 0; the 1e308 triple has no geographic
  // position and fails on its own line.
  const auto g = RunZylgeo({"geographic"}, "0 0 6356752.314245\n1e308 1e308 1e308\n");
  EXPECT_EQ(g.code, 2);
  EXPECT_EQ(g.out, "90.000000000 0.000000000 0.000\n");
  EXPECT_NE(g.err.find("line 2: no geographic position"), std::string::npos) << g.err;
}

TEST(ZylgeoDatumCli, RejectsBadArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case must exit 2, and its message only needs to contain the listed text, so the
  // non-numeric index is matched without the range suffix.
  const Case cases[] = {
      {{"datum", "--to", "269", "52", "5"}, "--from is required"},
      {{"datum", "--from", "0", "--to", "269", "52", "5"}, "datum '0' is not an index 1..271"},
      {{"datum", "--from", "1", "--to", "272", "52", "5"}, "datum '272' is not an index 1..271"},
      {{"datum", "--from", "1", "--to", "x", "52", "5"}, "datum 'x' is not an index"},
      {{"datum", "--from", "1", "--to", "2", "52", "181"}, "longitude '181' is outside"},
      {{"datum", "--from", "1", "--to", "2", "52"}, "LAT LON [HEIGHT]"},
      {{"geocentric", "52", "5", "1", "2"}, "LAT LON [HEIGHT]"},
      {{"geocentric", "52", "5", "-e", "nosuch"}, "unknown ellipsoid 'nosuch'"},
      {{"geographic", "1", "2"}, "X Y Z"},
      {{"datums", "0", "269"}, "no datum '0'"},
      {{"countries", "--code", "xx"}, "no country with the code 'xx'"},
      {{"countries", "de"}, "unexpected argument 'de'"},
  };
  for (const Case& c : cases) {
    const auto r = RunZylgeo(c.args);
    EXPECT_EQ(r.code, 2) << Join(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << Join(c.args) << "\n" << r.err;
  }
}

TEST(ZylgeoDatumCli, ListsTheDatumTable) {
  const auto all = RunZylgeo({"datums"});
  ASSERT_EQ(all.code, 0);
  const auto lines = Lines(all.out);
  // One header line plus 271 datum rows in index order, so row i sits at lines[i].
  ASSERT_EQ(lines.size(), 272u);
  EXPECT_EQ(lines[0].substr(0, 1), "#");
  EXPECT_NE(lines[1].find("\"ACCRA\""), std::string::npos);
  EXPECT_NE(lines[271].find("\"ZANDERIJ\""), std::string::npos);
  EXPECT_NE(lines[271].find("\"Suriname\""), std::string::npos);
  // Every parameter, with its sign and digits.
  const auto one = RunZylgeo({"datums", "183"});
  // at(1) skips the header; the expected fields show shifts with 4 decimals, scale with 5 and
  // rotations with 6.
  const auto row = Lines(one.out).at(1);
  for (const char* field :
       {"183", "\"ORDNANCE GB 1936\"", "\"GB - Great Britain\"", "gelAiry30", "446.4480",
        "-125.1570", "542.0600", "-20.49000", "0.150000", "0.247000", "0.842100"}) {
    EXPECT_NE(row.find(field), std::string::npos) << field << " in " << row;
  }
  // An unknown index fails, the known ones are still listed.
  const auto mixed = RunZylgeo({"datums", "300", "269"});
  // Header plus the one row for 269; the bad index only turns the exit code to 2.
  EXPECT_EQ(mixed.code, 2);
  EXPECT_EQ(Lines(mixed.out).size(), 2u);
}

TEST(ZylgeoDatumCli, ListsCountriesWholeOrByCode) {
  const auto all = RunZylgeo({"countries"});
  ASSERT_EQ(all.code, 0);
  const auto lines = Lines(all.out);
  // Header plus 231 country rows in name order.
  ASSERT_EQ(lines.size(), 232u);
  EXPECT_EQ(lines[1].substr(0, 11), "Afghanistan");
  EXPECT_EQ(lines[231].substr(0, 8), "Zimbabwe");

  struct Case {
    std::string code;
    std::vector<std::string> names;
  };
  // The code matches case-insensitively against FIPS, alpha-2 and alpha-3 alike, and every
  // matching row is printed in table order.
  const Case cases[] = {
      {"DEU", {"Germany"}},
      {"gm", {"Gambia", "Germany"}},  // ISO of one, FIPS of the other
      {"aq", {"American Samoa", "Antarctica"}},
      {"scg", {"Serbia and Montenegro"}},
  };
  for (const Case& c : cases) {
    const auto r = RunZylgeo({"countries", "--code", c.code});
    ASSERT_EQ(r.code, 0) << c.code;
    const auto rows = Lines(r.out);
    ASSERT_EQ(rows.size(), c.names.size() + 1) << c.code << "\n" << r.out;
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(rows[i + 1].substr(0, c.names[i].size()), c.names[i]) << c.code;
    }
  }
  const auto nl = Lines(RunZylgeo({"countries", "-c", "nl"}).out).at(1);
  // The leading blank of " -1" checks the capital's altitude column.
  for (const char* field : {"Amsterdam", "52.3730", "4.8948", " -1"}) {
    EXPECT_NE(nl.find(field), std::string::npos) << field << " in " << nl;
  }
  const auto aq = Lines(RunZylgeo({"countries", "-c", "ata"}).out).at(1);
  // Antarctica has no capital, and the row shows '-' between column gaps.
  EXPECT_NE(aq.find("  -  "), std::string::npos) << "no capital shown as '-': " << aq;
}

}  // namespace
