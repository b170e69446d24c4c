// Runs the zylgeo binary as a child process and checks its standard output,
// standard error and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/zylgeo_runner.h"

namespace {

using Result = zyl::testing::ZylgeoResult;

// Short wrapper over RunZylgeo so each case reads like a command line; by default standard input
// is empty and standard output is captured.
Result Zylgeo(const std::vector<std::string>& args, const std::string& input = {},
              const char* stdout_path = nullptr) {
  return zyl::testing::RunZylgeo(args, input, stdout_path);
}

// Pieces of text at sep, dropping empty pieces except when splitting at newlines, so blank output
// lines still count; a final newline adds no piece because getline then finds nothing. Example:
// "33U 391390.731 5817855.241 north\n" split at ' ' gives four fields, the last being "north\n",
// which is why callers pop the newline off the last field.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream is(text);
  for (std::string part; std::getline(is, part, sep);) {
    if (!part.empty() || sep == '\n') parts.push_back(part);
  }
  return parts;
}

// std::stod throws on text that is not a number, so malformed tool output fails the test instead
// of comparing as zero.
double Number(const std::string& text) { return std::stod(text); }

// Whitespace-separated words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream is(line);
  for (std::string w; is >> w;) words.push_back(w);
  return words;
}

// Rebuilds the command line with each argument in single quotes, so empty arguments and spaces
// stay visible in failure messages.
std::string Join(const std::vector<std::string>& args) {
  std::string s = "zylgeo";
  for (const std::string& a : args) s += " '" + a + "'";
  return s;
}

// Each command the top-level help must list and that must answer --help with its own usage;
// HelpAndVersion loops over it.
const std::vector<std::string> kCommandNames = {"utm", "utm-inverse", "ups",  "ups-inverse",
                                                "tm",  "tm-inverse",  "zone", "ellipsoids"};

// Each case must exit with 0, print exactly the expected line and write nothing to standard error.
// -p 4 and --precision=4 both give four decimals, and without the option grid values get three. A
// latitude of -0 is treated like 0.
TEST(ZylgeoCli, ConvertsKnownPoints) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"utm", "52.5", "13.4", "-p", "4"}, "33U 391390.7313 5817855.2408 north\n"},
      {{"utm", "-33.9", "18.4", "--precision=4"}, "34H 259583.2217 6245888.0454 south\n"},
      {{"utm", "52.5", "13.4"}, "33U 391390.731 5817855.241 north\n"},  // millimetres
      {{"utm", "0", "3"}, "31N 500000.000 0.000 north\n"},  // the equator is north, northing 0
      {{"utm", "-0", "3"}, "31N 500000.000 0.000 north\n"},
      {{"ups", "85", "30", "-p", "4"}, "2277728.6957 1518959.7883 north\n"},
      {{"ups", "-85", "30", "-p", "4"}, "2277728.6957 2481040.2117 south\n"},
      {{"ups", "84", "180", "-p", "4"}, "2000000.0000 2666727.7037 north\n"},
      {{"ups-inverse", "2000000", "2000000"}, "90.000000000 180.000000000\n"},
      {{"ups-inverse", "2000000", "2000000", "--south"}, "-90.000000000 0.000000000\n"},
      {{"ups-inverse", "2000000", "2000000", "S"}, "-90.000000000 0.000000000\n"},
      {{"tm", "45", "0", "0", "-p", "6"}, "0.000000 4984944.377978\n"},  // the meridian arc
      {{"zone", "52.5", "13.4"}, "33U\n"},
      {{"zone", "60", "5"}, "32V\n"},  // Norway
      {{"zone", "64", "3"}, "31W\n"},
      {{"zone", "78", "20"}, "33X\n"},  // Svalbard
      {{"zone", "84", "0"}, "31X\n"},
      {{"zone", "-80", "-180"}, "1C\n"},
      {{"zone", "0", "180"}, "1N\n"},  // 180 E is 180 W, where zone 1 begins
      {{"zone", "+52.5", "+13.4"}, "33U\n"},
  };
  for (const Case& c : cases) {
    const Result r = Zylgeo(c.args);
    // The tool's own message is included so a failing case shows why the tool refused it.
    EXPECT_EQ(r.code, 0) << Join(c.args) << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << Join(c.args);
    EXPECT_EQ(r.err, "") << Join(c.args);
  }
  // The antimeridian from either side is one place.
  EXPECT_EQ(Zylgeo({"utm", "10", "180"}).out, Zylgeo({"utm", "10", "-180"}).out);
}

