// Synthetic maps: normalisation, graticule lines and labels, the nine-point
// calibration, the callback, the pixel limit, and the stored form (4-bit
// bitmap and calibration file) with its write failures.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "geomap_view_test_util.h"
#include "support/zyl_math1.h"

namespace zyl {
namespace {

namespace fs = std::filesystem;
using test::HeadlessApp;
using test::TempDir;
using test::TextDrawnAt;
using test::U16;

constexpr TColor kGratGrey = 0xC0C0C0;

// What the last drawing callback received.
struct TDrawCall {
  int32_t Count = 0;
  TObject* Sender = nullptr;
  double LatLow = 0, LongLow = 0, LatHigh = 0, LongHigh = 0;
  int32_t Wid = 0, Hgt = 0;
  bool CanvasIsWidByHgt = false;
};
TDrawCall gDrawCall;

// Records its arguments and marks pixel (40, 40) red.
void RecordDrawCall(TObject* Sender, TCanvas* MapCanvas, double LatLow, double LongLow,
                    double LatHigh, double LongHigh, int32_t Wid, int32_t Hgt) {
  ++gDrawCall.Count;
  gDrawCall = TDrawCall{gDrawCall.Count,
                        Sender,
                        LatLow,
                        LongLow,
                        LatHigh,
                        LongHigh,
                        Wid,
                        Hgt,
                        MapCanvas->Pixels(Wid - 1, Hgt - 1) != 0xFFFFFFFF &&
                            MapCanvas->Pixels(Wid, Hgt - 1) == 0xFFFFFFFF &&
                            MapCanvas->Pixels(Wid - 1, Hgt) == 0xFFFFFFFF};
  MapCanvas->SetPixels(40, 40, 0x0000FF);
}

TColor PixelOf(TGeoMap& Map, int32_t X, int32_t Y) {
  return Map.MapBitmap()->Canvas()->Pixels(X, Y);
}

// Graticule-grey pixels of row Y over the columns X0..X1, or of column X
// over the rows Y0..Y1.
int32_t GreyInRow(TGeoMap& Map, int32_t Y, int32_t X0, int32_t X1) {
  int32_t n = 0;
  for (int32_t x = X0; x <= X1; ++x) n += PixelOf(Map, x, Y) == kGratGrey;
  return n;
}
int32_t GreyInColumn(TGeoMap& Map, int32_t X, int32_t Y0, int32_t Y1) {
  int32_t n = 0;
  for (int32_t y = Y0; y <= Y1; ++y) n += PixelOf(Map, X, y) == kGratGrey;
  return n;
}
int32_t GreyInside(TGeoMap& Map) {
  int32_t n = 0;
  for (int32_t y = 31; y < Map.MapImgHeight() - 30; ++y)
    n += GreyInRow(Map, y, 31, Map.MapImgWidth() - 31);
  return n;
}

class GeoMapSynth : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessApp();
    gDrawCall = TDrawCall{};
  }
  TGeoMap map{nullptr};
};

TEST_F(GeoMapSynth, NormalisesArgumentsBeforeDrawing) {
  struct TCase {
    double LatLow, LongLow, LatHigh, LongHigh;
    int32_t Wid, Hgt;
    double WantLatLow, WantLongLow, WantLatHigh, WantLongHigh;
    int32_t WantWid, WantHgt;
  };
  const TCase cases[] = {
      {50, 5, 40, 15, 50, 300, 40, 5, 50, 15, 100, 300},
      {40, 15, 50, 5, 300, 99, 40, 5, 50, 15, 300, 100},
      {-10, -170, -20, -175, -5, 0, -20, -175, -10, -170, 100, 100},
      {40, 5, 50, 15, 100, 100, 40, 5, 50, 15, 100, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.LatLow << " " << c.LongLow << " " << c.Wid);
    map.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1, 1, c.Wid, c.Hgt, true,
                               RecordDrawCall);
    EXPECT_EQ(gDrawCall.Sender, &map);
    EXPECT_EQ(gDrawCall.LatLow, c.WantLatLow);
    EXPECT_EQ(gDrawCall.LongLow, c.WantLongLow);
    EXPECT_EQ(gDrawCall.LatHigh, c.WantLatHigh);
    EXPECT_EQ(gDrawCall.LongHigh, c.WantLongHigh);
    EXPECT_EQ(gDrawCall.Wid, c.WantWid);
    EXPECT_EQ(gDrawCall.Hgt, c.WantHgt);
    EXPECT_TRUE(gDrawCall.CanvasIsWidByHgt);
    EXPECT_EQ(map.MapImgWidth(), c.WantWid);
    EXPECT_EQ(map.MapImgHeight(), c.WantHgt);
  }
  EXPECT_EQ(gDrawCall.Count, 4);
}

