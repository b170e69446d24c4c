// Calibration XML files: the writer's exact text and both readers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "calib_test_util.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::ReadAll;
using testing::TCalFixture;
using testing::TTempDir;

// Copies the whole buffer from byte 0 to Size, whatever the current position, so the writer's
// exact bytes can be compared.
std::string StreamText(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// The stream is rewound after writing, because a reader starts at the current position and would
// otherwise see nothing.
void SetText(TMemoryStream& s, const std::string& Text) {
  s.Clear();
  s.Write(Text.data(), static_cast<int64_t>(Text.size()));
  s.SetPosition(0);
}

// lat = 50 - 0.01 y, lon = 10 + 0.01 x over a 1000 by 800 image.
void AffineSet(TCalFixture& f) {
  f.image.FileName = u"/maps/Alps.jpg";
  f.cal.SetCaption(u"Alps West");
  testing::AddAffinePoints(f.cal);
}

// Resolution of AffineSet: 10 degrees of longitude along latitude 46.
std::string AffineResolution() {
  // This is the haversine distance between longitudes 10 and 20 on latitude 46. With equal
  // latitudes the latitude term is zero, so h = (cos 46 * sin 5)^2. Here 2 * 6378 km *
  // asin(0.0605) gives about 772.8 km, printed to three decimals as the writer does.
  const double rad = std::numbers::pi / 180;
  const double h = std::pow(std::cos(46 * rad) * std::sin(5 * rad), 2);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", 2 * 6378000 * std::asin(std::sqrt(h)) / 1000);
  return buf;
}

TEST(CalFileWriter, FileFormText) {
  TTempDir dir;
  TCalFixture f;
  AffineSet(f);
  const String name = dir.File("alps.xml");
  f.cal.SaveCalDataAsXML(name, u"set1");
  // Saving copies the provider's file name into the record.
  EXPECT_EQ(f.cal.CalibData().MapFName, u"/maps/Alps.jpg");
  // Corners are written in the order top-left, bottom-left, bottom-right, top-right: pixels (0,0),
  // (0,800), (1000,800), (1000,0). Coordinates have five decimals. No UTM lines appear, yet the
  // ellipsoid line does.
  const std::string expected =
      "<?xml version=\"1.0\"?>\n"
      "\n"
      "<!-- TGeoMap Calibration / ZYL Component Suite -->\n"
      "<geomap sig=\"ZOZURirev\" vers=\"1.0\" id=\"set1\" model=\"equirect\" "
      "map=\"/maps/Alps.jpg\" caption=\"Alps West\">\n"
      "<corners>\n"
      "[50.00000,10.00000] [42.00000,10.00000] [42.00000,20.00000] [50.00000,20.00000] \n"
      "</corners>\n"
      "<resolution>" +
      AffineResolution() +
      "</resolution>\n"
      "<ellipsoid>gelWGS84</ellipsoid>\n"
      "<calquads npoints=\"3\">\n"
      "[50.00000,10.00000,0,0] [50.00000,11.00000,100,0] [49.00000,10.00000,0,100] \n"
      "</calquads>\n"
      "</geomap>\n";
  EXPECT_EQ(ReadAll(name), expected);
}

TEST(CalFileWriter, StreamFormAndGraticuleLines) {
  // With a 0 by 0 image every corner is zero and the resolution prints as 0.000.
  TCalFixture f(0, 0);
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmParabolicIp);
  c.AddCalibPoint(gtlParallel, 47.25, 1, 2);
  c.AddCalibPoint(gtlMeridian, -8, 3, 4);
  // A second point on meridian -8 joins the existing line rather than starting a new one, and the
  // negative pixel is written as it is.
  c.AddCalibPoint(gtlMeridian, -8, 5, -6);
  c.ClearCalibData();  // zone -1: no UTM lines in either form
  c.AddCalibPoint(gtlParallel, 47.25, 1, 2);
  c.AddCalibPoint(gtlMeridian, -8, 3, 4);
  c.AddCalibPoint(gtlMeridian, -8, 5, -6);
  TMemoryStream s;
  // Line values are written without padding (47.25, -8). An empty calquads element still gets its
  // blank line.
  c.SaveCalDataAsXML(&s, u"G");
  const std::string expected =
      "<?xml version=\"1.0\"?>\n"
      "\n"
      "<!-- TGeoMap Calibration / ZYL Component Suite -->\n"
      "<geomap sig=\"ZOZURirev\" vers=\"1.0\" id=\"G\" model=\"parabolicip\" map=\"\" "
      "caption=\"\">\n"
      "<corners>\n"
      "[0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] \n"
      "</corners>\n"
      "<resolution>0.000</resolution>\n"
      "<calline type=\"parallel\" value=\"47.25\" npoints=\"1\">\n"
      "[1,2] \n"
      "</calline>\n"
      "<calline type=\"meridian\" value=\"-8\" npoints=\"2\">\n"
      "[3,4] [5,-6] \n"
      "</calline>\n"
      "<calquads npoints=\"0\">\n"
      "\n"
      "</calquads>\n"
      "</geomap>\n";
  EXPECT_EQ(StreamText(s), expected);
}

