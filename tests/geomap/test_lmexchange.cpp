// Landmarks to and from GPX and GeoJSON: exact round trips, the files of
// other programs, times, malformed input, vetoes and export refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calib_test_util.h"
#include "geomap/zyl_lmexchange.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::ReadAll;
using testing::TTempDir;
using testing::WriteAll;

using TImportText = TLandMarkImportResult (*)(TLandMarkList&, std::string_view,
                                              const TLandMarkImportOptions&);
using TImportFile = TLandMarkImportResult (*)(TLandMarkList&, const String&,
                                              const TLandMarkImportOptions&);

// Bundles one format's exporters and importers, text and file, so that the round-trip, veto,
// refusal and file-error tests can run the same body over GPX and GeoJSON by switching a single
// pointer or test parameter.
struct TFormat {
  const char* Name;
  const char* Extension;
  std::string (*ExportText)(const TLandMarkList&);
  void (*ExportFile)(const TLandMarkList&, const String&);
  TImportText ImportText;
  TImportFile ImportFile;
  bool XmlText;  // control characters cannot be written
};

// GoogleTest finds this overload and uses it to print a parameter in failure output, so a failing
// instance shows the format's name instead of a dump of function pointers.
void PrintTo(const TFormat& F, std::ostream* Os) { *Os << F.Name; }

// With XmlText true, RandomLandMarks gets ControlChars false for GPX, so its random texts hold no
// \x01 or \0; GeoJSON's false lets them in.
const TFormat kGpx{"GPX", ".gpx", ExportGpxText, ExportGpx, ImportGpxText, ImportGpx, true};
const TFormat kGeoJson{"GeoJSON",     ".geojson",        ExportGeoJsonText,
                       ExportGeoJson, ImportGeoJsonText, ImportGeoJson,
                       false};

// The name "Map1" is what the error messages checked below start with, as `Component "Map1": `.
TLandMarkList NamedList() {
  TLandMarkList list;
  list.SetName(u"Map1");
  return list;
}

// A template that differs from every field of the landmarks read back, so
// that a field the reader leaves alone shows up.
TLandMark OddTemplate() {
  TLandMark L;
  L.Altitude = 111;
  L.ClassFlag = 99;
  L.Tag = 4242;
  // Every value here is one the importers are not expected to produce by themselves, for example
  // class 99 and kind lmSpade, so a field left unset by a reader keeps a value that the tests can
  // spot.
  L.SymbolProps = {lmSpade, 31, 0x123456, 0x654321, true, 33, 44};
  L.Caption = {
      u"template text", 55,      u"Template Font", fsBold, 0xABCDEF, 0xFEDCBA, true, 1, 2, 3,
      taRightJustify,   vaCenter};
  L.Identifier = u"template id";
  L.Time = 12345.5;
  return L;
}

// Random landmarks over the whole range of every field: texts of all the
// characters the 8-bit records hold (control characters too where the
// format carries them) up to their full lengths, font names with
// characters beyond the BMP, times to the millisecond over the years 1 to
// 9999 (or none).
std::vector<TLandMark> RandomLandMarks(std::mt19937_64& Rng, int Count, bool ControlChars) {
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), alt(-500, 9000);
  std::uniform_int_distribution<int> byte(0x20, 0xFF), pick(0, 99);
  std::uniform_int_distribution<int32_t> any32(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
  std::uniform_int_distribution<uint32_t> colour;
  const auto text = [&](std::size_t MaxLen) {
    String s;
    // The length is MaxLen when the first draw is below 30, about three times in ten; otherwise a
    // second draw taken modulo MaxLen, which is always shorter. For MaxLen 15 and a second draw of
    // 47, the length is 2.
    const std::size_t len = pick(Rng) < 30 ? MaxLen : static_cast<std::size_t>(pick(Rng)) % MaxLen;
    // The first nine entries are quotes, markup characters and whitespace that every format must
    // escape or keep. The last two, \x01 and \0, are reachable only when ControlChars selects
    // modulo 11.
    const char16_t specials[] = {u'"',  u'&',  u'<',  u'>',    u'\'', u' ',
                                 u'\t', u'\n', u'\r', u'\x01', u'\0'};
    for (std::size_t i = 0; i < len; ++i) {
      const int p = pick(Rng);
      if (p < 15) {
        // p is below 15 here. Modulo 9 maps it into the first nine specials, so p 10 gives '&'.
        // Modulo 11 reaches index 10, so the same p gives \x01 and p 10 or 21 can give \0.
        s += specials[static_cast<std::size_t>(p) % (ControlChars ? 11 : 9)];
      } else {
        // The rest of the characters come from the bytes 0x20 to 0xFF passed through Cp1252ToChar,
        // so every character comes from a single byte value.
        s += Cp1252ToChar(static_cast<unsigned char>(byte(Rng)));
      }
    }
    return s;
  };
  std::vector<TLandMark> out;
  for (int i = 0; i < Count; ++i) {
    TLandMark L;
    // Five times in a hundred, the latitude and longitude are set exactly to a limit of their
    // range, 90 and -180, because those values must pass the importers' range checks.
    L.Latitude = pick(Rng) < 5 ? 90.0 : lat(Rng);
    L.Longitude = pick(Rng) < 5 ? -180.0 : lon(Rng);
    L.Altitude = pick(Rng) < 20 ? 0.0 : alt(Rng);
    // Draws from 0 to 99 give the even classes 50 to 248, all of which fit the uint8_t field.
    L.ClassFlag = static_cast<uint8_t>(pick(Rng) * 2 + 50);
    L.Tag = any32(Rng);
    // The symbol's first colour keeps all 32 bits. The second is masked to the low 24 bits.
    L.SymbolProps = {static_cast<TLandMarkElement>(pick(Rng) % 10),
                     any32(Rng),
                     colour(Rng),
                     colour(Rng) & 0xFFFFFF,
                     pick(Rng) < 50,
                     any32(Rng),
                     any32(Rng)};
    TLMTextProperties& c = L.Caption;
    c.Text = text(80);
    c.Size = any32(Rng);
    // A character outside the BMP, stored as a surrogate pair, and a euro sign are appended to
    // every font name, so the encoders must carry characters that no single byte value gives.
    c.FontName = text(40) + u"\U0001F5FA\u20AC";
    c.FontStyles = static_cast<TFontStyles>(pick(Rng) % 16);
    c.FGColor = colour(Rng);
    c.BGColor = colour(Rng);
    c.Transparent = pick(Rng) < 50;
    c.dx = any32(Rng);
    c.dy = any32(Rng);
    c.Direction = any32(Rng);
    // Ordinals beyond the names are carried as numbers.
    c.HAlignment = static_cast<TAlignment>(pick(Rng) % 5);
    c.VAlignment = static_cast<TVerticalAlignment>(pick(Rng) % 5);
    L.Identifier = text(15);
    // A draw below 10 leaves Time at its default, so about one landmark in ten carries no time.
    if (pick(Rng) >= 10) {
      std::uniform_int_distribution<int32_t> year(1, 9999), month(1, 12), hour(0, 23),
          minute(0, 59), milli(0, 999);
      const int32_t y = year(Rng), m = month(Rng);
      // The day's upper bound comes from DaysInMonth for the drawn year and month, so 29 February
      // appears only in leap years and no invalid date is encoded.
      std::uniform_int_distribution<int32_t> day(1, DaysInMonth(y, m));
      // The minute distribution is reused for the seconds because the range, 0 to 59, is the same.
      L.Time = EncodeDateTime({y, m, day(Rng), hour(Rng), minute(Rng), minute(Rng), milli(Rng)});
    }
    out.push_back(L);
  }
  return out;
}