TEST_F(GeoMapSynth, NewBitmapIsWhiteWithFramesAndTheCallbacksDrawing) {
  map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 660, 560, true, RecordDrawCall);
  EXPECT_EQ(map.MapImgFile(), u"$unknown$");
  EXPECT_EQ(map.MapBitmap()->PixelFormat(), pf24bit);
  EXPECT_EQ(PixelOf(map, 40, 40), 0x0000FFu);  // the callback drew after the graticule
  EXPECT_EQ(PixelOf(map, 5, 5), clWhite);
  EXPECT_EQ(PixelOf(map, 659, 559), clWhite);
  EXPECT_EQ(PixelOf(map, 300, 30), clBlack);  // solid frame, all four sides
  EXPECT_EQ(PixelOf(map, 630, 300), clBlack);
  EXPECT_EQ(PixelOf(map, 300, 530), clBlack);
  EXPECT_EQ(PixelOf(map, 30, 300), clBlack);
  int32_t dots = 0, gaps = 0;  // dotted frame 26 pixels inside
  for (int32_t x = 100; x < 200; ++x) (PixelOf(map, x, 26) == clBlack ? dots : gaps)++;
  EXPECT_GT(dots, 20);
  EXPECT_GT(gaps, 20);

  map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 660, 560, false, nullptr);
  EXPECT_EQ(PixelOf(map, 300, 30), clWhite);  // no graticule at all
  EXPECT_EQ(PixelOf(map, 330, 300), clWhite);
  EXPECT_EQ(PixelOf(map, 40, 40), clWhite);
}

TEST_F(GeoMapSynth, GraticuleLinesLieOnTheirRowsAndColumns) {
  // 40..50 N, 5..15 E on 660 by 560: parallel 41 on row 480, meridian 10 on
  // column 330; parallel 40 would lie on the frame (row 530), 50 on row 30.
  // A spacing that is not positive becomes 1.
  for (double spacing : {1.0, -2.0, 0.0}) {
    SCOPED_TRACE(spacing);
    map.CreateEmptyMapInMemory(40, 5, 50, 15, spacing, spacing, 660, 560, true, nullptr);
    EXPECT_GT(GreyInRow(map, 480, 150, 500), 150);
    EXPECT_LE(GreyInRow(map, 479, 150, 500), 6);  // only the crossing meridians
    EXPECT_LE(GreyInRow(map, 481, 150, 500), 6);
    EXPECT_GT(GreyInColumn(map, 330, 100, 450), 150);
    EXPECT_LE(GreyInColumn(map, 329, 100, 450), 7);  // only the crossing parallels
    // Nothing on the frame between the lines' first pixels: parallels 40 and
    // 50, meridians 5 and 15 are left out.
    EXPECT_EQ(GreyInRow(map, 530, 31, 89), 0);
    EXPECT_EQ(GreyInRow(map, 30, 31, 89), 0);
    EXPECT_EQ(GreyInColumn(map, 30, 81, 129), 0);
    EXPECT_EQ(GreyInColumn(map, 630, 81, 129), 0);
  }
}