TEST(CalFileWriter, UTMLinesOnlyForAValidZone) {
  TTempDir dir;
  TCalibData d;
  d.UTMZone = 33;
  d.UTMSouth = true;
  d.Ellipsoid = gelGRS80;
  d.Resolution = 2.5;
  TTextFile file;
  file.Rewrite(dir.File("u.xml"));
  // false leaves out the XML declaration. The set then starts with a line break before the
  // comment.
  WriteRawCalDataToOpenXMLFile(file, false, u"u", d, cmUTM);
  file.Close();
  const std::string text = ReadAll(dir.File("u.xml"));
  // rfind at position 0 is a starts-with test.
  EXPECT_EQ(text.rfind("\n<!--", 0), 0u);  // no declaration
  EXPECT_NE(text.find("\n<resolution>2.500</resolution>\n<utmzone>33</utmzone>\n"
                      "<utmsouth>TRUE</utmsouth>\n<ellipsoid>gelGRS80</ellipsoid>\n"),
            std::string::npos);
  // For the UTM model no calquads element is written at all, unlike the parabolic set above, which
  // writes an empty one.
  EXPECT_EQ(text.find("calquads"), std::string::npos);

  TCalibData back;
  TCalibModel model = cmUndefined;
  // An empty request matches any set's identifier.
  ASSERT_TRUE(ParseCalibData(dir.File("u.xml"), u"", back, model));
  EXPECT_EQ(model, cmUTM);
  EXPECT_EQ(back.UTMZone, 33);
  EXPECT_TRUE(back.UTMSouth);
  EXPECT_EQ(back.Ellipsoid, gelGRS80);
  EXPECT_EQ(back.Resolution, 2.5);
}