class LandMarkExchangeRoundTrip : public ::testing::TestWithParam<TFormat> {};

TEST_P(LandMarkExchangeRoundTrip, GivesBackEveryFieldExactly) {
  const TFormat& format = GetParam();
  // A fixed seed makes each run draw the same landmarks, so a failing index can be reproduced.
  std::mt19937_64 rng(20261212);
  TLandMarkList source = NamedList();
  for (const TLandMark& L : RandomLandMarks(rng, 300, !format.XmlText)) source.AddLandMark(L);
  // Fixed texts at full length with every character that needs escaping.
  TLandMark fixed = source.LandMark(1);
  // The text runs past 80 characters and the identifier below past 15. The comparison later is
  // made against what source.LandMark holds, not against these literals.
  fixed.Caption.Text = u"\"Zürich\" & <Genève> 'Ø' €–" + String(80, u'x');
  fixed.Identifier = u"<&\">é" + String(15, u'y');
  // A font name of blanks only checks that the writer and the reader keep it exactly and do not
  // trim it away.
  fixed.Caption.FontName = u"  ";
  // Negative zero, the largest double below 180, and the smallest subnormal are checked bit for
  // bit below, so any loss in the number formatting fails the test.
  fixed.Latitude = -0.0;
  fixed.Longitude = std::nextafter(180.0, 0.0);
  fixed.Altitude = 5e-324;
  source.AddLandMark(fixed);

  TTempDir dir;
  const String file = dir.File(std::string("lm") + format.Extension);
  format.ExportFile(source, file);
  // Writing to a file must give exactly the bytes that the text exporter returns.
  EXPECT_EQ(ReadAll(file), format.ExportText(source));
  TLandMarkList target = NamedList();
  // The odd template makes the test fail on any field that the importer leaves to the list default
  // instead of reading it from the file.
  target.SetLandMarkDefault(OddTemplate());
  const TLandMarkImportResult result = format.ImportFile(target, file, {});
  EXPECT_EQ(result.Added, source.NumLandMarks());
  EXPECT_EQ(result.Refused, 0);
  EXPECT_TRUE(result.Skipped.empty());
  ASSERT_EQ(target.NumLandMarks(), source.NumLandMarks());
  for (int32_t i = 1; i <= source.NumLandMarks(); ++i) {
    const TLandMark& a = source.LandMark(i);
    const TLandMark& b = target.LandMark(i);
    // bit_cast is needed because == treats -0.0 and 0.0 as equal, which would hide the lost sign
    // of the fixed landmark's latitude.
    EXPECT_EQ(std::bit_cast<uint64_t>(a.Latitude), std::bit_cast<uint64_t>(b.Latitude)) << i;
    EXPECT_EQ(std::bit_cast<uint64_t>(a.Longitude), std::bit_cast<uint64_t>(b.Longitude)) << i;
    // Font style bits beyond the four styles are not carried.
    EXPECT_TRUE(a == b) << format.Name << " landmark " << i << ": "
                        << StringToUtf8(a.Caption.Text.ToString()) << " / "
                        << StringToUtf8(b.Caption.Text.ToString());
  }
}