TEST_F(GeoMapSynth, LabelsShowFormatAndHemisphere) {
  // One parallel or meridian per case, the other family's spacing too wide to
  // cross the labels (dense meridians: the last one, whose labels no later
  // label covers); positions from the layout rules (660 by 560: plotting
  // area 600 by 500 from (30, 30)).
  struct TCase {
    double Low, High, Spacing, Value;
    bool Parallel;
    const char16_t* Label;
  };
  const TCase cases[] = {
      {40, 50, 1, 41, true, u" 41° N "},        {40, 40.5, 0.05, 40.05, true, u" 40°03'00\" N "},
      {40, 50, 0.5, 40.5, true, u" 40°30' N "}, {40, 60, 5, 45, true, u" 45° N "},
      {-50, -40, 1, -41, true, u" 41° S "},     {-15, -5, 1, -10, false, u" 10° W "},
      {5, 15, 0.5, 14.5, false, u" 14°30' E "}, {-1, -0.5, 0.05, -0.55, false, u" 0°33'00\" W "},
  };
  TBitmap measure;
  TCanvas* m = measure.Canvas();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const TCase& c = cases[i];
    const String label = c.Label;
    const int32_t tw = m->TextWidth(label), th = m->TextHeight(label);
    if (c.Parallel) {
      map.CreateEmptyMapInMemory(c.Low, 5, c.High, 15, c.Spacing, 20, 660, 560, true, nullptr);
      const auto y =
          static_cast<int32_t>(560 - Round((c.Value - c.Low) / (c.High - c.Low) * 500) - 30);
      EXPECT_TRUE(TextDrawnAt(map.MapBitmap()->Canvas(), 36, y - th / 2, label));
      EXPECT_TRUE(TextDrawnAt(map.MapBitmap()->Canvas(), 660 - tw - 36, y - th / 2, label));
    } else {
      map.CreateEmptyMapInMemory(40, c.Low, 50, c.High, 20, c.Spacing, 660, 560, true, nullptr);
      const auto x = static_cast<int32_t>(Round((c.Value - c.Low) / (c.High - c.Low) * 600) + 30);
      EXPECT_TRUE(TextDrawnAt(map.MapBitmap()->Canvas(), x - tw / 2, 24 - th, label));
      EXPECT_TRUE(TextDrawnAt(map.MapBitmap()->Canvas(), x - tw / 2, 560 - 24, label));
    }
  }
}

TEST_F(GeoMapSynth, NinePointsCalibrateTheMapInMemory) {
  // Odd sizes: the half-way pixels end in .5 and round to the even neighbour.
  map.SetShowGraticule(sgPoints);
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid);
    map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 661, 561, grid, nullptr);
    const TCalibData& cd = map.CalibData();
    EXPECT_EQ(map.CalibModel(), cmEquiRect);
    EXPECT_EQ(cd.Caption, u"Map generated by TGeoMap");
    EXPECT_EQ(cd.MapFName, u"$unknown$");
    EXPECT_EQ(cd.Ellipsoid, gelWGS84);
    EXPECT_EQ(cd.NumCalLines, 0);
    EXPECT_EQ(cd.UTMZone, -1);  // as a cleared calibration leaves it
    EXPECT_FALSE(cd.UTMSouth);
    EXPECT_GT(cd.Resolution, 0);  // computed by the refit
    ASSERT_EQ(cd.NumCalQuads, 9);
    // Columns and rows of the 3 by 3 pattern, row 1 at the bottom.
    const int32_t cols[3] = {grid ? 30 : 0, 330, grid ? 631 : 661};
    const int32_t rows[3] = {grid ? 531 : 561, 280, grid ? 30 : 0};
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) {
        const TCalQuad& q = cd.CalQuads[(i - 1) * 3 + j];
        EXPECT_EQ(q.Latitude, 40 + (i - 1) * 5.0);
        EXPECT_EQ(q.Longitude, 5 + (j - 1) * 5.0);
        EXPECT_EQ(q.MapX, cols[j - 1]);
        EXPECT_EQ(q.MapY, rows[i - 1]);
      }
    bool valid = false;
    // Half-pixel roundings of the middle points: the fit is close, not exact.
    EXPECT_NEAR(map.CalcLatitude(cols[0], rows[0], valid), 40, 0.01);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(map.CalcLongitude(cols[2], rows[2], valid), 15, 0.01);
    // The picture was rebuilt with the new calibration: a marker on the
    // centre point.
    TCanvas* aux = const_cast<TBitmap*>(map.AuxBmp())->Canvas();
    EXPECT_EQ(aux->Pixels(cols[1] + 4, rows[1]), map.ColorCalibPoints());
    if (!grid) {  // the corners of the bitmap are those of the rectangle
      EXPECT_NEAR(cd.Corners[gcoTopLeft].Latit, 50, 0.02);
      EXPECT_NEAR(cd.Corners[gcoTopLeft].Longit, 5, 0.02);
      EXPECT_NEAR(cd.Corners[gcoBottomRight].Latit, 40, 0.02);
      EXPECT_NEAR(cd.Corners[gcoBottomRight].Longit, 15, 0.02);
    }
  }
}