TEST(CalFileReader, RoundTripOfEachKind) {
  TTempDir dir;
  TCalFixture f;
  AffineSet(f);
  f.cal.SaveCalDataAsXML(dir.File("a.xml"), u"x");
  TCalFixture g;
  String requested = u"none";
  g.cal.SetOnMapImageRequest([&](const String& n) { requested = n; });
  // A different model is set beforehand, so replacing it with the file's model can be seen.
  g.cal.SetCalibModel(cmBiquadraticPn);
  // A point-based set is read completely, yet the reader reports false.
  EXPECT_FALSE(g.cal.LoadCalDataFromXML(dir.File("a.xml"), u"X"));
  EXPECT_EQ(g.cal.CalibModel(), cmEquiRect);
  EXPECT_EQ(requested, u"/maps/Alps.jpg");  // the map name keeps its case
  const TCalibData& d = g.cal.CalibData();
  EXPECT_EQ(d.Caption, u"Alps West");
  ASSERT_EQ(d.NumCalQuads, 3);
  // Quads and lines are numbered from 1: index 2 is the second written quad.
  EXPECT_EQ(d.CalQuads[2], (TCalQuad{50, 11, 100, 0}));
  // The exact match is possible because 42 and 20 survive the five-decimal text.
  EXPECT_EQ(d.Corners[gcoBottomRight], (TCoords{42, 20}));
  EXPECT_EQ(d.UTMZone, -1);  // cleared before reading; the file has no zone

  // A graticule set with two fitted meridians and parallels reads as true.
  TCalFixture p;
  testing::AddStraightGraticule(p.cal, 51.5);
  TMemoryStream s;
  p.cal.SaveCalDataAsXML(&s, u"grat");
  s.SetPosition(0);
  // The writer leaves the position at the end, hence the rewind just before.
  EXPECT_TRUE(g.cal.LoadCalDataFromXML(&s, u"grat"));
  EXPECT_EQ(g.cal.CalibModel(), cmParabolicIp);
  EXPECT_EQ(g.cal.CalibData().NumCalLines, 4);
  EXPECT_EQ(g.cal.CalibData().CalLines[4], p.cal.CalibData().CalLines[4]);
  EXPECT_EQ(requested, u"/maps/Alps.jpg");  // no map name: no request
  bool valid = false;
  // The reloaded lines drive the latitude conversion: pixel (150, 50) gives 50.75.
  EXPECT_DOUBLE_EQ(g.cal.CalcLatitude(150, 50, valid), 50.75);
}

// Text outside ASCII survives both writers and both readers alike; the
// identifier is matched ignoring ASCII case.
TEST(CalFileReader, TextOutsideASCIIRoundTrips) {
  TTempDir dir;
  TCalFixture f;
  testing::AddAffinePoints(f.cal);
  // The non-ASCII letters are identical in the saved identifier and the request, so only the ASCII
  // letters exercise case folding.
  f.image.FileName = u"/Karten/Z\u00DCRICH S\u00FCd.JPG";
  f.cal.SetCaption(u"Z\u00FCrich \u2013 S\u00FCd");
  const String id = u"\u00C4ra";
  const String map = u"/Karten/Z\u00DCRICH S\u00FCd.JPG";
  f.cal.SaveCalDataAsXML(dir.File("u.xml"), id);
  TMemoryStream s;
  f.cal.SaveCalDataAsXML(&s, id);
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "stream");
    TCalibData d;
    TCalibModel m = cmUndefined;
    // Rewinding is needed for the stream branch, because the previous pass read the stream to its
    // end.
    s.SetPosition(0);
    ASSERT_TRUE(fromFile ? ParseCalibData(dir.File("u.xml"), u"\u00C4RA", d, m)
                         : ParseCalibData(&s, u"\u00C4RA", d, m));
    EXPECT_EQ(d.Caption, f.cal.Caption());
    EXPECT_EQ(d.MapFName, map);
    TCalFixture g;
    String requested;
    g.cal.SetOnMapImageRequest([&](const String& n) { requested = n; });
    s.SetPosition(0);
    if (fromFile) {
      g.cal.LoadCalDataFromXML(dir.File("u.xml"), id);
    } else {
      g.cal.LoadCalDataFromXML(&s, id);
    }
    EXPECT_EQ(g.cal.Caption(), f.cal.Caption());
    // No file of that name exists, so the name is requested exactly as written.
    EXPECT_EQ(requested, map);
    EXPECT_EQ(g.cal.CalibData().NumCalQuads, 3);
  }
}