// The name generator makes the instances' test names GPX and GeoJSON.
INSTANTIATE_TEST_SUITE_P(Formats, LandMarkExchangeRoundTrip, ::testing::Values(kGpx, kGeoJson),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LandMarkExchange, FileFormatByExtension) {
  // These cases show that only the last extension counts, letter case is ignored, a directory
  // named .gpx changes nothing, .json counts as GeoJSON, and a bare "gpx", a trailing dot or an
  // empty name give lffUnknown.
  const std::pair<const char16_t*, TLandMarkFileFormat> cases[] = {
      {u"a.xml", lffLandMarkXML}, {u"dir.gpx/a.XML", lffLandMarkXML},
      {u"trip.GPX", lffGPX},      {u"x.geojson", lffGeoJSON},
      {u"x.Json", lffGeoJSON},    {u"x.kml", lffUnknown},
      {u"gpx", lffUnknown},       {u"x.gpx.bak", lffUnknown},
      {u"", lffUnknown},          {u"x.", lffUnknown}};
  for (const auto& [name, format] : cases) {
    EXPECT_EQ(LandMarkFileFormat(name), format) << StringToUtf8(name);
  }
}

// The time a GPX waypoint's <time> text gives, or NaN when it is skipped.
double GpxTime(const std::string& Text) {
  TLandMarkList list = NamedList();
  const TLandMarkImportResult r = ImportGpxText(
      list, "<gpx><wpt lat=\"1\" lon=\"2\"><time>" + Text + "</time></wpt></gpx>", {});
  // A time that cannot be read makes the importer skip the whole waypoint, so Added is not 1. NaN
  // marks that case, and the caller compares it with isnan because NaN never equals itself.
  if (r.Added != 1) return std::nan("");
  return list.LandMark(1).Time;
}

TEST(LandMarkExchange, ReadsIso8601Times) {
  const auto at = [](int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s,
                     int32_t ms) {
    return EncodeDateTime({y, mo, d, h, mi, s, ms});
  };
  const double skipped = std::nan("");
  // Fractions are rounded to the nearest millisecond: .1234567 gives 123, and .9996 s at 23:59:59
  // carries into 2025-01-01. Offsets are subtracted, so 01:30+02:00 on 1 March gives 23:30 on 29
  // February. Offsets written as +0200 or +02, a time without seconds, and a date alone are
  // accepted. Invalid dates, hour 24, second 60, an empty fraction, an unknown zone letter,
  // trailing text, and offsets that move the time before year 1 or past 9999 all skip the
  // waypoint.
  const std::pair<const char*, double> cases[] = {
      {"2024-02-29T13:05:09Z", at(2024, 2, 29, 13, 5, 9, 0)},
      {" 2024-02-29T13:05:09.5Z\n", at(2024, 2, 29, 13, 5, 9, 500)},
      {"2024-02-29T13:05:09.1234567Z", at(2024, 2, 29, 13, 5, 9, 123)},
      {"2024-12-31T23:59:59.9996Z", at(2025, 1, 1, 0, 0, 0, 0)},
      {"2024-03-01T01:30:00+02:00", at(2024, 2, 29, 23, 30, 0, 0)},
      {"2024-02-29T20:00:00-05:30", at(2024, 3, 1, 1, 30, 0, 0)},
      {"2024-02-29T13:05:09+0200", at(2024, 2, 29, 11, 5, 9, 0)},
      {"2024-02-29T13:05:09+02", at(2024, 2, 29, 11, 5, 9, 0)},
      {"2024-02-29T13:05", at(2024, 2, 29, 13, 5, 0, 0)},
      {"2024-02-29", at(2024, 2, 29, 0, 0, 0, 0)},
      // Across the start of TDateTime, where the value is not linear.
      {"1899-12-30T01:00:00+02:00", at(1899, 12, 29, 23, 0, 0, 0)},
      {"1899-12-29T23:00:00-02:00", at(1899, 12, 30, 1, 0, 0, 0)},
      {"0001-01-01T00:00:00Z", at(1, 1, 1, 0, 0, 0, 0)},
      {"2024-02-30T00:00:00Z", skipped},
      {"2023-02-29", skipped},
      {"2024-13-01", skipped},
      {"2024-02-29T24:00:00Z", skipped},
      {"2024-02-29T12:00:60Z", skipped},
      {"2024-02-29T12:00:00.Z", skipped},
      {"2024-02-29T12:00:00Y", skipped},
      {"2024-02-29T12:00:00+02:00x", skipped},
      {"0001-01-01T00:00:00+01:00", skipped},
      {"9999-12-31T23:30:00-01:00", skipped},
      {"24-02-29", skipped},
      {" ", 0},  // empty: no time
      {"yesterday", skipped}};
  for (const auto& [text, expected] : cases) {
    // Every case parses its own one-waypoint document, so one failure does not affect the others.
    const double got = GpxTime(text);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << text;
    } else {
      EXPECT_EQ(got, expected) << text;
    }
  }
}