TEST_F(GeoMapSynth, PixelLimitRefusalLeavesTheViewUntouched) {
  map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 300, 200, false, nullptr);
  const TCalibData before = map.CalibData();
  map.SetMaxMapImagePixels(300 * 200);
  try {
    map.CreateEmptyMapInMemory(-10, -10, 10, 10, 1, 1, 301, 200, true, RecordDrawCall);
    FAIL() << "no error";
  } catch (const EZYLGeoMapError& e) {
    EXPECT_NE(e.Message().find(u"301 x 200"), String::npos);
  }
  const fs::path dir = TempDir("geomap-synth-limit");
  EXPECT_THROW(map.CreateAndLoadEmptyMap((dir / "big.map").u16string(), -10, -10, 10, 10, 1, 1, 200,
                                         301, RecordDrawCall),
               EZYLGeoMapError);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(gDrawCall.Count, 0);
  EXPECT_TRUE(map.CalibData() == before);
  EXPECT_EQ(map.CalibModel(), cmEquiRect);
  EXPECT_EQ(map.MapImgWidth(), 300);
  EXPECT_EQ(map.MapImgHeight(), 200);
}

TEST_F(GeoMapSynth, CreateAndLoadWritesAFourBitBitmapAndItsCalibration) {
  const fs::path dir = TempDir("geomap-synth-files");
  const String bmpName = (dir / "blank.bmp").u16string();
  map.CreateAndLoadEmptyMap((dir / "blank.map").u16string(), 50, 15, 40, 5, 1, 1, 660, 560,
                            RecordDrawCall);
  EXPECT_EQ(gDrawCall.Count, 1);
  EXPECT_EQ(gDrawCall.LatLow, 40);
  ASSERT_TRUE(fs::exists(dir / "blank.bmp"));
  ASSERT_TRUE(fs::exists(dir / "blank.xml"));
  EXPECT_FALSE(fs::exists(dir / "blank.map"));
  {
    std::ifstream f(dir / "blank.bmp", std::ios::binary);
    unsigned char head[30] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(head[0], 'B');
    EXPECT_EQ(head[28] | head[29] << 8, 4);  // bits per pixel
  }
  {
    std::ifstream f(dir / "blank.xml");
    std::string first, all, line;
    std::getline(f, first);
    while (std::getline(f, line)) all += line + "\n";
    EXPECT_EQ(first.rfind("<?xml", 0), 0u) << first;
    EXPECT_NE(all.find("ZYL_geomap_caldata"), std::string::npos);
  }
  EXPECT_EQ(map.MapImgFile(), bmpName);
  EXPECT_EQ(map.CalibModel(), cmBiquadraticPn);
  EXPECT_EQ(map.MapImgWidth(), 660);
  EXPECT_EQ(map.MapImgHeight(), 560);
  const TCalibData& cd = map.CalibData();
  EXPECT_EQ(cd.MapFName, bmpName);
  EXPECT_EQ(cd.Caption, u"Map generated by TGeoMap");
  ASSERT_EQ(cd.NumCalQuads, 9);
  EXPECT_EQ(cd.CalQuads[1].MapX, 30);  // always on the graticule frame
  EXPECT_EQ(cd.CalQuads[1].MapY, 530);
  EXPECT_EQ(cd.CalQuads[9].MapX, 630);
  EXPECT_EQ(cd.CalQuads[9].MapY, 30);
  bool valid = false;
  EXPECT_NEAR(map.CalcLatitude(330, 480, valid), 41, 1e-6);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(map.CalcLongitude(330, 480, valid), 10, 1e-6);
  EXPECT_EQ(PixelOf(map, 300, 30), clBlack);  // the graticule came back from the file
  EXPECT_EQ(PixelOf(map, 5, 5), clWhite);
}

