// zylgeo db import-geojson and export-geojson, run as a child process: what
// each geometry type is stored as and what comes back out, names, kinds,
// what is left out, and the round trip of two real data sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "geodb/zyl_geodb.h"
#include "tests/geodb/geodb_test_util.h"
#include "tests/tools/zylgeo_runner.h"

namespace zyl::testing {
namespace {

using Json = nlohmann::json;
using GeoJsonCliTest = GeoDBTest;

// Db prepends the "db" subcommand, so Db({"export-geojson", x}) runs the tool as "db
// export-geojson x"; Args is taken by value, so the caller's vector is left as it was, and Input
// goes to RunZylgeo unchanged.
ZylgeoResult Db(std::vector<std::string> Args, const std::string& Input = {}) {
  Args.insert(Args.begin(), "db");
  return RunZylgeo(Args, Input);
}

// The Feature is built as text, so Geometry and Properties must each be valid JSON or parse
// throws; Feature(point) gives {"type":"Feature","geometry":point,"properties":{}}.
Json Feature(const std::string& Geometry, const std::string& Properties = "{}") {
  return Json::parse(R"({"type":"Feature","geometry":)" + Geometry + R"(,"properties":)" +
                     Properties + "}");
}

// The features of an export.
Json Exported(const ZylgeoResult& R) {
  // A non-zero exit fails the test with the tool's error output, but the output is still parsed;
  // at() throws when it has no "features" key.
  EXPECT_EQ(R.code, 0) << R.err;
  return Json::parse(R.out).at("features");
}

// One line per entry: kind, closed, points, the state's part bits.
std::string Entries(const String& Name) {
  // Opens the set in this process after the tool has exited, so it reads exactly what the import
  // left in the files.
  TGeoDB db(nullptr);
  db.SetDBName(Name);
  std::ostringstream s;
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    const TgdbData d = db.Data(e);
    // A town always prints 1 point, whatever NumPoints holds; a closed ring prints without its
    // repeated last position, so [[0,0],[4,0],[4,4],[0,0]] prints as "Border closed 3 alt 0".
    s << StringToUtf8(GDB_ITEMNAMES[d.ItemKind]) << (d.Closed ? " closed " : " ")
      << (d.ItemKind == gitTown ? 1 : d.NumPoints) << " alt " << d.Altitude << '\n';
  }
  return s.str();
}

// Each case is imported, read back through Entries, exported, compared with the input geometry,
// and the exported feature is imported into a second set that must hold the same entries.
TEST_F(GeoJsonCliTest, EachGeometryTypeInStoredAndOut) {
  const struct Case {
    const char* geometry;
    const char* stored;  // Entries()
    const char* out;     // the exported geometry when it differs from the input
  } cases[] = {
      {R"({"type":"Point","coordinates":[16.5,48.25]})", "Town 1 alt 0\n", nullptr},
      {R"({"type":"Point","coordinates":[16.5,48.25,312.5]})", "Town 1 alt 312.5\n", nullptr},
      {R"({"type":"LineString","coordinates":[[1,2],[3,4],[5,6]]})", "Road 3 alt 0\n", nullptr},
      // A LineString of one position exports as such, not as a Point.
      {R"({"type":"LineString","coordinates":[[1,2]]})", "Road 1 alt 0\n", nullptr},
      {R"({"type":"LineString","coordinates":[[1,2,7],[3,4,8]]})", "Road 2 alt 0\n",
       R"({"type":"LineString","coordinates":[[1,2],[3,4]]})"},
      {R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]})",
       "Border closed 3 alt 0\nBorder closed 3 alt 0\n", nullptr},
      // An unclosed ring comes back closed.
      {R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4]]]})", "Border closed 3 alt 0\n",
       R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]]]})"},
      {R"({"type":"MultiPoint","coordinates":[[1,2],[3,4,-5.5]]})",
       "Town 1 alt 0\nTown 1 alt -5.5\n", nullptr},
      {R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8],[9,9]]]})",
       "Road 2 alt 0\nRoad 3 alt 0\n", nullptr},
      {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],
          [[[5,5],[9,5],[9,9],[5,5]],[[6,6],[7,6],[7,7],[6,6]],[[8,6],[8.5,6],[8.5,7],[8,6]]]]})",
       "Border closed 3 alt 0\nBorder closed 3 alt 0\nBorder closed 3 alt 0\n"
       "Border closed 3 alt 0\n",
       nullptr},
      // One polygon stays a MultiPolygon.
      {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]]]})",
       "Border closed 3 alt 0\n", nullptr},
      {R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2,3]},
          {"type":"LineString","coordinates":[[1,2],[3,4]]},
          {"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]},
          {"type":"MultiPoint","coordinates":[[5,6],[7,8]]},
          {"type":"Point","coordinates":[9,9]}]})",
       "Town 1 alt 3\nRoad 2 alt 0\nBorder closed 3 alt 0\nBorder closed 3 alt 0\nTown 1 alt 0\n"
       "Town 1 alt 0\nTown 1 alt 0\n",
       nullptr},
  };
  // n numbers the sets g0, g1 and so on, so that no case imports into another case's files.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "g" + std::to_string(n++);
    const Json in = Json::parse(c.geometry);
    const ZylgeoResult r =
        Db({"import-geojson", Native(name)}, Feature(c.geometry, R"({"name":"x"})").dump());
    ASSERT_EQ(r.code, 0) << c.geometry << r.err;
    EXPECT_EQ(Entries(Path(name)), c.stored) << c.geometry;
    const Json out = Exported(Db({"export-geojson", Native(name)}));
    ASSERT_EQ(out.size(), 1u) << c.geometry;
    // With no out given, the export must equal the input exactly; for example, the
    // three-dimensional LineString comes back without its third coordinates, because a road keeps
    // no altitude (its entries show "alt 0").
    EXPECT_EQ(out[0]["geometry"], c.out ? Json::parse(c.out) : in) << out[0].dump();
    EXPECT_EQ(out[0]["properties"]["name"], "x");
    // Importing the export again gives the same entries.
    const ZylgeoResult again = Db({"import-geojson", Native(name + "b")}, Json(out[0]).dump());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Entries(Path(name + "b")), c.stored) << c.geometry;
  }
}