// Each point goes forward and back through UTM, UPS and TM at six decimals and must come back
// within the tolerance. The third column is the TM central meridian; for (-79.9, -179.9, 179) the
// point lies across the antimeridian from it.
TEST(ZylgeoCli, InverseReturnsTheInput) {
  // {lat, lon, lon0 for tm}
  const double points[][3] = {{52.5, 13.4, 12},    {-33.9, 18.4, 21}, {60, 5, 6},
                              {78, 20, 18},        {0, 3, 0},         {-79.9, -179.9, 179},
                              {83.9, 179.99, 178}, {-45.5, 0.001, -2}};
  for (const auto& p : points) {
    // std::to_string writes six decimals, for example 179.99 becomes "179.990000", so the tool
    // receives the exact input values.
    const std::string lat = std::to_string(p[0]);
    const std::string lon = std::to_string(p[1]);
    SCOPED_TRACE(lat + " " + lon);
    // UTM: "ZONE E N HEMISPHERE" back through utm-inverse E N ZONE HEMISPHERE.
    Result f = Zylgeo({"utm", lat, lon, "-p", "6"});
    std::vector<std::string> g = Split(f.out, ' ');
    ASSERT_EQ(g.size(), 4u) << f.out << f.err;
    g[3].pop_back();  // newline
    // The forward output's zone carries a latitude band letter ("33U"), but utm-inverse takes only
    // the number and rejects "33S", so the last character is cut off.
    const std::string zone = g[0].substr(0, g[0].size() - 1);
    Result b = Zylgeo({"utm-inverse", g[1], g[2], zone, g[3], "-p", "6"});
    std::vector<std::string> ll = Split(b.out, ' ');
    ASSERT_EQ(ll.size(), 2u) << b.out << b.err;
    // The tolerance is in degrees, checked against grid values printed to six decimals.
    EXPECT_NEAR(Number(ll[0]), p[0], 1e-8);
    EXPECT_NEAR(Number(ll[1]), p[1], 1e-8);

    // UPS, each point projected from its own pole.
    f = Zylgeo({"ups", lat, lon, "-p", "6"});
    g = Split(f.out, ' ');
    ASSERT_EQ(g.size(), 3u) << f.out << f.err;
    g[2].pop_back();
    b = Zylgeo({"ups-inverse", g[0], g[1], g[2], "-p", "6"});
    ll = Split(b.out, ' ');
    ASSERT_EQ(ll.size(), 2u) << b.out << b.err;
    // The UPS round trip is held to a tighter tolerance than the UTM and TM ones.
    EXPECT_NEAR(Number(ll[0]), p[0], 1e-9);
    EXPECT_NEAR(Number(ll[1]), p[1], 1e-9);

    // TM about a meridian near the point, also across the antimeridian.
    const std::string lon0 = std::to_string(p[2]);
    f = Zylgeo({"tm", lat, lon, lon0, "-p", "6"});
    g = Split(f.out, ' ');
    ASSERT_EQ(g.size(), 2u) << f.out << f.err;
    g[1].pop_back();
    b = Zylgeo({"tm-inverse", g[0], g[1], lon0, "-p", "6"});
    ll = Split(b.out, ' ');
    ASSERT_EQ(ll.size(), 2u) << b.out << b.err;
    EXPECT_NEAR(Number(ll[0]), p[0], 1e-8);
    EXPECT_NEAR(Number(ll[1]), p[1], 1e-8);
  }
}