TEST(CalFileReader, SetsAreFoundByIdentifier) {
  TTempDir dir;
  TCalibData first, second;
  first.Caption = u"One";
  second.Caption = u"Two";
  second.NumCalQuads = 1;
  second.CalQuads[1] = TCalQuad{1, 2, 3, 4};
  TTextFile file;
  file.Rewrite(dir.File("two.xml"));
  // The first set brings the declaration; the second is appended to the same open file without
  // one.
  WriteRawCalDataToOpenXMLFile(file, true, u"First", first, cmMillerCylindrical);
  WriteRawCalDataToOpenXMLFile(file, false, u"Second", second, cmConicConformal);
  file.Close();
  TCalFixture f;
  f.cal.SetCalibModel(cmUTM);
  // Searching for an identifier absent from the file returns false before touching the model or
  // caption.
  EXPECT_FALSE(f.cal.LoadCalDataFromXML(dir.File("two.xml"), u"third"));
  EXPECT_EQ(f.cal.CalibModel(), cmUTM);  // a failed search changes nothing
  EXPECT_EQ(f.cal.Caption(), u"");
  f.cal.LoadCalDataFromXML(dir.File("two.xml"), u"sECOND");
  EXPECT_EQ(f.cal.CalibModel(), cmConicConformal);
  EXPECT_EQ(f.cal.Caption(), u"Two");
  EXPECT_EQ(f.cal.CalibData().NumCalQuads, 1);
  // Setting the file loads its first set, here "First", and not "Second", which was loaded last.
  f.cal.SetCalibDataFile(dir.File("two.xml"));  // the first set, whatever its name
  EXPECT_EQ(f.cal.CalibDataFile(), dir.File("two.xml"));
  EXPECT_EQ(f.cal.CalibModel(), cmMillerCylindrical);
  EXPECT_EQ(f.cal.Caption(), u"One");

  // A missing file: the name stays, the owner is told to show no map.
  String requested = u"none";
  f.cal.SetOnMapImageRequest([&](const String& n) { requested = n; });
  const int before = f.repaints;
  // A missing file keeps the previous name, requests an empty map name and repaints once.
  f.cal.SetCalibDataFile(dir.File("missing.xml"));
  EXPECT_EQ(f.cal.CalibDataFile(), dir.File("two.xml"));
  EXPECT_EQ(requested, u"");
  EXPECT_EQ(f.repaints, before + 1);
  EXPECT_FALSE(f.cal.LoadCalDataFromXML(dir.File("missing.xml"), u""));
  TCalibData d;
  TCalibModel m = cmUTM;
  EXPECT_FALSE(ParseCalibData(dir.File("missing.xml"), u"", d, m));
  // A null stream returns false and leaves the model argument as the caller set it.
  EXPECT_FALSE(ParseCalibData(nullptr, u"", d, m));
  EXPECT_EQ(m, cmUTM);
  EXPECT_FALSE(f.cal.LoadCalDataFromXML(static_cast<TStream*>(nullptr), u""));
}