TEST(LandMarkExchange, WritesTimesAsUtcToTheMillisecond) {
  TLandMarkList list = NamedList();
  TLandMark L;
  // The year 1850 lies before the start of TDateTime mentioned above. The 9 milliseconds must come
  // out as .009 in both formats.
  L.Time = EncodeDateTime({1850, 7, 4, 6, 7, 8, 9});
  list.AddLandMark(L);
  L.Time = 0;  // no time: nothing written
  list.AddLandMark(L);
  const std::string gpx = ExportGpxText(list);
  const std::string json = ExportGeoJsonText(list);
  EXPECT_NE(gpx.find("<time>1850-07-04T06:07:08.009Z</time>"), std::string::npos) << gpx;
  // Searching again after the first <time> must find nothing, so the landmark without a time
  // writes no element at all. The JSON check below does the same for "time".
  EXPECT_EQ(gpx.find("<time>", gpx.find("<time>") + 1), std::string::npos) << gpx;
  EXPECT_NE(json.find("\"time\":\"1850-07-04T06:07:08.009Z\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"time\"", json.find("\"time\"") + 1), std::string::npos) << json;
}

// A device's file: GPX 1.1 elements under a prefix, metadata and elements
// this library does not read, a route and a track of two segments.
const char* const kDeviceGpx = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<g:gpx xmlns:g="http://www.topografix.com/GPX/1/1" version="1.1" creator="Handheld 62s">
  <g:metadata><g:link href="http://example.com"><g:text>Example</g:text></g:link>
    <g:time>2023-06-01T07:00:00Z</g:time></g:metadata>
  <g:wpt lat="46.5583" lon="7.8348">
    <g:ele>2061.4</g:ele>
    <g:time>2023-06-01T08:15:30Z</g:time>
    <g:name>Kleine Scheidegg &amp; "Bahnhof"</g:name>
    <g:cmt>Meeting point at the station clock</g:cmt>
    <g:desc>ignored</g:desc>
    <g:sym>Flag, Blue</g:sym>
  </g:wpt>
  <g:wpt lat="-33.8568" lon="151.2153"><g:name><![CDATA[Opera <House>]]></g:name></g:wpt>
  <g:rte><g:name>Route 1</g:name>
    <g:rtept lat="46.1" lon="7.1"><g:name>R1</g:name></g:rtept>
    <g:rtept lat="46.2" lon="7.2"><g:ele/><g:time> </g:time></g:rtept>
  </g:rte>
  <g:trk><g:name>Track</g:name>
    <g:trkseg>
      <g:trkpt lat="46.01" lon="7.01"><g:ele>1000</g:ele><g:time>2023-06-01T09:00:00+02:00</g:time></g:trkpt>
      <g:trkpt lat="46.02" lon="7.02"><g:ele>1001</g:ele></g:trkpt>
    </g:trkseg>
    <g:trkseg><g:trkpt lat="46.03" lon="7.03"/></g:trkseg>
  </g:trk>
</g:gpx>)";

TEST(LandMarkExchange, ReadsADevicesGpxFile) {
  struct TCase {
    bool Waypoints, RoutePoints, TrackPoints;
    int32_t TrackClass;
    std::vector<double> Latitudes;
    std::vector<int> Classes;
  };
  // Class 99 comes from OddTemplate. With TrackClass -1, waypoints and route points keep it. In
  // the third case, track points take class 7. In the fourth case, with TrackClass 0, route and
  // track points take 0 while waypoints keep 99. Points come in the order of the document, and
  // with every option off nothing is added.
  const TCase cases[] = {{true, false, false, -1, {46.5583, -33.8568}, {99, 99}},
                         {false, true, false, -1, {46.1, 46.2}, {99, 99}},
                         {false, false, true, 7, {46.01, 46.02, 46.03}, {7, 7, 7}},
                         {true,
                          true,
                          true,
                          0,
                          {46.5583, -33.8568, 46.1, 46.2, 46.01, 46.02, 46.03},
                          {99, 99, 0, 0, 0, 0, 0}},
                         {false, false, false, -1, {}, {}}};
  for (const TCase& c : cases) {
    TLandMarkList list = NamedList();
    list.SetLandMarkDefault(OddTemplate());
    TLandMarkImportOptions options;
    options.Waypoints = c.Waypoints;
    options.RoutePoints = c.RoutePoints;
    options.TrackPoints = c.TrackPoints;
    options.TrackClass = c.TrackClass;
    // The file nests all its elements under the prefix g, bound to the GPX 1.1 namespace. Its
    // metadata time and the route and track names must not become landmarks or skipped lines.
    const TLandMarkImportResult r = ImportGpxText(list, kDeviceGpx, options);
    EXPECT_EQ(r.Added, static_cast<int32_t>(c.Latitudes.size()));
    EXPECT_TRUE(r.Skipped.empty());
    ASSERT_EQ(list.NumLandMarks(), static_cast<int32_t>(c.Latitudes.size()));
    for (std::size_t i = 0; i < c.Latitudes.size(); ++i) {
      EXPECT_EQ(list.LandMark(static_cast<int32_t>(i + 1)).Latitude, c.Latitudes[i]);
      EXPECT_EQ(list.LandMark(static_cast<int32_t>(i + 1)).ClassFlag, c.Classes[i]);
    }
  }
  TLandMarkList list = NamedList();
  list.SetLandMarkDefault(OddTemplate());
  TLandMarkImportOptions all;
  // Waypoints is not set, so landmark 1 here also shows that the default options read waypoints.
  all.RoutePoints = all.TrackPoints = true;
  ImportGpxText(list, kDeviceGpx, all);
  TLandMark expected = OddTemplate();
  expected.Latitude = 46.5583;
  expected.Longitude = 7.8348;
  expected.Altitude = 2061.4;
  expected.Time = EncodeDateTime({2023, 6, 1, 8, 15, 30, 0});
  expected.Caption.Text = u"Kleine Scheidegg & \"Bahnhof\"";
  // The comment "Meeting point at the station clock" is kept only as its first 15 characters. The
  // desc and sym elements change nothing, so the expected value takes those fields from the
  // template.
  expected.Identifier = u"Meeting point a";
  EXPECT_TRUE(list.LandMark(1) == expected);
  EXPECT_EQ(list.LandMark(2).Caption.Text.ToString(), u"Opera <House>");
  // What the file does not give is not taken from the template.
  EXPECT_EQ(list.LandMark(2).Altitude, 0);
  EXPECT_EQ(list.LandMark(2).Time, 0);
  EXPECT_TRUE(list.LandMark(2).Identifier.Empty());
  EXPECT_EQ(list.LandMark(3).Caption.Text.ToString(), u"R1");
  // Landmark 5 is the first track point, after the two waypoints and the two route points. Its
  // 09:00+02:00 is stored as 07:00 UTC.
  EXPECT_EQ(list.LandMark(5).Time, EncodeDateTime({2023, 6, 1, 7, 0, 0, 0}));
  // Landmark 6 is the second track point, whose elevation is read even though it has no time.
  EXPECT_EQ(list.LandMark(6).Altitude, 1001);
}