// The same southern point must read back the same whether the hemisphere is given as a field, as
// --south after the numbers or as -s before them.
TEST(ZylgeoCli, HemisphereFromOptionOrField) {
  const std::string expected =
      Zylgeo({"utm-inverse", "259583.2217", "6245888.0454", "34", "south"}).out;
  // Checks the baseline itself first, so the comparisons after it cannot pass by agreeing on a
  // wrong answer.
  EXPECT_EQ(expected.substr(0, 12), "-33.90000000");
  EXPECT_EQ(Zylgeo({"utm-inverse", "259583.2217", "6245888.0454", "34", "--south"}).out, expected);
  EXPECT_EQ(Zylgeo({"utm-inverse", "-s", "259583.2217", "6245888.0454", "34"}).out, expected);
  // A named hemisphere wins over --south.
  EXPECT_EQ(Zylgeo({"utm-inverse", "391390.7313", "5817855.2408", "33", "North", "--south"}).out,
            Zylgeo({"utm-inverse", "391390.7313", "5817855.2408", "33"}).out);
}

// Batch mode: with no coordinates on the command line, utm reads one point per line of standard
// input. Comment lines, empty lines and whitespace-only lines are skipped but still count toward
// the line numbers in messages. Commas, tabs and CRLF endings are accepted as separators. Of the 8
// data lines, 4 fail, so the exit status is 2. Good lines still print in input order, and each bad
// line gets one message.
TEST(ZylgeoCli, BatchConvertsGoodLinesAndReportsBadOnes) {
  const std::string input =
      "# lat lon\n"
      "52.5 13.4\n"
      "\n"
      "52.5 abc\n"
      "-33.9,18.4\r\n"
      "  \t\n"
      "85 0\n"
      "  60\t5  \n"
      "1 2 3\n"
      "52.5,,13.4\n"
      "-33.9 , 18.4\n";
  const Result r = Zylgeo({"utm"}, input);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out,
            "33U 391390.731 5817855.241 north\n"
            "34H 259583.222 6245888.045 south\n" +
                Zylgeo({"utm", "60", "5"}).out + "34H 259583.222 6245888.045 south\n");
  // Four per-line messages plus the final summary make five lines.
  const std::vector<std::string> err = Split(r.err, '\n');
  ASSERT_EQ(err.size(), 5u) << r.err;
  // Line numbers count from 1 over all input lines: "52.5 abc" is the fourth line, after the
  // comment and a blank line.
  EXPECT_NE(err[0].find("line 4: longitude 'abc' is not a number"), std::string::npos) << err[0];
  EXPECT_NE(err[1].find("line 7: latitude '85' is outside the UTM domain"), std::string::npos)
      << err[1];
  EXPECT_NE(err[2].find("line 9: expected 2 fields (LAT LON), got 3"), std::string::npos) << err[2];
  EXPECT_NE(err[3].find("line 10: empty field"), std::string::npos) << err[3];
  EXPECT_NE(err[4].find("4 of 8 points failed"), std::string::npos) << err[4];

  // A clean batch succeeds silently, whatever the command.
  const Result ok = Zylgeo({"utm-inverse", "--south"},
                           "259583.2217 6245888.0454 34\n"
                           "391390.7313 5817855.2408 33 n\n");
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(Split(ok.out, '\n').size(), 2u);
  // Empty input means no points, which is a success with no output.
  const Result empty = Zylgeo({"zone"}, "");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out, "");
}