// The texts of the header line (identifier, map name, caption) come back
// from both readers of both forms as written, blanks at either end trimmed,
// or are refused before anything is written or changed.
TEST(CalFileWriter, HeaderTextsReadBackOrAreRefused) {
  struct Case {
    String text;
    String back;          // as read back
    const char* refusal;  // nullptr: writable
  };
  // The text is longer than 65535 code units and ends in non-ASCII letters, so a cut or a lost
  // letter at the end would show.
  const String longText = String(70000, u'x') + u"\u00C4\u00D6";
  const String emoji = u"Karte \U0001F5FA";
  // Entities and angle brackets come back verbatim, with no decoding. Blanks at either end are
  // trimmed. A double quote, a line break, a control character or a lone surrogate of either half
  // is refused. The emoji is a valid surrogate pair.
  const Case cases[] = {
      {u"Tom's map", u"Tom's map", nullptr},
      {u"A & B &amp; &quot;", u"A & B &amp; &quot;", nullptr},
      {u"<b>bold</b> a > b", u"<b>bold</b> a > b", nullptr},
      {u"Z\u00FCrich \u2013 S\u00FCd", u"Z\u00FCrich \u2013 S\u00FCd", nullptr},
      {emoji, emoji, nullptr},
      {u"tab\there", u"tab\there", nullptr},
      {u"x id=1 model=utm map=a caption=b", u"x id=1 model=utm map=a caption=b", nullptr},
      {u"  padded  ", u"padded", nullptr},
      {u"", u"", nullptr},
      {longText, longText, nullptr},
      {u"say \"hi\"", u"", "a double quote"},
      {u"two\nlines", u"", "a line break"},
      {u"two\rlines", u"", "a line break"},
      {String(u"bell") + u'\x07', u"", "the control character U+0007"},
      {String(u"half ") + char16_t(0xD83D), u"", "an unpaired surrogate"},
      {String(1, char16_t(0xDC00)) + u"x", u"", "an unpaired surrogate"},
  };
  const char* const fields[] = {"identifier", "map name", "caption"};
  TTempDir dir;
  const String file = dir.File("t.xml");
  for (const Case& c : cases) {
    for (int field = 0; field < 3; ++field) {
      SCOPED_TRACE(std::string(fields[field]) + ": " + StringToUtf8(c.text).substr(0, 40));
      TCalFixture f;
      testing::AddAffinePoints(f.cal);
      // Exactly one of the three header texts carries the case text; the other two stay plain.
      const String id = field == 0 ? c.text : u"probe";
      f.image.FileName = field == 1 ? c.text : u"/maps/plain.jpg";
      f.cal.SetCaption(field == 2 ? c.text : u"plain");
      // The old content lets the test show that a refused file save does not truncate the file.
      std::ofstream(StringToUtf8(file)) << "previous\n";
      TMemoryStream s;
      const std::string fileError = GeoMapErrorOf([&] { f.cal.SaveCalDataAsXML(file, id); });
      const std::string streamError = GeoMapErrorOf([&] { f.cal.SaveCalDataAsXML(&s, id); });
      if (c.refusal != nullptr) {
        const std::string why = std::string("cannot write the calibration: the ") + fields[field] +
                                " holds " + c.refusal;
        EXPECT_EQ(fileError, "Component \"Map1\": " + why);
        EXPECT_EQ(streamError, "Component \"Map1\": " + why);
        EXPECT_EQ(ReadAll(file), "previous\n");
        EXPECT_EQ(s.Size(), 0);
        // The check of the record runs after both refused saves, proving that neither save stored
        // the map name.
        EXPECT_EQ(f.cal.CalibData().MapFName, u"");  // the record is not touched
        TCalibData d = f.cal.CalibData();
        d.MapFName = f.image.FileName;
        TTextFile t;
        // Rewrite already empties the file. The empty result shows the raw writer put out nothing,
        // not even the declaration requested by true.
        t.Rewrite(file);
        EXPECT_EQ(GeoMapErrorOf([&] { WriteRawCalDataToOpenXMLFile(t, true, id, d, cmEquiRect); }),
                  "WriteRawCalDataToOpenXMLFile: " + why);
        t.Close();
        EXPECT_EQ(ReadAll(file), "");
        continue;
      }
      ASSERT_EQ(fileError, "");
      ASSERT_EQ(streamError, "");
      const String map = field == 1 ? c.back : u"/maps/plain.jpg";
      // The set is asked for by its identifier as read back (trimmed).
      const String readId = field == 0 ? c.back : id;
      const String caption = field == 2 ? c.back : u"plain";
      for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "stream");
        TCalibData d;
        TCalibModel m = cmUndefined;
        // Rewinding for the stream branch, because each parse reads to the end.
        s.SetPosition(0);
        ASSERT_TRUE(fromFile ? ParseCalibData(file, readId, d, m)
                             : ParseCalibData(&s, readId, d, m));
        EXPECT_EQ(d.MapFName, map);
        EXPECT_EQ(d.Caption, caption);
        s.SetPosition(0);
        // The same set must not be found under another identifier.
        EXPECT_FALSE(fromFile ? ParseCalibData(file, u"other", d, m)
                              : ParseCalibData(&s, u"other", d, m));
        TCalFixture g;
        String requested = u"none";
        g.cal.SetOnMapImageRequest([&](const String& n) { requested = n; });
        s.SetPosition(0);
        if (fromFile) {
          g.cal.LoadCalDataFromXML(file, readId);
        } else {
          g.cal.LoadCalDataFromXML(&s, readId);
        }
        EXPECT_EQ(g.cal.CalibModel(), cmEquiRect);
        EXPECT_EQ(g.cal.CalibData().MapFName, map);
        EXPECT_EQ(g.cal.Caption(), caption);
        // An empty map name makes no request, so the marker stays "none".
        EXPECT_EQ(requested, map.empty() ? u"none" : map);
      }
    }
  }
}