TEST_F(GeoMapSynth, WriteFailuresRaiseAndKeepWhatWasWritten) {
  map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 300, 200, false, nullptr);
  const TCalibData before = map.CalibData();
  const fs::path dir = TempDir("geomap-synth-fail");
  // The calibration file's name is taken by a folder: the bitmap stays.
  fs::create_directory(dir / "a.xml");
  EXPECT_THROW(map.CreateAndLoadEmptyMap((dir / "a.map").u16string(), 40, 5, 50, 15, 1, 1, 200, 200,
                                         nullptr),
               EInOutError);
  EXPECT_TRUE(fs::exists(dir / "a.bmp"));
  // No such folder: nothing is written.
  EXPECT_THROW(map.CreateAndLoadEmptyMap((dir / "none" / "b.map").u16string(), 40, 5, 50, 15, 1, 1,
                                         200, 200, nullptr),
               EInOutError);
  EXPECT_FALSE(fs::exists(dir / "none"));
  // A name the calibration file cannot hold is refused before any write.
  fs::create_directory(dir / "q\"q");
  EXPECT_THROW(map.CreateAndLoadEmptyMap((dir / "q\"q" / "c.map").u16string(), 40, 5, 50, 15, 1, 1,
                                         200, 200, nullptr),
               EZYLGeoMapError);
  EXPECT_TRUE(fs::is_empty(dir / "q\"q"));
  // The view still shows the map it had.
  EXPECT_TRUE(map.CalibData() == before);
  EXPECT_EQ(map.CalibModel(), cmEquiRect);
  EXPECT_EQ(map.MapImgFile(), u"$unknown$");
}

TEST_F(GeoMapSynth, DenseOrDegenerateGraticulesAreBounded) {
  // Each would otherwise run for a very long time (or forever), or fill the
  // plotting area solid; the frames are drawn in every case.
  struct TCase {
    double LatLow, LongLow, LatHigh, LongHigh, dLat, dLong;
    bool NoLines;  // every line family is left out
  };
  const TCase cases[] = {
      {-80, -170, 80, 170, 1e-9, 1e-9, true},     // billions of lines
      {40, 5, 40, 5, 1e-300, 1e-300, true},       // empty ranges
      {40, 5, 50, 15, 0.01, 20, true},            // 1000 parallels on 500 rows
      {40, 5, 40 + 1e-13, 15, 1e-15, 20, false},  // adding the step changes nothing
      {40, 5, 50, INFINITY, 1, 1, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const TCase& c = cases[i];
    map.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, c.dLat, c.dLong, 660,
                               560, true, nullptr);
    if (c.NoLines) {
      EXPECT_EQ(GreyInside(map), 0);
    }
    EXPECT_EQ(PixelOf(map, 300, 30), clBlack);
    EXPECT_EQ(PixelOf(map, 30, 300), clBlack);
  }
}

}  // namespace
}  // namespace zyl