// The same polygon with a hole is imported twice into "k": first with --kind lake (entries 1 and
// 2), then with only the "kind" property (entries 3 and 4); every ring gets the class, tag, date,
// altitude and name.
TEST_F(GeoJsonCliTest, KindsAndFieldsApplyToEveryPart) {
  const std::string polygonWithHole =
      R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]})";
  const std::string props = R"({"name":"L","kind":"City","class":7,"tag":-3,"date":45000.5,
      "altitude":12.5})";
  ASSERT_EQ(
      Db({"import-geojson", Native("k"), "--kind", "lake"}, Feature(polygonWithHole, props).dump())
          .code,
      0);
  ASSERT_EQ(Db({"import-geojson", Native("k")}, Feature(polygonWithHole, props).dump()).code, 0);
  TGeoDB db(nullptr);
  db.SetDBName(Path("k"));
  // Two imports of two rings each give four entries.
  ASSERT_EQ(db.NumEntries(), 4);
  for (int32_t e = 1; e <= 4; ++e) {
    const TgdbData d = db.Data(e);
    EXPECT_EQ(d.ItemKind, e <= 2 ? gitLake : gitCity);  // --kind wins over the property
    EXPECT_EQ(d.ClassFlag, 7);
    EXPECT_EQ(d.Tag, -3);
    EXPECT_EQ(d.Date, 45000.5);
    EXPECT_EQ(d.Altitude, 12.5f);
    EXPECT_EQ(d.Name.ToString(), u"L");
  }
  const Json out = Exported(Db({"export-geojson", Native("k")}));
  // The two rings of each import join back into one Polygon with its hole, so four entries export
  // as two features.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]["geometry"], Json::parse(polygonWithHole));
  // The second feature came from the import without --kind, so its kind is the property's "City"
  // and every field comes back under its own property name.
  EXPECT_EQ(out[1]["properties"],
            Json::parse(R"({"name":"L","kind":"City","class":7,"tag":-3,"date":45000.5,
                            "altitude":12.5})"));
  // A town must be a point; a bad kind is refused before anything is read.
  const ZylgeoResult town =
      Db({"import-geojson", Native("t"), "--kind", "Town"}, Feature(polygonWithHole).dump());
  // Exit code 3 means features were skipped; the polygon is refused because --kind Town demands a
  // Point.
  EXPECT_EQ(town.code, 3);
  EXPECT_NE(town.err.find("feature 1: a town needs a Point, skipped"), std::string::npos)
      << town.err;
  // Exit code 2 for an unknown kind: the input "{}" is never parsed, or it would fail differently.
  EXPECT_EQ(Db({"import-geojson", Native("t"), "--kind", "blob"}, "{}").code, 2);
}