TEST(LandMarkExchange, FindsTheExtensionByNamespaceNotPrefix) {
  // GPX 1.0 without a namespace: the extension sits in the waypoint itself.
  const std::string gpx =
      R"(<gpx version="1.0" xmlns:lm="https://zylgeo.org/xmlschemas/landmark/1" xmlns:o="urn:other">
  <wpt lat="1" lon="2"><lm:landmark class="12" kind="Triangle" capfgcolor="#ff0000" capstyles="bold underline"/></wpt>
  <wpt lat="3" lon="4"><extensions><o:landmark class="13"/></extensions></wpt>
  <wpt lat="5" lon="6"><extensions><landmark xmlns="https://zylgeo.org/xmlschemas/landmark/1" tag="-9" caphalign="right"/></extensions></wpt>
  <wpt lat="7" lon="8"><extensions><landmark class="14"/></extensions></wpt>
</gpx>)";
  TLandMarkList list = NamedList();
  // All four waypoints are added. Only the extension's namespace decides whether its attributes
  // are read.
  ASSERT_EQ(ImportGpxText(list, gpx, {}).Added, 4);
  const TLandMark def = list.LandMarkDefault();
  EXPECT_EQ(list.LandMark(1).ClassFlag, 12);
  EXPECT_EQ(list.LandMark(1).SymbolProps.Kind, lmTriangle);
  // "#ff0000" is written red first but stored with red in the low byte, as 0x0000FF.
  EXPECT_EQ(list.LandMark(1).Caption.FGColor, 0x0000FFu);
  EXPECT_EQ(list.LandMark(1).Caption.FontStyles, fsBold | fsUnderline);
  // Landmarks 2 and 4 take their class from the default: one extension is in another namespace,
  // and the other has no namespace at all.
  EXPECT_EQ(list.LandMark(2).ClassFlag, def.ClassFlag);
  EXPECT_EQ(list.LandMark(3).Tag, -9);
  EXPECT_EQ(list.LandMark(3).Caption.HAlignment, taRightJustify);
  EXPECT_EQ(list.LandMark(4).ClassFlag, def.ClassFlag);
}

const char* const kForeignGeoJson = R"({
  "type": "FeatureCollection",
  "features": [
    {"type": "Feature", "id": 4711, "geometry": {"type": "Point", "coordinates": [8.5, 47.25, 410.5]},
     "properties": {"NAME": "Zürich HB", "title": "Main station", "time": "2022-01-02T03:04:05.006+01:00"}},
    {"type": "Feature", "id": "mp", "geometry": {"type": "MultiPoint", "coordinates": [[1, 2], [200, 3], [4, 5]]},
     "properties": {"name": 17, "title": "Pair"}},
    {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}, "properties": null},
    {"type": "Feature", "geometry": {"type": "GeometryCollection", "geometries": [
       {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]},
       {"type": "Point", "coordinates": [-70.5, -33.25]}]},
     "properties": {"identifier": "own id", "name_en": "Santiago", "time": ""}},
    {"type": "Feature", "geometry": null, "properties": {"name": "Nowhere"}},
    {"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]}, "properties": {"time": 5}},
    "not a feature"
  ]
})";