// Each case must exit with 2, include its message on standard error and print nothing on standard
// output. The number parser rejects NaN, infinities, overflow (1e400), hex, an empty string, a
// doubled sign and a decimal comma. Range checks report the allowed interval in the message.
TEST(ZylgeoCli, RejectsBadArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // part of standard error
  };
  const Case cases[] = {
      {{"utm", "52.5x", "13.4"}, "latitude '52.5x' is not a number"},
      {{"utm", "nan", "13.4"}, "latitude 'nan' is not a number"},
      {{"utm", "52.5", "inf"}, "longitude 'inf' is not a number"},
      {{"utm", "52.5", "Infinity"}, "longitude 'Infinity' is not a number"},
      {{"utm", "1e400", "0"}, "latitude '1e400' is not a number"},
      {{"utm", "0x10", "0"}, "latitude '0x10' is not a number"},
      {{"utm", "", "0"}, "latitude '' is not a number"},
      {{"utm", "+-1", "0"}, "latitude '+-1' is not a number"},
      {{"utm", "1,5", "0"}, "latitude '1,5' is not a number"},
      {{"utm", "90.5", "0"}, "latitude '90.5' is outside -90..90"},
      {{"utm", "0", "180.5"}, "longitude '180.5' is outside -180..180"},
      {{"utm", "84.0001", "0"}, "outside the UTM domain"},
      {{"zone", "-80.5", "0"}, "outside the UTM domain"},
      {{"ups", "-91", "0"}, "outside -90..90"},
      {{"tm", "10", "20", "200"}, "central meridian '200' is outside -180..180"},
      {{"utm", "52.5"}, "expected 2 fields (LAT LON), got 1"},
      {{"utm", "1", "2", "3"}, "expected 2 fields (LAT LON), got 3"},
      {{"utm-inverse", "1", "2"}, "expected 3 or 4 fields"},
      {{"utm-inverse", "500000", "0", "61"}, "zone '61' is not a whole number 1..60"},
      {{"utm-inverse", "500000", "0", "33S"}, "zone '33S' is not a whole number 1..60"},
      {{"utm-inverse", "500000", "0", "33", "west"}, "hemisphere 'west' is not north or south"},
      {{"utm-inverse", "500000", "1e9", "33"}, "no geographic position"},
      {{"utm", "52.5", "13.4", "--ellipsoid", "gelFoo"}, "unknown ellipsoid 'gelFoo'"},
      {{"utm", "52.5", "13.4", "-e", "61"}, "unknown ellipsoid '61'"},
      {{"utm", "52.5", "13.4", "-e", "gelgelWGS84"}, "unknown ellipsoid 'gelgelWGS84'"},
      {{"utm", "52.5", "13.4", "-e"}, "option --ellipsoid needs a value"},
      {{"utm", "52.5", "13.4", "-p", "10"}, "precision '10' is not a whole number 0..9"},
      {{"utm", "52.5", "13.4", "--bogus"}, "unknown option '--bogus'"},
      {{"ups", "85", "30", "--south"}, "unknown option '--south'"},
      {{"zone", "52.5", "13.4", "-e", "WGS84"}, "unknown option '-e'"},
      {{"utm", "52.5", "13.4", "--precision"}, "needs a value"},
      {{"utm-inverse", "1", "2", "3", "--south=yes"}, "option --south takes no value"},
      {{"ellipsoids", "WGS84", "Foo"}, "unknown ellipsoid 'Foo'"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"help", "frobnicate"}, "unknown command 'frobnicate'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{}, "no command given"},
  };
  for (const Case& c : cases) {
    const Result r = Zylgeo(c.args);
    EXPECT_EQ(r.code, 2) << Join(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << Join(c.args) << "\n" << r.err;
    // args is tested for emptiness before args[0] is read, because the last case has no arguments.
    // The ellipsoids case names one known and one unknown ellipsoid, so its standard output is not
    // checked.
    if (c.args.empty() || c.args[0] != "ellipsoids") {
      EXPECT_EQ(r.out, "") << Join(c.args);
    }
  }
}