// The name comes from the first property found in the order name, NAME, name_en, ADMIN, A3, unless
// --name-property picks another; the other candidates are reported as not stored.
TEST_F(GeoJsonCliTest, NamesByTheirProperty) {
  const struct Case {
    const char* properties;
    std::vector<std::string> option;
    const char16_t* name;
    const char* leftOut;  // on standard error, "" when nothing
  } cases[] = {
      {R"({"A3":"AUT"})", {}, u"AUT", ""},
      {R"({"name":"Wien","NAME":"WIEN"})", {}, u"Wien", "property 'NAME' (no field for it)"},
      {R"({"NAME":"WIEN","name_en":"Vienna"})", {}, u"WIEN", "property 'name_en'"},
      {R"({"name_en":"Vienna","ADMIN":"Austria"})", {}, u"Vienna", "property 'ADMIN'"},
      {R"({"ADMIN":"Austria","A3":"AUT"})", {}, u"Austria", "property 'A3'"},
      {R"({"ADMIN":"Austria","A3":"AUT"})", {"--name-property", "A3"}, u"AUT", "property 'ADMIN'"},
      {R"({"id_text":17})", {"--name-property", "id_text"}, u"17", ""},
      {R"({"name":null,"A3":"AUT"})", {}, u"AUT", ""},
      {R"({"other":"x"})", {}, u"", "property 'other' (no field for it)"},
      {R"({"name":"T\u014dky\u014d"})",
       {},
       u"T?ky?",
       "name 'T\xC5\x8Dky\xC5\x8D' stored as 'T?ky?'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string db = "n" + std::to_string(n++);
    std::vector<std::string> args = {"import-geojson", Native(db)};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const ZylgeoResult r =
        Db(args, Feature(R"({"type":"Point","coordinates":[1,2]})", c.properties).dump());
    // Any non-empty leftOut selects exit code 3; an empty one expects 0.
    EXPECT_EQ(r.code, *c.leftOut ? 3 : 0) << c.properties << r.err;
    if (*c.leftOut) {
      EXPECT_NE(r.err.find(c.leftOut), std::string::npos) << r.err;
    }
    TGeoDB d(nullptr);
    d.SetDBName(Path(db));
    ASSERT_EQ(d.NumEntries(), 1);
    // A number becomes its text ("17"), a null name falls through to the next candidate, and a
    // character the record cannot hold is stored as '?'.
    EXPECT_EQ(d.Data(1).Name.ToString(), c.name) << c.properties;
  }
}

// Features 1 to 4 are skipped; feature 5 stores its two points (the empty member and the nesting
// are dropped), and features 6, 7 and 8 store one entry each: 2 + 1 + 1 + 1 = 5.
TEST_F(GeoJsonCliTest, WhatIsLeftOutIsNamedAndExitsThree) {
  const std::string input = R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":null},
    {"type":"Feature","geometry":{"type":"Circle","coordinates":[1,2]}},
    {"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],[181,0]]}},
    {"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[]}},
    {"type":"Feature","geometry":{"type":"GeometryCollection","geometries":[
      {"type":"Point","coordinates":[1,1]},{"type":"MultiLineString","coordinates":[]},
      {"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[2,2]}]}]}},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[3,3]},
     "properties":{"pop":5,"class":300,"tag":"x","kind":"Road"}},
    {"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[3,3]]},
     "properties":{"state":9,"date":2}},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[3,3]},
     "properties":{"pop":6,"state":9}}]})";
  const ZylgeoResult r = Db({"import-geojson", Native("s")}, input);
  EXPECT_EQ(r.code, 3);
  // The summary counts 5 entries, 8 features read and 4 features skipped; features with properties
  // left out are not counted as skipped.
  EXPECT_EQ(r.out, "added 5 entries from 8 features, skipped 4\n");
  for (const char* line : {
           "feature 1: no geometry, skipped\n",
           "feature 2: geometry 'Circle' is not a GeoJSON geometry, skipped\n",
           "feature 3: bad LineString, skipped\n",
           "feature 4: an empty MultiPoint, nothing to store, skipped\n",
           "feature 5: not stored: an empty MultiLineString member\n",
           "feature 5: not stored: the nesting of a GeometryCollection",
           "not stored: property 'pop' (no field for it) (2 features)\n",
           "not stored: property 'class' (value out of range) (1 feature)\n",
           "not stored: property 'tag' (value out of range) (1 feature)\n",
           "not stored: property \"state\" of a feature stored in parts",
       }) {
    // Each message only has to occur somewhere in the error output, so their order is not checked.
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
  TGeoDB db(nullptr);
  db.SetDBName(Path("s"));
  ASSERT_EQ(db.NumEntries(), 5);
  // The "kind":"Road" property turns the Point of feature 6 into a one-point road; its class 300
  // is out of range, so ClassFlag stays 0.
  EXPECT_EQ(db.Data(3).ItemKind, gitRoad);  // a one-point road
  EXPECT_EQ(db.Data(3).ClassFlag, 0);
  EXPECT_EQ(db.Data(4).Date, 2);
  // Feature 8 is a plain Point and keeps its state, while the MultiPoint of feature 7 is stored in
  // parts, so its "state" is dropped (out[2]).
  EXPECT_EQ(db.Data(5).StateFlag, 9);  // a plain entry keeps its state
  // The flattened collection: its points in one collection.
  const Json out = Exported(Db({"export-geojson", Native("s")}));
  ASSERT_EQ(out.size(), 4u);
  // The nested collection's point is flattened into the outer collection beside the first point.
  EXPECT_EQ(out[0]["geometry"], Json::parse(R"({"type":"GeometryCollection","geometries":[
      {"type":"Point","coordinates":[1,1]},{"type":"Point","coordinates":[2,2]}]})"));
  EXPECT_EQ(out[3]["properties"]["state"], 9);
  EXPECT_FALSE(out[2]["properties"].contains("state"));
}

// The MultiPolygon is stored as four rings in order: polygon 1, polygon 2 with its hole as entry
// 3, then polygon 3; two towns with set states follow as entries 5 and 6.
TEST_F(GeoJsonCliTest, PartsSurviveDeletionAndOldEntriesExportAsBefore) {
  const std::string multi = R"({"type":"MultiPolygon","coordinates":[
      [[[0,0],[1,0],[1,1],[0,0]]],[[[5,5],[9,5],[9,9],[5,5]],[[6,6],[7,6],[7,7],[6,6]]],
      [[[20,20],[21,20],[21,21],[20,20]]]]})";
  ASSERT_EQ(Db({"import-geojson", Native("d")}, Feature(multi).dump()).code, 0);
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("d"));
    // Entries written by other programs or older imports: a state that is no
    // part information stays a plain feature.
    db.AddTown(u"old", 0, 0x47000000, {1, 2}, 0, 0, 0);
    db.AddTown(u"old2", 0, 0x47000411, {1, 2}, 0, 0, 0);  // a hole of a Point
  }
  // Deleting entry 3 removes the hole; the export must still put the other three rings back into
  // one feature.
  EXPECT_EQ(Db({"delete", Native("d"), "3"}).code, 0);  // the hole
  Json out = Exported(Db({"export-geojson", Native("d")}));
  ASSERT_EQ(out.size(), 3u);
  // Three polygons remain, and the second has only its outer ring left.
  EXPECT_EQ(out[0]["geometry"]["coordinates"].size(), 3u);
  EXPECT_EQ(out[0]["geometry"]["coordinates"][1].size(), 1u);  // the hole is gone
  // The deletion moved the last entry (old2) into the hole's place.
  EXPECT_EQ(out[1]["properties"]["state"], 0x47000411);
  EXPECT_EQ(out[1]["geometry"]["type"], "Point");
  EXPECT_EQ(out[2]["properties"]["state"], 0x47000000);
  // Without its first part, the rest stays one feature.
  EXPECT_EQ(Db({"delete", Native("d"), "1"}).code, 0);
  out = Exported(Db({"export-geojson", Native("d")}));
  ASSERT_EQ(out.size(), 3u);
  std::vector<Json> geometries;
  for (const Json& f : out) geometries.push_back(f["geometry"]);
  const Json rest = Json::parse(R"({"type":"MultiPolygon","coordinates":[
      [[[5,5],[9,5],[9,9],[5,5]]],[[[20,20],[21,20],[21,21],[20,20]]]]})");
  EXPECT_NE(std::find(geometries.begin(), geometries.end(), rest), geometries.end()) << out.dump();
}

