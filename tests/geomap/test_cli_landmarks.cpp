// zylgeo landmarks: convert between landmark XML, GPX and GeoJSON, and info.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calib_test_util.h"
#include "geomap/zyl_landmarks.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_files.h"
#include "tests/tools/zylgeo_runner.h"

namespace zyl {
namespace {

using testing::ReadAll;
using testing::RunZylgeo;
using testing::TTempDir;
using testing::WriteAll;

std::string Utf8(const String& s) { return StringToUtf8(s); }

// One line of info output whose longest label is "symbol Cross".
std::string Row(const std::string& label, const std::string& value) {
  // Pads the label with spaces to a fourteen-character column, then adds the value and a newline.
  return label + std::string(14 - label.size(), ' ') + value + '\n';
}

// Three landmarks that differ in every field; times are whole seconds,
// which is what landmark XML keeps.
std::vector<TLandMark> Sample() {
  TLandMark a;
  // Many decimal places, to show that every format carries full coordinate precision.
  a.Latitude = 47.0707123456789;
  a.Longitude = 15.4395;
  a.Altitude = 353.25;
  a.ClassFlag = 3;
  a.Tag = -42;
  a.SymbolProps = {lmTriangle, 9, 0x00FF00, 0x123456, true, 45, 12};
  // A non-ASCII letter in the caption checks text encoding in each format.
  a.Caption.Text = u"Graz \u00dcberblick";
  a.Caption.Size = 10;
  a.Caption.FontName = u"Arial";
  a.Caption.FontStyles = fsBold | fsStrikeOut;
  a.Caption.FGColor = 0x0000FF;
  a.Caption.BGColor = 0xEEEEEE;
  a.Caption.Transparent = false;
  a.Caption.dx = -3;
  a.Caption.dy = 11;
  a.Caption.Direction = 90;
  a.Caption.HAlignment = taRightJustify;
  a.Caption.VAlignment = vaBottom;
  a.Identifier = u"GRZ-001";
  // Whole seconds only, since landmark XML keeps no fraction.
  a.Time = EncodeDateTime({2024, 5, 1, 10, 15, 30, 0});
  TLandMark b;
  b.Latitude = -33.8688;
  b.Longitude = -151.2093;
  b.ClassFlag = 255;
  b.SymbolProps.Kind = lmUserDef;
  b.SymbolProps.Size = 4;
  b.Caption.HAlignment = taCenter;
  // A copy of a that differs in coordinates, symbol kind, and empty caption, identifier and time,
  // so that empty values also round-trip.
  TLandMark c = a;
  c.Latitude = 0;
  c.Longitude = 179.999999;
  c.Altitude = -12.5;
  c.SymbolProps.Kind = lmSpade;
  c.Caption.Text = u"";
  c.Identifier = u"";
  c.Time = 0;
  return {a, b, c};
}

// Writes a second set "other" before the sample set "mine", so that a
// reader of the wrong set is caught.
std::string WriteSampleXml(const TTempDir& dir) {
  TLandMarkList other, mine;
  // A set with one landmark, written first, so a reader that ignores the id returns the wrong set.
  other.AddLandMark(1, 2, 3);
  for (const TLandMark& m : Sample()) mine.AddLandMark(m);
  const String name = dir.File("sample.xml");
  TTextFile file;
  file.Rewrite(name);
  other.WriteLandMarksToOpenXMLFile(file, true, u"other");
  mine.WriteLandMarksToOpenXMLFile(file, false, u"mine");
  file.Close();
  return Utf8(name);
}

std::vector<TLandMark> LoadXml(const std::string& file, const String& id) {
  TLandMarkList list;
  // Loading must succeed; the landmarks are then copied out from the one-based list.
  EXPECT_TRUE(list.LoadLandMarks(Utf8ToString(file), id)) << file;
  std::vector<TLandMark> out;
  for (int32_t i = 1; i <= list.NumLandMarks(); ++i) out.push_back(list.LandMark(i));
  return out;
}

TEST(LandmarksCli, ConvertRoundTripKeepsEveryField) {
  TTempDir dir;
  const std::string xml = WriteSampleXml(dir);
  const std::string gpx = Utf8(dir.File("a.GPX"));
  const std::string json = Utf8(dir.File("b.geojson"));
  const std::string back = Utf8(dir.File("c.xml"));
  // The data id matches regardless of case. The input and output formats follow the extensions,
  // and .GPX counts as gpx.
  auto r = RunZylgeo({"landmarks", "convert", xml, gpx, "--data-id", "MINE"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "converted 3 landmarks from " + xml + " (xml) to " + gpx + " (gpx)\n");
  EXPECT_EQ(r.err, "");
  r = RunZylgeo({"landmarks", "convert", gpx, json});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunZylgeo({"landmarks", "convert", json, back, "-o", "again"});
  ASSERT_EQ(r.code, 0) << r.err;
  // After XML, GPX, GeoJSON and back to XML, every field of all three landmarks must be equal.
  EXPECT_EQ(LoadXml(back, u"again"), Sample());
  // The default set identifier of the output.
  r = RunZylgeo({"landmarks", "convert", json, back});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(LoadXml(back, u"landmarks").size(), 3u);
}

TEST(LandmarksCli, GpxRouteAndTrackPointsByOption) {
  TTempDir dir;
  const std::string gpx = Utf8(dir.File("walk.gpx"));
  WriteAll(Utf8ToString(gpx),
           R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
 <wpt lat="47.1" lon="15.1"><name>Start</name></wpt>
 <rte><rtept lat="47.2" lon="15.2"/><rtept lat="47.3" lon="15.3"/></rte>
 <trk><trkseg><trkpt lat="47.4" lon="15.4"/><trkpt lat="47.5" lon="15.5"/>
  <trkpt lat="47.6" lon="15.6"/></trkseg></trk>
</gpx>
)");
  const struct {
    std::vector<std::string> options;
    std::string count;
    std::string classes;
  } cases[] = {
      {{}, Row("landmarks", "1"), Row("class 0", "1")},
      {{"--tracks"}, Row("landmarks", "4"), Row("class 0", "4")},
      {{"--routes", "--no-waypoints"}, Row("landmarks", "2"), Row("class 0", "2")},
      {{"--tracks", "--routes", "--track-class", "7"},
       Row("landmarks", "6"),
       Row("class 0", "1") + Row("class 7", "5")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"landmarks", "info", gpx};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = RunZylgeo(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(c.count), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.classes), std::string::npos) << r.out;
  }
  // convert takes the same options.
  const std::string xml = Utf8(dir.File("walk.xml"));
  const auto r = RunZylgeo({"landmarks", "convert", gpx, xml, "--tracks"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto list = LoadXml(xml, u"");
  ASSERT_EQ(list.size(), 4u);
  // The fourth landmark is the last track point.
  EXPECT_DOUBLE_EQ(list[3].Latitude, 47.6);
}

TEST(LandmarksCli, SkippedItemsAreNamedAndTheRestWritten) {
  TTempDir dir;
  const std::string json = Utf8(dir.File("mixed.json"));
  // One Point, one LineString, which cannot be a landmark, and a MultiPoint that becomes two
  // landmarks.
  WriteAll(Utf8ToString(json), R"({"type":"FeatureCollection","features":[
 {"type":"Feature","geometry":{"type":"Point","coordinates":[16.37,48.2]},"properties":{"name":"Wien"}},
 {"type":"Feature","geometry":{"type":"LineString","coordinates":[[16,48],[17,48]]},"properties":{}},
 {"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[1,2],[3,4]]},"properties":{"title":"Pair"}}
]})");
  const std::string xml = Utf8(dir.File("out.xml"));
  auto r = RunZylgeo({"landmarks", "convert", json, xml});
  // Exit code 3 marks a run that wrote its output but skipped items, named on one stderr line.
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.out, "converted 3 landmarks from " + json + " (geojson) to " + xml + " (xml)\n");
  EXPECT_EQ(r.err.rfind("zylgeo landmarks: skipped: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("LineString"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  const auto list = LoadXml(xml, u"");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Caption.Text.ToString(), u"Wien");
  // Without --name-property the MultiPoint's "title" still becomes the caption of both its points.
  EXPECT_EQ(list[2].Caption.Text.ToString(), u"Pair");
  // info reports the same and exits the same way.
  r = RunZylgeo({"landmarks", "info", json, "--name-property", "title"});
  EXPECT_EQ(r.code, 3);
  // With --name-property title only the two MultiPoint landmarks get captions; Wien has only
  // "name", so it has none.
  EXPECT_NE(r.out.find(Row("captions", "2")), std::string::npos) << r.out;  // the MultiPoint's two
  EXPECT_NE(r.err.find("skipped: "), std::string::npos);
}

TEST(LandmarksCli, FailuresLeaveTheOutputAlone) {
  TTempDir dir;
  const std::string xml = WriteSampleXml(dir);
  const std::string existing = Utf8(dir.File("existing.xml"));
  const std::string kept = "precious\n";
  WriteAll(Utf8ToString(existing), kept);
  const std::string badGpx = Utf8(dir.File("bad.gpx"));
  // Cut off before the closing tags, so the GPX cannot be parsed.
  WriteAll(Utf8ToString(badGpx), "<gpx><wpt lat=\"1\" lon=\"2\">");
  // A caption with a double quote, which landmark XML cannot hold.
  const std::string quoted = Utf8(dir.File("quoted.geojson"));
  WriteAll(Utf8ToString(quoted),
           R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},)"
           R"("properties":{"name":"say \"hi\""}})");
  const std::string missingDir = Utf8(dir.File("no/such/dir/out.gpx"));
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;
    std::string out;  // the output file that must stay as it was
  } cases[] = {
      {{xml, Utf8(dir.File("out.txt"))}, 2, "known extensions: .xml", ""},
      {{Utf8(dir.File("in.kml")), existing}, 2, "unknown landmark file format of", existing},
      {{Utf8(dir.File("missing.gpx")), existing}, 1, "cannot open", existing},
      {{xml, existing, "--data-id", "third"}, 1, "no landmark set with id 'third'", existing},
      {{xml, existing, "--tracks"}, 2, "--tracks applies to GPX input only", existing},
      {{badGpx, existing}, 1, "zylgeo landmarks: ", existing},
      {{quoted, existing}, 1, "double quote", existing},
      {{xml, missingDir}, 1, "its folder does not exist", missingDir},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"landmarks", "convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunZylgeo(args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << ' ' << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // No failure prints a success line.
    EXPECT_EQ(r.out, "");
    if (c.out == existing) {
      EXPECT_EQ(ReadAll(Utf8ToString(existing)), kept) << c.args[0];
    }
    if (!c.out.empty()) {
      const String out = Utf8ToString(c.out);
      // No temporary file is left beside the output; for existing.xml it would be
      // existing.zylgeo-part.xml.
      EXPECT_FALSE(FileExists(ChangeFileExt(out, u".zylgeo-part" + ExtractFileExt(out))))
          << c.args[0];
    }
  }
  EXPECT_FALSE(FileExists(Utf8ToString(missingDir)));
  // The output set id belongs to convert; info refuses it as a usage error.
  EXPECT_EQ(RunZylgeo({"landmarks", "info", xml, "--out-data-id", "x"}).code, 2);
  EXPECT_EQ(RunZylgeo({"landmarks", "frobnicate", xml}).code, 2);
}