TEST(LandMarkExchange, ReadsAForeignFeatureCollection) {
  // Items are numbered from 1. A MultiPoint with one bad position loses only that position, and a
  // GeometryCollection loses only its Polygon. A non-string time skips the whole feature 6, while
  // feature 4's empty time string does not.
  const std::vector<std::string> skipped = {
      "feature 2 position 2: longitude 200 out of range -180..180",
      "feature 3: geometry LineString is not a point",
      "feature 4 geometry 1: geometry Polygon is not a point",
      "feature 5: no geometry",
      "feature 6: time 5 is not an ISO 8601 time",
      "feature 7: feature is string, not an object"};
  struct TCase {
    const char16_t* NameProperty;
    std::vector<std::u16string> Captions;
  };
  // With no name property, captions come from NAME, from title when name is a number, and from
  // name_en. Naming "title" uses only that key, so feature 4 gets no caption. Naming "name" gives
  // nothing: feature 1 has only NAME and feature 2's name is a number.
  const TCase cases[] = {{u"", {u"Zürich HB", u"Pair", u"Pair", u"Santiago"}},
                         {u"title", {u"Main station", u"Pair", u"Pair", u""}},
                         {u"name", {u"", u"", u"", u""}}};
  for (const TCase& c : cases) {
    TLandMarkList list = NamedList();
    TLandMarkImportOptions options;
    options.NameProperty = c.NameProperty;
    const TLandMarkImportResult r = ImportGeoJsonText(list, kForeignGeoJson, options);
    EXPECT_EQ(r.Added, 4);
    std::vector<std::string> lines;
    for (const String& s : r.Skipped) lines.push_back(StringToUtf8(s));
    EXPECT_EQ(lines, skipped);
    ASSERT_EQ(list.NumLandMarks(), 4);
    for (int32_t i = 1; i <= 4; ++i) {
      EXPECT_EQ(list.LandMark(i).Caption.Text.ToString(), c.Captions[static_cast<size_t>(i - 1)]);
    }
  }
  TLandMarkList list = NamedList();
  // Empty options select the default name property, as in the first case above.
  ImportGeoJsonText(list, kForeignGeoJson, {});
  const TLandMark& first = list.LandMark(1);
  EXPECT_EQ(first.Longitude, 8.5);
  EXPECT_EQ(first.Latitude, 47.25);
  EXPECT_EQ(first.Altitude, 410.5);
  // A numeric feature id becomes the identifier as decimal text.
  EXPECT_EQ(first.Identifier.ToString(), u"4711");
  // The +01:00 offset is subtracted and the 6 milliseconds are kept, so 03:04:05.006 is stored as
  // 02:04:05.006.
  EXPECT_EQ(first.Time, EncodeDateTime({2022, 1, 2, 2, 4, 5, 6}));
  EXPECT_EQ(list.LandMark(2).Identifier.ToString(), u"mp");
  // Landmark 3 is the MultiPoint's third position, because its second position, at longitude 200,
  // was skipped.
  EXPECT_EQ(list.LandMark(3).Latitude, 5);
  // An identifier property is used for feature 4, which has no id.
  EXPECT_EQ(list.LandMark(4).Identifier.ToString(), u"own id");
  EXPECT_EQ(list.LandMark(4).Longitude, -70.5);
}

TEST(LandMarkExchange, ReadsBareGeometries) {
  const std::pair<const char*, std::vector<double>> cases[] = {
      {R"({"type": "Point", "coordinates": [10, 20]})", {20}},
      {R"({"type": "MultiPoint", "coordinates": [[10, 20], [11, 21]]})", {20, 21}},
      {R"({"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [1, 2]},
          {"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [3, 4]}]}]})",
       {2, 4}},
      {R"({"type": "LineString", "coordinates": [[10, 20], [11, 21]]})", {}}};
  for (const auto& [text, latitudes] : cases) {
    TLandMarkList list = NamedList();
    list.SetLandMarkDefault(OddTemplate());
    const TLandMarkImportResult r = ImportGeoJsonText(list, text, {});
    ASSERT_EQ(list.NumLandMarks(), static_cast<int32_t>(latitudes.size())) << text;
    EXPECT_EQ(r.Skipped.size(), latitudes.empty() ? 1u : 0u) << text;
    for (int32_t i = 1; i <= list.NumLandMarks(); ++i) {
      EXPECT_EQ(list.LandMark(i).Latitude, latitudes[static_cast<size_t>(i - 1)]);
      EXPECT_TRUE(list.LandMark(i).Caption.Text.Empty());
      EXPECT_EQ(list.LandMark(i).ClassFlag, 99);
    }
  }
}

