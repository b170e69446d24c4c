// zylgeo db import-topojson, run as a child process: arc decoding (quantized
// deltas, reversed arcs), one entry per ring or line, and the real boundary
// data of the sample atlas when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "tests/geodb/geodb_test_util.h"
#include "tests/tools/zylgeo_runner.h"

namespace zyl::testing {
namespace {

using TopoJsonCliTest = GeoDBTest;

// Quantized: position = cumulative delta * scale + translate.
// arc 0: (10,40) (12,40) (12,41); arc 1: (12,41) (10,41) (10,40);
// arc 2: the square (10.5,40.25) .. (11.5,40.75), closed.
const char* const kTopology = R"({"type":"Topology",
 "transform":{"scale":[0.5,0.25],"translate":[10,40]},
 "arcs":[[[0,0],[4,0],[0,4]], [[4,4],[-4,0],[0,-4]], [[1,1],[2,0],[0,2],[-2,0],[0,-2]]],
 "objects":{
  "shapes":{"type":"GeometryCollection","geometries":[
   {"type":"Polygon","arcs":[[0,1]],"properties":{"name":"A","label":"first"}},
   {"type":"Polygon","arcs":[[-2,-1]],"properties":{"name":"B"}},
   {"type":"MultiPolygon","arcs":[[[0,1],[2]]],"id":"c1"},
   {"type":"LineString","arcs":[0],"properties":{"name":"D"}},
   {"type":"Polygon","arcs":[[7]],"properties":{"name":"out of range"}},
   {"type":"MultiPolygon","arcs":[[[0,1]],[[9]]],"properties":{"name":"half bad"}},
   {"type":"Point","coordinates":[1,1],"properties":{"name":"P"}},
   {"type":"Polygon","arcs":[[18446744073709551615]],"properties":{"name":"wraps to ~0"}}]},
  "other":{"type":"Polygon","arcs":[[2]]}}})";

// One database entry the tests expect: its name, whether its ring is closed, its class number and
// its vertices as longitude-latitude pairs.
struct Expected {
  const char* name;
  bool closed;
  int classNumber;
  std::vector<std::pair<float, float>> lonLat;
};

// Entries are numbered from 1 and matched in order to Want[e - 1], so an entry out of place fails
// even when the same set is present. Every entry must carry the same Kind and Tag. The count check
// is an ASSERT, so a wrong count leaves the helper before the loop indexes past Want. Vertices are
// compared as exact floats.
void ExpectEntries(TGeoDB& Db, const std::vector<Expected>& Want, TgdbItem Kind, int32_t Tag) {
  ASSERT_EQ(Db.NumEntries(), int32_t(Want.size()));
  for (int32_t e = 1; e <= Db.NumEntries(); ++e) {
    const Expected& w = Want[size_t(e - 1)];
    SCOPED_TRACE(w.name);
    const TgdbData d = Db.Data(e);
    EXPECT_EQ(d.Name.ToString(), Utf8ToString(w.name));
    EXPECT_EQ(d.ItemKind, Kind);
    EXPECT_EQ(bool(d.Closed), w.closed);
    EXPECT_EQ(int(d.ClassFlag), w.classNumber);
    EXPECT_EQ(d.Tag, Tag);
    TgdbPolygon poly;
    ASSERT_TRUE(Db.RetrievePolygon(e, poly));
    std::vector<std::pair<float, float>> got;
    for (const TSCoords& p : poly) got.emplace_back(p.Longit, p.Latit);
    EXPECT_EQ(got, w.lonLat);
  }
}

// Arcs 0 and 1 decoded and joined. For arc 0 the deltas (0,0) (4,0) (0,4) add up to (0,0) (4,0)
// (4,4); times scale (0.5,0.25) plus translate (10,40), these give (10,40) (12,40) (12,41). The
// shared end and the closing point appear once only.
const std::vector<std::pair<float, float>> kSquare = {{10, 40}, {12, 40}, {12, 41}, {10, 41}};
// Arc 2's deltas add up to (1,1) (3,1) (3,3) (1,3) (1,1), which decode to these four corners; the
// repeated closing point is dropped.
const std::vector<std::pair<float, float>> kHole = {
    {10.5f, 40.25f}, {11.5f, 40.25f}, {11.5f, 40.75f}, {10.5f, 40.75f}};