// The map image a calibration names is asked for under the name of the
// existing file: the exact one, else the first of its case variants.
TEST(CalFileReader, MapImageIsLookedUpIgnoringCase) {
  TTempDir dir;
  TCalFixture f;
  testing::AddAffinePoints(f.cal);
  f.image.FileName = dir.File("Alps.jpg");
  const String calFile = dir.File("alps.xml");
  f.cal.SaveCalDataAsXML(calFile, u"a");
  TCalFixture g;
  String requested;
  g.cal.SetOnMapImageRequest([&](const String& n) { requested = n; });
  // Reloads the set and returns the name passed to the hook. The record's map name always stays as
  // written, whichever file is asked for.
  const auto requestedAfterLoad = [&] {
    requested = u"none";
    g.cal.LoadCalDataFromXML(calFile, u"a");
    EXPECT_EQ(g.cal.CalibData().MapFName, dir.File("Alps.jpg"));  // as written
    return requested;
  };
  EXPECT_EQ(requestedAfterLoad(), dir.File("Alps.jpg"));  // no such file: as written
  // Two case variants exist but no exact match, so ALPS.JPG is the one requested and not alps.JPG.
  for (const char* name : {"alps.JPG", "ALPS.JPG"}) std::ofstream(dir.path / name) << "x";
  EXPECT_EQ(requestedAfterLoad(), dir.File("ALPS.JPG"));
  // Once the exact name exists, it wins over the variants.
  std::ofstream(dir.path / "Alps.jpg") << "x";
  EXPECT_EQ(requestedAfterLoad(), dir.File("Alps.jpg"));
}

const std::string kHead =
    "<geomap sig=\"ZOZURirev\" vers=\"1.0\" id=\"s\" model=\"parabolicip\" map=\"M.JPG\" "
    "caption=\"Big Map\">\n";

// Reads Body after the header line kHead with both readers.
struct TBothReaders {
  TCalFixture f;
  TCalibData record;
  TCalibModel model = cmUndefined;
  std::string engineError, parseError;
  bool engineResult = false, parseResult = false;
  // The text is written twice because the first read consumes the stream. The engine asks for "S"
  // and ParseCalibData for "s", and both match id "s". Errors are captured, not thrown.
  explicit TBothReaders(const std::string& Body) {
    TMemoryStream s;
    SetText(s, kHead + Body + "</geomap>\n");
    engineError = GeoMapErrorOf([&] { engineResult = f.cal.LoadCalDataFromXML(&s, u"S"); });
    SetText(s, kHead + Body + "</geomap>\n");
    parseError = GeoMapErrorOf([&] { parseResult = ParseCalibData(&s, u"s", record, model); });
  }
};

TEST(CalFileReader, ShortLinesCommaValuesAndCase) {
  // The type's case is ignored, "10,5" reads as 10.5, "4.5E1" reads as 45, and the last point
  // needs no trailing blank.
  TBothReaders r(
      "<calline type=\"Meridian\" value=\"10,5\" npoints=\"3\">\n[1,2] [3,4] [5,6] \n</calline>\n"
      "<calline type=\"parallel\" value=\"4.5E1\" npoints=\"2\">\n[7,8] [9,10]\n</calline>\n");
  ASSERT_EQ(r.engineError, "");
  ASSERT_EQ(r.parseError, "");
  // The engine reports false for this set, while ParseCalibData reports true.
  EXPECT_FALSE(r.engineResult);
  EXPECT_TRUE(r.parseResult);
  const TCalibData& e = r.f.cal.CalibData();
  ASSERT_EQ(e.NumCalLines, 1);  // the two-point line is dropped
  EXPECT_EQ(e.CalLines[1].LineValue, 10.5);
  EXPECT_EQ(e.CalLines[1].CalPoints[3], (TPoint{5, 6}));
  ASSERT_EQ(r.record.NumCalLines, 2);  // and kept by ParseCalibData
  EXPECT_EQ(r.record.CalLines[2].LineType, gtlParallel);
  EXPECT_EQ(r.record.CalLines[2].LineValue, 45);
  EXPECT_EQ(r.record.CalLines[2].NumPoints, 2);
  EXPECT_EQ(r.record.MapFName, u"M.JPG");
  EXPECT_EQ(r.record.Caption, u"Big Map");
  EXPECT_EQ(r.model, cmParabolicIp);
  EXPECT_EQ(e.Caption, u"Big Map");
}