TEST(LandMarkExchange, MalformedInputIsAnErrorOrASkippedItem) {
  struct TCase {
    const TFormat* Format;
    std::string Text;
    const char* Error;    // message after `Component "Map1": `, or empty
    const char* Skipped;  // the one skipped line when no error
  };
  // A hundred thousand balanced brackets must still be parsed and rejected as an array. The same
  // depth left unclosed, a case below, must fail as JSON that cannot be read.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string gpx = R"(<gpx xmlns="http://www.topografix.com/GPX/1/1">)";
  // Cases with both Error and Skipped empty, the unclosed brackets and 1e999, are checked only for
  // the "not JSON" prefix. GPX lines are named by element and index, GeoJSON lines by feature or
  // "geometry".
  const TCase cases[] = {
      {&kGpx, "no xml at all",
       "GPX text: not well-formed XML at line 1, column 14: No document element found", ""},
      {&kGpx, "", "GPX text: not well-formed XML at line 1, column 1: No document element found",
       ""},
      {&kGpx, "<gpx>\n<wpt lat=\"1\" lon=\"2\">",
       "GPX text: not well-formed XML at line 2, column 21: Start-end tags mismatch", ""},
      {&kGpx, "<kml><wpt lat=\"1\" lon=\"2\"/></kml>",
       "GPX text: the root element is <kml>, not <gpx>", ""},
      {&kGpx, gpx + "<wpt lat=\"1\" lon=\"2\"/><wpt lon=\"2\"/></gpx>", "", "wpt 2: no latitude"},
      {&kGpx, gpx + "<wpt lat=\"90.5\" lon=\"2\"/></gpx>", "",
       "wpt 1: latitude 90.5 out of range -90..90"},
      {&kGpx, gpx + "<wpt lat=\"1\" lon=\"-180.01\"/></gpx>", "",
       "wpt 1: longitude -180.01 out of range -180..180"},
      {&kGpx, gpx + "<wpt lat=\"nan\" lon=\"2\"/></gpx>", "",
       "wpt 1: latitude \"nan\" is not a number"},
      {&kGpx, gpx + "<wpt lat=\"1,5\" lon=\"2\"/></gpx>", "",
       "wpt 1: latitude \"1,5\" is not a number"},
      {&kGpx, gpx + "<wpt lat=\"1\" lon=\"2\"><ele>high</ele></wpt></gpx>", "",
       "wpt 1: elevation \"high\" is not a number"},
      {&kGpx,
       gpx +
           "<wpt lat=\"1\" lon=\"2\"><landmark xmlns=\"https://zylgeo.org/xmlschemas/landmark/1\" "
           "class=\"256\"/></wpt></gpx>",
       "", "wpt 1: extension attribute class \"256\" is not valid"},
      {&kGeoJson, R"({"type": "FeatureCollection", "features": [)",
       "GeoJSON text: not JSON at byte 44: parse error at line 1, column 44: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal",
       ""},
      {&kGeoJson, "[1, 2]", "GeoJSON text: the document is array, not an object", ""},
      {&kGeoJson, deep, "GeoJSON text: the document is array, not an object", ""},
      {&kGeoJson, std::string(100000, '['), "", ""},
      {&kGeoJson, R"({"type": "Topology"})",
       "GeoJSON text: type \"Topology\" is not a GeoJSON type", ""},
      {&kGeoJson, R"({"features": []})", "GeoJSON text: the document has no type", ""},
      {&kGeoJson, R"({"type": "FeatureCollection", "features": {}})",
       "GeoJSON text: the member features is not an array", ""},
      {&kGeoJson, R"({"type": "Point", "coordinates": [1, 1e999]})", "", ""},
      {&kGeoJson, R"({"type": "Point", "coordinates": [1, 91]})", "",
       "geometry: latitude 91 out of range -90..90"},
      {&kGeoJson, R"({"type": "Point", "coordinates": [1, "2"]})", "",
       "geometry: position holds string, not a number"},
      {&kGeoJson, R"({"type": "Point", "coordinates": [1]})", "",
       "geometry: position is not an array of two or three numbers"},
      {&kGeoJson,
       R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]},
           "properties": {"zylgeo": {"symbol": {"size": 1.5}}}})",
       "", "feature 1: zylgeo member symbol.size is number, of the wrong type"},
      {&kGeoJson,
       R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]},
           "properties": {"zylgeo": {"caption": {"fgcolor": "red"}}}})",
       "", "feature 1: zylgeo member caption.fgcolor \"red\" is not valid"},
      {&kGeoJson,
       R"({"type": "Feature", "id": [1], "geometry": {"type": "Point", "coordinates": [1, 2]}})",
       "", "feature 1: id is array, not a string or number"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 120));
    TLandMarkList list = NamedList();
    // The list starts with one landmark, so the count check at the end shows that an error removes
    // nothing and adds nothing.
    list.AddLandMark(1, 2, 3);
    int32_t added = 0;
    // GeoMapErrorOf runs the lambda and returns the error text, which is empty when none was
    // raised. Added is copied out so that it can be checked after the call.
    const std::string error = GeoMapErrorOf([&] {
      const TLandMarkImportResult r = c.Format->ImportText(list, c.Text, {});
      added = r.Added;
      // A non-empty Skipped string means exactly one line must be reported. An ASSERT failure here
      // leaves only the lambda.
      if (*c.Skipped != 0) {
        ASSERT_EQ(r.Skipped.size(), 1u);
        EXPECT_EQ(StringToUtf8(r.Skipped[0]), c.Skipped);
      }
    });
    if (*c.Error != 0) {
      EXPECT_EQ(error, std::string("Component \"Map1\": ") + c.Error);
    } else if (*c.Skipped == 0) {
      // Errors whose wording belongs to the parser: only the form is fixed.
      EXPECT_EQ(error.rfind("Component \"Map1\": GeoJSON text: not JSON", 0), 0u) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    // An error adds nothing; a skipped item only itself.
    EXPECT_EQ(list.NumLandMarks(), 1 + added);
  }
}