TEST(LandmarksCli, InfoOfASmallFile) {
  TTempDir dir;
  const std::string xml = Utf8(dir.File("small.xml"));
  // The second element name is lower case and the third landmark has no element, to show how
  // symbols are counted.
  WriteAll(Utf8ToString(xml), R"(<?xml version="1.0"?>
<gmlandmarks sig="ZOZURirev" vers="1.0" id="t">
<landmark lat="47.5" long="15.25" alti="350" class="2" element="Plus" captext="Graz" date="20240501100000" />
<landmark lat="48.125" long="16.5" alti="-2.5" class="2" element="circle" date="20240502123000" />
<landmark lat="-33.9" long="151.2" class="0" />
</gmlandmarks>
)");
  const auto r = RunZylgeo({"landmarks", "info", xml});
  ASSERT_EQ(r.code, 0) << r.err;
  // Altitude and time ranges cover only the landmarks that have them. "circle" is counted as
  // Circle, and the landmark with no element is counted as Cross.
  EXPECT_EQ(r.out,
            "format         xml\n"
            "landmarks      3\n"
            "latitude       -33.900000 .. 48.125000\n"
            "longitude      15.250000 .. 151.200000\n"
            "altitude       -2.500 .. 350.000\n"
            "time           2024-05-01T10:00:00 .. 2024-05-02T12:30:00 (2 with a time)\n"
            "captions       1\n"
            "class 0        1\n"
            "class 2        2\n"
            "symbol Plus    1\n"
            "symbol Circle  1\n"
            "symbol Cross   1\n");
}

}  // namespace
}  // namespace zyl