TEST(CalFileReader, MalformedSetsRaise) {
  const std::string mismatch =
      "specified number of calibration points and actual number does not match";
  struct Case {
    std::string body;
    std::string message;  // without the prefixes
  };
  // There are 26 lines, each consistent with its own count, yet they still raise the mismatch
  // message.
  std::string lines26;
  for (int i = 0; i < 26; ++i) {
    lines26 += "<calline type=\"meridian\" value=\"" + std::to_string(i) +
               "\" npoints=\"3\">[1,1] [2,2] [3,3]</calline>\n";
  }
  // The set holds 201 quads against a declared 200.
  std::string quads201 = "<calquads npoints=\"200\">";
  for (int i = 0; i < 201; ++i) quads201 += "[1.0,2.0,3,4] ";
  quads201 += "</calquads>\n";
  // Eleven points matching their count still raise the mismatch. A bad type is reported
  // lower-cased, and a missing one as empty.
  const Case cases[] = {
      {"<calline type=\"meridian\" value=\"1\" npoints=\"4\">[1,1] [2,2] [3,3]</calline>\n",
       mismatch},
      {"<calline type=\"Equator\" value=\"1\" npoints=\"0\"></calline>\n",
       "invalid type of graticule line: type=\"equator\""},
      {"<calline value=\"1\" npoints=\"0\"></calline>\n",
       "invalid type of graticule line: type=\"\""},
      {"<calquads npoints=\"2\">[1.0,2.0,3,4] </calquads>\n", mismatch},
      {"<calline type=\"meridian\" value=\"1\" npoints=\"11\">"
       "[1,1] [1,1] [1,1] [1,1] [1,1] [1,1] [1,1] [1,1] [1,1] [1,1] [1,1]</calline>\n",
       mismatch},
      {"<calline type=\"meridian\" value=\"1\" npoints=\"-1\"></calline>\n", mismatch},
      {"<calquads npoints=\"201\"></calquads>\n", mismatch},
      {lines26, mismatch},
      {quads201, mismatch},
  };
  for (const Case& c : cases) {
    TBothReaders r(c.body);
    // The engine prefixes its component name; ParseCalibData prefixes its own name.
    EXPECT_EQ(r.engineError, "Component \"Map1\": " + c.message) << c.body.substr(0, 60);
    EXPECT_EQ(r.parseError, "ParseCalibData: " + c.message) << c.body.substr(0, 60);
    // Even when reading raises, the counts never exceed the array bounds.
    EXPECT_LE(r.record.NumCalLines, MaxCalLines);
    EXPECT_LE(r.record.NumCalQuads, MaxCalQuads);
  }
}