TEST(LandMarkExchange, CountsVetoedAdditionsAsRefused) {
  for (const TFormat* format : {&kGpx, &kGeoJson}) {
    TLandMarkList source = NamedList();
    for (int i = 1; i <= 5; ++i) source.AddLandMark(i, i, 0);
    const std::string text = format->ExportText(source);
    TLandMarkList list = NamedList();
    std::vector<double> offered;
    // Only odd latitudes are allowed. All five landmarks must still be offered in file order, and
    // the two refused ones are counted as Refused, not as Skipped.
    list.SetOnLandMarkAction([&](TObject*, bool& Allowed, TLandMarkAction, const TLandMark& L) {
      offered.push_back(L.Latitude);
      Allowed = static_cast<int>(L.Latitude) % 2 == 1;
    });
    const TLandMarkImportResult r = format->ImportText(list, text, {});
    EXPECT_EQ(r.Added, 3) << format->Name;
    EXPECT_EQ(r.Refused, 2) << format->Name;
    EXPECT_EQ(offered, (std::vector<double>{1, 2, 3, 4, 5}));
    ASSERT_EQ(list.NumLandMarks(), 3);
    // After 2 and 4 are refused, the third landmark in the list is the one with latitude 5.
    EXPECT_EQ(list.LandMark(3).Latitude, 5);
  }
}

TEST(LandMarkExchange, RefusesToExportWhatCannotBeWrittenAndKeepsTheFile) {
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    std::function<void(TLandMark&)> Spoil;
    const char* Reason;
    bool GeoJsonToo;
  };
  // 3e6 is read as days past the year 9999. Both formats refuse the cases with GeoJsonToo true.
  // For the two control-character cases, only GPX refuses, and GeoJSON must write them and read
  // them back unchanged.
  const TCase cases[] = {
      {[](TLandMark& L) { L.Latitude = std::nan(""); }, "the latitude is not a finite number",
       true},
      {[&](TLandMark& L) { L.Longitude = -inf; }, "the longitude is not a finite number", true},
      {[&](TLandMark& L) { L.Altitude = inf; }, "the altitude is not a finite number", true},
      {[](TLandMark& L) { L.Time = std::nan(""); }, "the time is not a finite number", true},
      {[](TLandMark& L) { L.Time = 3e6; }, "the time lies outside the years 1 to 9999", true},
      {[](TLandMark& L) { L.Caption.FontName = u"a\xD800"; },
       "the caption font name holds an unpaired surrogate", true},
      {[](TLandMark& L) { L.Caption.Text = u"bell\a"; }, "the caption holds a control character",
       false},
      {[](TLandMark& L) { L.Identifier = String(1, u'\0'); },
       "the identifier holds a control character", false}};
  TTempDir dir;
  for (const TCase& c : cases) {
    for (const TFormat* format : {&kGpx, &kGeoJson}) {
      TLandMarkList list = NamedList();
      // The spoiled landmark is added second, which is why every message names landmark 2.
      list.AddLandMark(1, 2, 3);
      TLandMark bad = list.LandMark(1);
      c.Spoil(bad);
      list.AddLandMark(bad);
      const String file = dir.File(std::string("keep") + format->Extension);
      // After a refusal the old content must still be in the file, so the export must not replace
      // the file when it refuses.
      WriteAll(file, "old content");
      const std::string error = GeoMapErrorOf([&] { format->ExportFile(list, file); });
      if (format == &kGpx || c.GeoJsonToo) {
        EXPECT_EQ(error, std::string("Component \"Map1\": cannot write ") + format->Name +
                             ": landmark 2: " + c.Reason);
        EXPECT_EQ(ReadAll(file), "old content");
      } else {
        EXPECT_EQ(error, "") << c.Reason;
        TLandMarkList back = NamedList();
        // The bad landmark's control character must survive the GeoJSON round trip exactly.
        format->ImportFile(back, file, {});
        ASSERT_EQ(back.NumLandMarks(), 2);
        EXPECT_TRUE(back.LandMark(2) == bad) << c.Reason;
      }
    }
  }
}

TEST(LandMarkExchange, FileErrorsNameTheFileAndAddNothing) {
  TTempDir dir;
  const String missing = dir.File("missing.gpx");
  for (const TFormat* format : {&kGpx, &kGeoJson}) {
    TLandMarkList list = NamedList();
    const std::string error = GeoMapErrorOf([&] { format->ImportFile(list, missing, {}); });
    const std::string prefix = std::string("Component \"Map1\": ") + format->Name + " file \"" +
                               StringToUtf8(missing) + "\": cannot be read: ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_EQ(list.NumLandMarks(), 0);
    // The path goes through directories that do not exist, so the export must fail with a "cannot
    // be written" message.
    const String noDir = dir.File("no/such/dir.gpx");
    const std::string writeError = GeoMapErrorOf([&] { format->ExportFile(list, noDir); });
    EXPECT_NE(writeError.find("\": cannot be written: "), std::string::npos) << writeError;
  }
  TLandMarkList list = NamedList();
  TLandMarkImportOptions options;
  // The track class range, -1 to 255, is checked even for a document with no points at all.
  options.TrackClass = 256;
  EXPECT_EQ(GeoMapErrorOf([&] { ImportGpxText(list, "<gpx/>", options); }),
            "Component \"Map1\": GPX text: track class 256 out of range -1..255");
}

}  // namespace
}  // namespace zyl