// Only the "shapes" object is imported, so the polygon in "other" adds nothing.
TEST_F(TopoJsonCliTest, DecodesArcsIntoOneEntryPerRingAndSkipsBadGeometriesWhole) {
  { std::ofstream(dir_ / "t.json") << kTopology; }
  const ZylgeoResult r =
      RunZylgeo({"db", "import-topojson", Native("w"), Native("t.json"), "--object", "shapes"});
  EXPECT_EQ(r.code, 3);  // some geometries were skipped
  // The five entries are A, B, both rings of c1, and D. The four skipped geometries are the
  // out-of-range arc, "half bad", the Point, and the index that wraps.
  EXPECT_EQ(r.out, "added 5 entries from 8 geometries, skipped 4\n");
  for (const char* why :
       {"geometry 5: arc index 7 out of range", "geometry 6: arc index 9",
        "geometry 7: geometry Point is not supported", "geometry 8: bad arc index"}) {
    // Geometries are counted from 1 in their order in the collection.
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
  TGeoDB db(nullptr);
  db.SetDBName(Path("w"));
  // c1 has no properties, so its name comes from "id", and its second ring gets class 1. The line
  // D is left open and keeps all three points.
  ExpectEntries(db,
                {{"A", true, 0, kSquare},
                 // ~1 then ~0: both arcs walked backwards.
                 {"B", true, 0, {{10, 40}, {10, 41}, {12, 41}, {12, 40}}},
                 {"c1", true, 0, kSquare},
                 {"c1", true, 1, kHole},
                 {"D", false, 0, {{10, 40}, {12, 40}, {12, 41}}}},
                gitBorder, 0);
  // The failed MultiPolygon "half bad" added nothing although its first ring was good.
  EXPECT_EQ(db.SearchData(TgdbName(u"half bad")), 0);
}

// The topology text goes to RunZylgeo in place of a file name. Its only arc repeats its first
// point at the end, and that point is not stored.
TEST_F(TopoJsonCliTest, OptionsStandardInputAndAbsoluteArcs) {
  // Without a transform the arcs hold plain positions.
  const std::string topology =
      R"({"type":"Topology","arcs":[[[10,40],[12,40],[12,41],[10,41],[10,40]]],
        "objects":{"lakes":{"type":"GeometryCollection","geometries":[
          {"type":"Polygon","arcs":[[0]],"properties":{"label":"Tarn"}}]}}})";
  // --kind lake gives gitLake, --name-property takes the name from "label" and not "name", and
  // --tag 7 sets every entry's Tag.
  const ZylgeoResult r = RunZylgeo({"db", "import-topojson", Native("w"), "--kind", "lake",
                                    "--name-property", "label", "--tag", "7"},
                                   topology);
  EXPECT_EQ(r.code, 0) << r.err;
  TGeoDB db(nullptr);
  db.SetDBName(Path("w"));
  ExpectEntries(db, {{"Tarn", true, 0, kSquare}}, gitLake, 7);
}