TEST(CalFileReader, HeaderValuesComeOnlyFromTheMatchingSet) {
  // The first set's values must not leak. The second has an upper-case tag, a lower-case
  // signature, a padded identifier and no model or map attribute.
  const std::string text =
      "<geomap sig=\"ZOZURirev\" id=\"other\" model=\"utm\" map=\"x.bmp\" caption=\"X\">\n"
      "</geomap>\n"
      "<GEOMAP sig=\"zozurirev\" id=\" Wanted \" caption=\"  Kept  \">\n"
      "<ellipsoid>gelNoSuch</ellipsoid>\n<corners>[1,5;2,5] [3,4] </corners>\n"
      "</geomap>\n";
  TMemoryStream s;
  SetText(s, text);
  TCalibData d;
  // Resolution and ellipsoid are preset, so values the set leaves out or cannot name can be seen
  // to survive.
  d.Resolution = 7;
  d.Ellipsoid = gelClrk66;
  TCalibModel model = cmUTM;
  ASSERT_TRUE(ParseCalibData(&s, u"wanted", d, model));
  EXPECT_EQ(model, cmBiquadraticPn);  // no model attribute
  EXPECT_EQ(d.MapFName, u"");
  EXPECT_EQ(d.Caption, u"Kept");
  EXPECT_EQ(d.Resolution, 7);                         // not in the set: the caller's value
  EXPECT_EQ(d.Ellipsoid, gelClrk66);                  // unknown identifier: unchanged
  EXPECT_EQ(d.Corners[gcoTopLeft], (TCoords{1, 5}));  // the longitude parse stops at ';'
  // The second corner given fills bottom-left; the remaining corners are not set here.
  EXPECT_EQ(d.Corners[gcoBottomLeft], (TCoords{3, 4}));

  // An unknown model name gives cmUndefined, and a missing closing tag still lets the set be
  // found.
  SetText(s, "<geomap sig=\"ZOZURirev\" id=\"a\" model=\"mercator\">\n");
  ASSERT_TRUE(ParseCalibData(&s, u"", d, model));
  EXPECT_EQ(model, cmUndefined);
}

TEST(CalFileReader, RequestedIdentifierIsLowerCasedButNotTrimmed) {
  // Header identifiers are read trimmed; the request is taken as given, so
  // blanks around it find no set.
  const std::string text = "<geomap sig=\"ZOZURirev\" id=\" Wanted \" model=\"utm\">\n</geomap>\n";
  const struct {
    const char16_t* request;
    bool found;
  } cases[] = {
      {u"wanted", true},   {u"WANTED", true},   {u"", true},
      {u" wanted", false}, {u"wanted ", false}, {u" Wanted ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(String(u"[") + c.request + u"]"));
    TMemoryStream s;
    SetText(s, text);
    TCalibData d;
    TCalibModel m = cmUndefined;
    // When no set is found, the model keeps the caller's cmUndefined.
    EXPECT_EQ(ParseCalibData(&s, c.request, d, m), c.found);
    EXPECT_EQ(m, c.found ? cmUTM : cmUndefined);
  }
}

TEST(CalFileReader, TruncatedAndHostileInputStaysInBounds) {
  // The inputs are: empty, a broken header, a cut-off point, a count too large for an int, six
  // corners where four are read, and a zone too large for an int.
  const std::string inputs[] = {
      "",
      "<geomap zozurirev",
      kHead + "<calline type=\"meridian\" value=\"1\" npoints=\"3\">[1,1] [2,2",
      kHead + "<calquads npoints=\"99999999999\">[",
      kHead + "<corners>[1,2] [3,4] [5,6] [7,8] [9,10] [11,12]</corners>",
      kHead + "<utmzone>-99999999999</utmzone><utmsouth>true</utmsouth>",
  };
  for (const std::string& in : inputs) {
    TMemoryStream s;
    SetText(s, in);
    TCalibData d;
    TCalibModel m = cmUndefined;
    // Any error is swallowed: only the bounds on the counts are checked, for both readers.
    GeoMapErrorOf([&] { ParseCalibData(&s, u"", d, m); });
    EXPECT_LE(d.NumCalQuads, MaxCalQuads);
    SetText(s, in);
    TCalFixture f;
    GeoMapErrorOf([&] { f.cal.LoadCalDataFromXML(&s, u""); });
    EXPECT_LE(f.cal.CalibData().NumCalQuads, MaxCalQuads);
  }
}

}  // namespace
}  // namespace zyl