// An ellipsoid can be named with or without the gel prefix, in any letter case, or by its number;
// 10 must give the same result as gelInt24 and 0 the same as the default WGS84. "gelgelWGS84" is
// rejected in RejectsBadArguments, so the prefix is stripped only once.
TEST(ZylgeoCli, EllipsoidSpellings) {
  const std::string wgs84 = Zylgeo({"utm", "52.5", "13.4"}).out;
  const std::string int24 = Zylgeo({"utm", "52.5", "13.4", "-e", "gelInt24"}).out;
  EXPECT_NE(int24, wgs84);
  // A different ellipsoid shifts the grid values but not the zone.
  EXPECT_EQ(int24.substr(0, 4), "33U ");
  for (const std::string id : {"Int24", "GELINT24", "int24", "10"}) {
    EXPECT_EQ(Zylgeo({"utm", "52.5", "13.4", "--ellipsoid", id}).out, int24) << id;
  }
  EXPECT_EQ(Zylgeo({"utm", "52.5", "13.4", "--ellipsoid=int24"}).out, int24);
  for (const std::string id : {"gelWGS84", "wgs84", "0"}) {
    EXPECT_EQ(Zylgeo({"utm", "52.5", "13.4", "-e", id}).out, wgs84) << id;
  }
  // The option applies to the inverse as well.
  const std::vector<std::string> g = Split(int24, ' ');
  const Result back = Zylgeo({"utm-inverse", g[1], g[2], "33", "-e", "10"});
  const std::vector<std::string> ll = Split(back.out, ' ');
  ASSERT_EQ(ll.size(), 2u) << back.out << back.err;
  // The looser tolerance matches the three-decimal grid values fed back in.
  EXPECT_NEAR(Number(ll[0]), 52.5, 1e-7);  // the grid values are rounded to millimetres
  EXPECT_NEAR(Number(ll[1]), 13.4, 1e-7);
}