// The strait arc runs from 170 to -170 and so crosses 180. The cap's ring encircles the south
// pole.
TEST_F(TopoJsonCliTest, FlattensRingsAtTheAntimeridianAndAroundPoles) {
  {
    std::ofstream(dir_ / "wrap.json") << R"({"type":"Topology",
        "arcs":[[[170,10],[-170,10],[-170,20],[170,20],[170,10]],
                [[0,-80],[120,-80],[-120,-80],[0,-80]]],
        "objects":{"o":{"type":"GeometryCollection","geometries":[
          {"type":"Polygon","arcs":[[0]],"properties":{"name":"strait"}},
          {"type":"Polygon","arcs":[[1]],"properties":{"name":"cap"}}]}}})";
  }
  // No --object is given, and the file's single object "o" is imported.
  const ZylgeoResult r = RunZylgeo({"db", "import-topojson", Native("w"), Native("wrap.json")});
  EXPECT_EQ(r.code, 0) << r.err;
  TGeoDB db(nullptr);
  db.SetDBName(Path("w"));
  // The strait becomes two entries that share its name. The cap stays one ring, lengthened along
  // 180, -90 and -180.
  ExpectEntries(
      db,
      {// Cut at 180 into the part east of it and, shifted, the part west of it.
       {"strait", true, 0, {{170, 10}, {180, 10}, {180, 20}, {170, 20}}},
       {"strait", true, 0, {{-180, 10}, {-170, 10}, {-170, 20}, {-180, 20}}},
       // Closed over the south pole where it crosses 180.
       {"cap",
        true,
        0,
        {{0, -80}, {120, -80}, {180, -80}, {180, -90}, {-180, -90}, {-180, -80}, {-120, -80}}}},
      gitBorder, 0);
}

TEST_F(TopoJsonCliTest, RefusesWhatItCannotRead) {
  {
    std::ofstream(dir_ / "t.json") << kTopology;
    std::ofstream(dir_ / "geo.json") << R"({"type":"FeatureCollection","features":[]})";
    // The scale has one number where a longitude and a latitude are needed.
    std::ofstream(dir_ / "tf.json") << R"({"type":"Topology","transform":{"scale":[1]},
        "arcs":[],"objects":{}})";
    // The longitude 200 is out of range.
    std::ofstream(dir_ / "off.json") << R"({"type":"Topology","arcs":[[[0,0],[200,0]]],
        "objects":{}})";
  }
  // Each case holds the arguments that follow the database name, and a piece of the error text
  // expected from them.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{Native("geo.json")}, "not a TopoJSON Topology"},
      {{Native("tf.json")}, "bad transform"},
      {{Native("off.json")}, "arc 0 leaves the globe"},
      {{Native("t.json"), "--object", "rivers"}, "no object 'rivers'"},
      {{Native("t.json"), "--kind", "town"}, "kind 'town' cannot carry rings or lines"},
      {{Native("missing.json")}, "cannot read"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"db", "import-topojson", Native("w")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ZylgeoResult r = RunZylgeo(args);
    EXPECT_NE(r.code, 0) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // None of the refused runs left a database file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "w.zylgds"));
}

// The test runs against the installed sample atlas, and is skipped when the file is absent.
TEST_F(TopoJsonCliTest, RealCountries110m) {
  const std::filesystem::path file =
      std::filesystem::path(ZYL_WORLD_ATLAS_DIR) / "countries-110m.json";
  if (!std::filesystem::exists(file))
    GTEST_SKIP() << file << " is missing: run scripts/install-deps.sh";
  const ZylgeoResult r =
      RunZylgeo({"db", "import-topojson", Native("w"), file.string(), "--object", "countries"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Only the tail of the summary is checked, because the number of entries added depends on how
  // many rings the countries have.
  EXPECT_NE(r.out.find(" from 177 geometries, skipped 0\n"), std::string::npos) << r.out;
  TGeoDB db(nullptr);
  db.SetDBName(Path("w"));
  // Germany is one ring at this scale; its box, roughly.
  float south = 90, north = -90, west = 180, east = -180;
  int rings = 0;
  // The boxes of all entries named Germany are merged, so a second ring would widen the result as
  // well as fail the count.
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    const TgdbData d = db.Data(e);
    if (d.Name.ToString() != u"Germany") continue;
    ++rings;
    south = std::min(south, d.LatLow), north = std::max(north, d.LatHigh);
    west = std::min(west, d.LongLow), east = std::max(east, d.LongHigh);
  }
  EXPECT_EQ(rings, 1);
  // A tolerance of 0.3 degrees allows for the coarse 110m scale.
  EXPECT_NEAR(south, 47.3, 0.3);
  EXPECT_NEAR(north, 54.9, 0.3);
  EXPECT_NEAR(west, 5.9, 0.3);
  EXPECT_NEAR(east, 15.0, 0.3);
}

}  // namespace
}  // namespace zyl::testing
