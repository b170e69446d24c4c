// The db subcommands of the zylgeo tool, run as a child process.
#include <gtest/gtest.h>

#include "geodb/zyl_geodb.h"
#include "tests/geodb/geodb_test_util.h"
#include "tests/tools/zylgeo_runner.h"

namespace zyl::testing {
namespace {

using DbCliTest = GeoDBTest;

// Db copies Args by value, puts the "db" subcommand in front and hands Input on to RunZylgeo, so
// every call below runs one tool subcommand. The GeoJSON tests use Input to feed the exported text
// back in.
ZylgeoResult Db(std::vector<std::string> Args, const std::string& Input = {}) {
  Args.insert(Args.begin(), "db");
  return RunZylgeo(Args, Input);
}

TEST_F(DbCliTest, CreateAddFindDelete) {
  const std::string w = Native("w");
  // Exit code 0 means success. The failing calls below show that 2 covers an existing database,
  // bad values, missing criteria, a missing database and an unknown subcommand alike.
  EXPECT_EQ(Db({"create", w, "--description", "Alps"}).code, 0);
  EXPECT_EQ(Db({"create", w}).code, 2);  // exists already
  // add-town prints the new entry number and then its identifier; both are 1 for the first town.
  // --class is optional, as the Linz line shows.
  EXPECT_EQ(Db({"add-town", w, "Graz", "47.07", "15.44", "--class", "3"}).out, "entry 1 id 1\n");
  EXPECT_EQ(Db({"add-town", w, "Linz", "48.3", "14.29"}).out, "entry 2 id 2\n");
  // Latitude 91 lies beyond 90, so the town is refused and nothing is added; Linz keeps entry 2 in
  // the listings below.
  EXPECT_EQ(Db({"add-town", w, "Bad", "91", "0"}).code, 2);
  // Columns follow this header. A town has equal low and high bounds on both axes and prints "-"
  // for points_or_bytes.
  const std::string header =
      "# entry\tid\tkind\tname\tlat_low\tlat_high\tlong_low\tlong_high\tpoints_or_bytes\n";
  const std::string graz = "1\t1\tTown\tGraz\t47.07\t47.07\t15.44\t15.44\t-\n";
  const std::string linz = "2\t2\tTown\tLinz\t48.3\t48.3\t14.29\t14.29\t-\n";
  EXPECT_EQ(Db({"list", w}).out, header + graz + linz);
  EXPECT_EQ(Db({"find", w, "--id", "2"}).out, header + linz);
  EXPECT_EQ(Db({"find", w, "--name", "Graz", "--kind", "town"}).out, header + graz);
  // A kind that matches nothing still prints the header, with no rows.
  EXPECT_EQ(Db({"find", w, "--name", "Graz", "--kind", "river"}).out, header);
  // The box is given in header order: lat_low, lat_high, long_low, long_high. Graz (47.07, 15.44)
  // lies inside 47..48 and 15..16; Linz at latitude 48.3 lies above 48 and is left out.
  EXPECT_EQ(Db({"find", w, "--box", "47,48,15,16"}).out, header + graz);
  // find with no criterion at all is a usage error, not a full listing.
  EXPECT_EQ(Db({"find", w}).code, 2);
  const ZylgeoResult info = Db({"info", w});
  // info pads its labels into a column; the town count is 2 because the bad town was never stored.
  EXPECT_NE(info.out.find("description  Alps\n"), std::string::npos);
  EXPECT_NE(info.out.find("Town         2\n"), std::string::npos);
  EXPECT_EQ(Db({"delete", w, "1", "7"}).code, 2);  // 7 does not exist; 1 is deleted
  // Linz keeps identifier 2 but now shows as entry 1, as the last entry moves into the deleted
  // slot.
  EXPECT_EQ(Db({"list", w}).out, header + "1\t2\tTown\tLinz\t48.3\t48.3\t14.29\t14.29\t-\n");
  EXPECT_EQ(Db({"list", Native("none")}).code, 2);
  EXPECT_EQ(Db({"frobnicate", w}).code, 2);
}

TEST_F(DbCliTest, CheckReportsDamageWithoutRepairing) {
  {
    // The database is built with the library directly, so check runs against files whose content
    // is known.
    TGeoDB db(nullptr);
    db.SetDBName(Path("c"));
    db.AddTown(u"a", 0, 0, {1, 1}, 0, 0, 0);
    db.AddRiver(u"r", Points({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  const ZylgeoResult ok = Db({"check", Native("c")});
  // A freshly written database passes check with code 0; on failure the tool's stderr is printed.
  EXPECT_EQ(ok.code, 0) << ok.err;
  // The journal of an entry being written over another: a whole one is a
  // pending write, a shorter one a write that never began.
  const struct {
    std::size_t size;
    const char* problem;
  } journals[] = {
      {8 + sizeof(TgdbData), "an interrupted entry write is pending (the next opening redoes it)"},
      {20, "a partial entry journal is left (the next opening drops it)"},
  };
  for (const auto& j : journals) {
    WriteBytes("c.zylgjn", std::vector<uint8_t>(j.size, 1));
    const ZylgeoResult pending = Db({"check", Native("c")});
    // check reports a problem with code 1 and leaves the journal as it is, as the size check below
    // shows.
    EXPECT_EQ(pending.code, 1);
    EXPECT_EQ(pending.err, std::string("zylgeo db check: ") + j.problem + "\n");
    EXPECT_EQ(Size("c.zylgjn"), int64_t(j.size));
  }
  // The journal is removed so that the rest of the test sees only the index and data damage made
  // next.
  std::filesystem::remove(dir_ / "c.zylgjn");
  // The second index file is emptied, so it holds 0 records for the 2 entries.
  WriteBytes("c.zylgi2", {});
  std::vector<uint8_t> gds = Bytes("c.zylgds");
  // Offset 120 skips the town's 120-byte record, so byte 112 falls inside the river's record.
  gds[120 + 112] = 0x7F;  // the river's point count reaches beyond the data file
  WriteBytes("c.zylgds", gds);
  const ZylgeoResult bad = Db({"check", Native("c")});
  EXPECT_EQ(bad.code, 1);
  // A single check run reports both the index and the data damage.
  EXPECT_NE(bad.err.find("c.zylgi2: 0 records for 2 entries"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("block lies outside the data file"), std::string::npos) << bad.err;
  EXPECT_EQ(Size("c.zylgi2"), 0);  // check changed nothing
}

TEST_F(DbCliTest, CompactShrinksTheDataFile) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("k"));
    // The replace stores a new one-point block and leaves the old two-point block unused in the
    // data file.
    db.AddRiver(u"r", Points({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    db.ReplaceRiver(1, u"r", Points({{3, 3}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  // 260 bytes of system data plus the first 16-byte block plus the 8-byte replacement gives 284;
  // compaction drops the unused 16 bytes, leaving 260 + 8 = 268.
  EXPECT_EQ(Db({"compact", Native("k")}).out, "data file 284 -> 268 bytes\n");
}

TEST_F(DbCliTest, GeoJsonRoundTrip) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("src"));
    // A name with double quotes tests JSON escaping in both directions.
    db.AddTown(u"Wien \"Mitte\"", 45000.25, 1, {48.2f, 16.37f}, 170, 2, 3);
    db.AddRiver(u"Donau", Points({{48, 16}, {48.1f, 16.5f}, {47.9f, 17}}), 0, 0, 0, 0, 0, 0, 0, 0,
                0);
    db.AddLake(u"See", Points({{47, 16}, {47.1f, 16.1f}, {47, 16.2f}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    db.AddCity(u"Stadt", Points({{46, 14}, {46.1f, 14.1f}}), false, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  const ZylgeoResult exported = Db({"export-geojson", Native("src")});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_NE(exported.out.find("\"type\":\"Polygon\""), std::string::npos);
  // The quotes come out backslash-escaped in the JSON text.
  EXPECT_NE(exported.out.find("\"name\":\"Wien \\\"Mitte\\\"\""), std::string::npos);
  // The exported text goes in as Input to the import into a new database, dst.
  const ZylgeoResult imported = Db({"import-geojson", Native("dst")}, exported.out);
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out, "added 4 entries from 4 features, skipped 0\n");
  TGeoDB a(nullptr), b(nullptr);
  a.SetDBName(Path("src"));
  b.SetDBName(Path("dst"));
  ASSERT_EQ(b.NumEntries(), 4);
  // Entries are compared by number, so the import must keep the export's order.
  for (int32_t e = 1; e <= 4; ++e) {
    const TgdbData x = a.Data(e), y = b.Data(e);
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.ItemKind, y.ItemKind);
    EXPECT_EQ(x.Closed, y.Closed);
    EXPECT_EQ(x.Date, y.Date);
    EXPECT_EQ(x.Tag, y.Tag);
    EXPECT_EQ(ExtractLocation(x), ExtractLocation(y));
    EXPECT_EQ(x.LatHigh, y.LatHigh);
    TgdbPolygon px, py;
    // Both the success of RetrievePolygon and the points must match; for a town both retrieve the
    // same result.
    EXPECT_EQ(a.RetrievePolygon(e, px), b.RetrievePolygon(e, py));
    EXPECT_EQ(px, py);
  }
  EXPECT_TRUE(IndexFilesConsistent(Native("dst")));
}

TEST_F(DbCliTest, ImportRejectsBadInput) {
  struct Case {
    std::string input;
    int code;
    std::string err;
  } cases[] = {
      {"{", 2, "invalid JSON"},
      {R"({"type":"Feature",})", 2, "invalid JSON at byte 19"},
      {"[1e400]", 2, "invalid JSON: number overflow"},
      // Deep nesting is refused before it can exhaust the stack; nesting a
      // document may need is read.
      {std::string(100000, '['), 2, "nested deeper than 512 levels"},
      {std::string(100, '[') + std::string(100, ']'), 2, "not a GeoJSON"},
      {"[1,2]", 2, "not a GeoJSON"},
      {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[]}},
          {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"kind":"Lake"}}]})",
       3, "feature 1: an empty MultiPoint, nothing to store, skipped"},
      // Off the globe: it would store an infinite box.
      {R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1e300,95]}})", 3,
       "feature 1: bad Point"},
      {R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],[181,0]]}})", 3,
       "feature 1: bad LineString"},
      {R"({"type":"Point","coordinates":[0,0,1e300]})", 3, "feature 1: bad Point"},
      {R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[]]}})", 3,
       "feature 1: bad Polygon"},
      {R"({"type":"Feature","geometry":{"type":"Point","coordinates":[16,48]},"properties":{"name":"\u00e9"}})",
       0, ""},
  };
  // Every case imports into the same database imp, so features that are stored stay stored across
  // cases. Code 2 marks input that is not read at all, 3 skipped features and 0 a clean import.
  for (const Case& c : cases) {
    const ZylgeoResult r = Db({"import-geojson", Native("imp")}, c.input);
    EXPECT_EQ(r.code, c.code) << c.input << r.err;
    // The last case expects an empty message; find of an empty string always succeeds, so only its
    // code is checked.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  TGeoDB db(nullptr);
  db.SetDBName(Path("imp"));
  // The lake point is stored even though the empty MultiPoint before it in the same collection is
  // skipped.
  ASSERT_EQ(db.NumEntries(), 2);  // the lake's single point and the town
  EXPECT_EQ(db.Data(2).Name.ToString(), u"\u00e9");
  // GeoJSON gives longitude first, so coordinates [16,48] give latitude 48.
  EXPECT_EQ(db.Data(2).LatLow, 48);
}

}  // namespace
}  // namespace zyl::testing