// The table is a header line and 61 rows, numbered 0 to 60 in order. Row i is ellipsoid i - 1.
// Each row has its identifier starting in the same column and has the same length as the header.
TEST(ZylgeoCli, EllipsoidTable) {
  const Result r = Zylgeo({"ellipsoids"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Split(r.out, '\n');
  ASSERT_EQ(lines.size(), 62u);
  EXPECT_EQ(lines[0].substr(0, 1), "#");
  // The column of the first identifier is the one every other row must match.
  const size_t id_col = lines[1].find("gel");
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // std::stoi reads the leading number of the row and ignores the rest.
    EXPECT_EQ(std::stoi(lines[i]), static_cast<int>(i) - 1);
    EXPECT_EQ(lines[i].find("gel"), id_col);
    EXPECT_EQ(lines[i].size(), lines[0].size());  // right-aligned last column: aligned table
  }
  // The WGS84 row split into words: number, identifier, the two words of its name, then four
  // numeric columns printed exactly like this.
  const std::vector<std::string> wgs84 = {"0",
                                          "gelWGS84",
                                          "WGS",
                                          "1984",
                                          "6378137.000000",
                                          "6356752.314245",
                                          "298.257223560",
                                          "0.006694379990198"};
  EXPECT_EQ(Words(lines[1]), wgs84);
  const std::vector<std::string> sphere = {"26",          "gelSphere",        "Normal",
                                           "Sphere",      "6370997.000000",   "6370997.000000",
                                           "0.000000000", "0.000000000000000"};
  // Row 27 holds ellipsoid 26, a sphere, whose last two columns are zero.
  EXPECT_EQ(Words(lines[27]), sphere);

  // The chosen ellipsoids are printed after the header in the order requested (GRS80 before 0),
  // which gives three lines.
  const Result some = Zylgeo({"ellipsoids", "GRS80", "0"});
  const std::vector<std::string> two = Split(some.out, '\n');
  ASSERT_EQ(two.size(), 3u);
  EXPECT_NE(two[1].find("gelGRS80"), std::string::npos);
  EXPECT_NE(two[2].find("gelWGS84"), std::string::npos);
}

// Checks that --help and help print the tool usage. Each command must have its own usage with -h,
// --help. A -h anywhere among the arguments shows that usage, and "help NAME" shows the same text.
TEST(ZylgeoCli, HelpAndVersion) {
  const Result tool = Zylgeo({"--help"});
  EXPECT_EQ(tool.code, 0);
  // rfind(prefix, 0) == 0 means the output starts with the prefix.
  EXPECT_EQ(tool.out.rfind("Usage: zylgeo COMMAND", 0), 0u);
  EXPECT_EQ(Zylgeo({"help"}).out, tool.out);
  for (const std::string& name : kCommandNames) {
    SCOPED_TRACE(name);
    // Each command must appear in the tool help at the start of an indented line, followed by a
    // space.
    EXPECT_NE(tool.out.find("\n  " + name + " "), std::string::npos);
    const Result r = Zylgeo({name, "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: zylgeo " + name + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("-h, --help"), std::string::npos);
    // -h placed between two positional arguments still wins over them.
    EXPECT_EQ(Zylgeo({name, "1", "-h", "2"}).out, r.out);
    EXPECT_EQ(Zylgeo({"help", name}).out, r.out);
  }
  // After "--" a "--help" is an argument, not a request for help.
  EXPECT_EQ(Zylgeo({"zone", "--", "--help", "0"}).code, 2);

  const Result v = Zylgeo({"--version"});
  EXPECT_EQ(v.code, 0);
  // ZYLGEO_VERSION is a macro supplied by the build; the output is that string after the tool
  // name.
  EXPECT_EQ(v.out, std::string("zylgeo ") + ZYLGEO_VERSION + "\n");
}

// Each subcommand of the landmarks, db and calib families has help of its own, starting with the
// full command path. That help includes a line unique to the subcommand and leaves out a line of a
// sibling, so it cannot be the family's whole help.
TEST(ZylgeoCli, NestedSubcommandsHaveTheirOwnHelp) {
  struct Case {
    std::string command, sub;
    std::string shows;  // a line only this subcommand's help holds
    std::string other;  // a line of another subcommand, left out
  } cases[] = {
      {"landmarks", "convert", "  convert   reads IN and writes OUT", "zylgeo landmarks info"},
      {"landmarks", "info", "  info      format, number of landmarks", "zylgeo landmarks convert"},
      {"db", "create", "  create FILE [--description TEXT]", "  compact FILE"},
      {"calib", "pix2geo", "  pix2geo   map-image pixel X Y", "zylgeo calib info"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.sub);
    const Result whole = Zylgeo({c.command, "--help"});
    const Result r = Zylgeo({c.command, c.sub, "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: zylgeo " + c.command + " " + c.sub + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(c.other), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-h, --help"), std::string::npos) << r.out;
    EXPECT_NE(r.out, whole.out);
    // -h after a subcommand argument shows the same help as --help right after the subcommand.
    EXPECT_EQ(Zylgeo({c.command, c.sub, "x", "-h"}).out, r.out);
    EXPECT_EQ(Zylgeo({"help", c.command, c.sub}).out, r.out);
  }
  // Not a subcommand: the command's help, or an error for help.
  EXPECT_EQ(Zylgeo({"landmarks", "frobnicate", "--help"}).out, Zylgeo({"landmarks", "--help"}).out);
  const Result bad = Zylgeo({"help", "landmarks", "frobnicate"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "");
}

// The folder does not exist, so each command fails. Its path is longer than forty characters, and
// the error must quote the whole file path in single quotes, not a shortened one. Any nonzero exit
// status is accepted here.
TEST(ZylgeoCli, MessagesNameFilesInFull) {
  const std::string folder = "/nonexistent-zylgeo-folder/with/a/name/longer/than/forty/characters";
  struct Case {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"landmarks", "info", folder + "/marks.gpx"}, folder + "/marks.gpx"},
      {{"calib", "info", folder + "/map.xml"}, folder + "/map.xml"},
      {{"db", "info", folder + "/world"}, folder + "/world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Result r = Zylgeo(c.args);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("'" + c.file + "'"), std::string::npos) << r.err;
  }
}

TEST(ZylgeoCli, FailedOutputIsAnError) {
  // Writes to /dev/full fail as if the disk were full; the test is skipped on systems without a
  // writable one.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // ellipsoids needs no input and writes a full table, and its standard output is opened on
  // /dev/full instead of a temporary file.
  const Result r = Zylgeo({"ellipsoids"}, "", "/dev/full");
  // Exit status 1 sets an output failure apart from argument errors, which exit with 2.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("error writing standard output"), std::string::npos) << r.err;
}

}  // namespace