// ---- Real data -------------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& P) {
  // Reads the whole file as bytes; a file that fails to open gives an empty string.
  std::ifstream f(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Positions compared as the 32-bit floats the records hold; a third
// coordinate only where the output has one.
void ExpectSameCoordinates(const Json& In, const Json& Out, const std::string& Where) {
  // Arrays are compared against arrays and numbers against numbers, each number rounded to float
  // on both sides, so a double in the input matches the 32-bit value the record holds.
  ASSERT_EQ(In.is_array(), Out.is_array()) << Where;
  if (!In.is_array()) {
    EXPECT_EQ(float(In.get<double>()), float(Out.get<double>())) << Where;
    return;
  }
  // An array whose first element is a number is a position; an empty array counts as a list and
  // needs the same length on both sides.
  const bool position = !In.empty() && In[0].is_number();
  // For a position, Out may be shorter but never longer: [1,2,7] against [1,2] gives min(3,2) = 2,
  // which equals Out's size; a list must have equal lengths.
  ASSERT_EQ(position ? std::min<size_t>(In.size(), Out.size()) : In.size(), Out.size()) << Where;
  for (size_t i = 0; i < Out.size(); ++i) ExpectSameCoordinates(In[i], Out[i], Where);
}

void ExpectSameGeometry(const Json& In, const Json& Out, const std::string& Where) {
  // The types must match; a collection is compared member by member, and any other geometry by its
  // coordinates.
  ASSERT_EQ(In["type"], Out["type"]) << Where;
  if (In["type"] == "GeometryCollection") {
    ASSERT_EQ(In["geometries"].size(), Out["geometries"].size()) << Where;
    for (size_t i = 0; i < In["geometries"].size(); ++i)
      ExpectSameGeometry(In["geometries"][i], Out["geometries"][i], Where);
  } else {
    ExpectSameCoordinates(In["coordinates"], Out["coordinates"], Where);
  }
}

const std::filesystem::path kData = ZYL_NPM_DATA_DIR;

// 220 features give 2800 entries; the export must return all 220 in input order, each named after
// its A3 property, with the same geometry.
TEST_F(GeoJsonCliTest, RealCountriesRoundTrip) {
  const auto file = kData / "@geo-maps" / "countries-land-10km" / "map.geo.json";
  if (!std::filesystem::exists(file))
    GTEST_SKIP() << file << " is missing: run scripts/install-deps.sh";
  const ZylgeoResult r = Db({"import-geojson", Native("w"), file.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "added 2800 entries from 220 features, skipped 0\n");
  const Json in = Json::parse(ReadFile(file))["features"];
  const Json out = Exported(Db({"export-geojson", Native("w")}));
  ASSERT_EQ(out.size(), 220u);
  int multi = 0, holes = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string a3 = in[i]["properties"]["A3"];
    EXPECT_EQ(out[i]["properties"]["name"], a3);
    ExpectSameGeometry(in[i]["geometry"], out[i]["geometry"], a3);
    multi += in[i]["geometry"]["type"] == "MultiPolygon";
    holes += in[i]["geometry"]["type"] == "Polygon" && in[i]["geometry"]["coordinates"].size() > 1;
  }
  // These counts check that the data set holds both multi-polygons and polygons with holes, so
  // both paths are exercised.
  EXPECT_EQ(multi, 113);
  EXPECT_EQ(holes, 32);
}

// Each .geojson file under the directory is imported into its own set f0, f1 and so on, exported,
// and compared feature by feature.
TEST_F(GeoJsonCliTest, RealFixturesRoundTrip) {
  const auto dir = kData / "geojson-fixtures" / "data";
  if (!std::filesystem::exists(dir))
    GTEST_SKIP() << dir << " is missing: run scripts/install-deps.sh";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().extension() != ".geojson") continue;
    const std::string name = "f" + std::to_string(files++);
    const ZylgeoResult r = Db({"import-geojson", Native(name), entry.path().string()});
    // The fixtures' features carry properties the records have no field for.
    const Json in = Json::parse(ReadFile(entry.path()));
    const bool hasProperties = in["type"] == "Feature" || in["type"] == "FeatureCollection";
    // A Feature or FeatureCollection carries properties with no field, giving exit code 3; a bare
    // geometry gives 0.
    EXPECT_EQ(r.code, hasProperties ? 3 : 0) << entry.path() << r.err;
    const Json out = Exported(Db({"export-geojson", Native(name)}));
    // A bare geometry is wrapped as one object {"geometry": in}, so all three forms are compared
    // as a list of features.
    const Json features = in["type"] == "FeatureCollection" ? in["features"]
                          : in["type"] == "Feature"         ? Json::array({in})
                                                            : Json::array({{{"geometry", in}}});
    ASSERT_EQ(out.size(), features.size()) << entry.path();
    for (size_t i = 0; i < out.size(); ++i)
      ExpectSameGeometry(features[i]["geometry"], out[i]["geometry"], entry.path().string());
  }
  // Exactly 16 fixture files must have been found, so a missing or moved file fails the test.
  EXPECT_EQ(files, 16);
}

}  // namespace
}  // namespace zyl::testing
