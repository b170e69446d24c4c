// TGeoMap export: the clipboard picture of the last repaint, renderings of
// other views (the whole map, a view into a bitmap, the printer page) and
// the print geometry, checked down to the PDF page; and the README's
// fragment that puts a map view in a Qt main window.
#include <QMainWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "geomap/zyl_geomapexport_detail.h"
#include "platform/vcl/zyl_qtwidget.h"
#include "support/zyl_math1.h"
#include "tests/geomap/geomap_view_test_util.h"
#include "tests/vcl/pdf_test_util.h"

namespace zyl::test {
namespace {

namespace fs = std::filesystem;

TColor Gradient(int32_t x, int32_t y) { return RGB(x % 256, y % 256, 128); }
uint32_t QtPixel(TColor c) {
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
TColor Pixel(const TBitmap* b, int32_t x, int32_t y) {
  return const_cast<TBitmap*>(b)->Canvas()->Pixels(x, y);
}

// A 500 by 400 view of a 700 by 450 gradient map (see WriteGradientBmp),
// and the global printer writing to a PDF in the test's folder.
class GeoMapExport : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessApp();
    dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    WriteGradientBmp(dir / "map.bmp", 700, 450);
    map.SetName(u"Map1");
    map.SetMapImgFile((dir / "map.bmp").u16string());
    ASSERT_EQ(map.MapImgWidth(), 700);
    Printer()->SetResolution(TPrinter::DefaultResolution);
    Printer()->SetOrientation(poPortrait);
    Printer()->SetOutputFileName((dir / "print.pdf").u16string());
  }
  void TearDown() override {
    geomap_detail::SetExportBandPixels(bandPixels);
    if (Printer()->Printing()) Printer()->Abort();
    Printer()->SetResolution(TPrinter::DefaultResolution);
    Printer()->SetOutputFileName(u"");
  }
  static std::unique_ptr<TBitmap> FromClipboard() {
    auto b = std::make_unique<TBitmap>();
    b->Assign(Clipboard());
    return b;
  }
  fs::path dir;
  TGeoMap map{nullptr};
  const int64_t bandPixels = geomap_detail::ExportBandPixels();
};

TEST_F(GeoMapExport, ClipboardHoldsTheLastRepaintWithAnOutlineInsideTheFrame) {
  map.CopyToClipboard();
  const auto got = FromClipboard();
  ASSERT_EQ(got->Width(), 500);
  ASSERT_EQ(got->Height(), 400);
  EXPECT_EQ(Pixel(map.AuxBmp(), 10, 10), Gradient(10, 10));  // the map is shown
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 500; ++x) {
      const bool ring = x == 0 || y == 0 || x == 499 || y == 399;
      const bool outline = !ring && (x == 1 || y == 1 || x == 498 || y == 398);
      const TColor want = ring ? clWhite : outline ? clBlack : Pixel(map.AuxBmp(), x, y);
      if (got->Canvas()->Pixels(x, y) != want && ++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(GeoMapExport, ClipboardUnderSuppressPaintGetsThePictureBeforeSuppression) {
  map.SetSuppressPaint(true);
  map.SetTopLeft(TPoint{100, 50});
  map.CopyToClipboard();
  EXPECT_EQ(FromClipboard()->Canvas()->Pixels(10, 10), Gradient(10, 10));
  map.SetSuppressPaint(false);  // repaints the new view
  map.CopyToClipboard();
  EXPECT_EQ(FromClipboard()->Canvas()->Pixels(10, 10), Gradient(110, 60));
}

TEST_F(GeoMapExport, EntireMapIsRenderedAtMagnificationOneWithoutTouchingTheView) {
  map.SetMagnification(0.5);
  map.SetTopLeft(TPoint{30, 20});
  int calls = 0, resizes = 0;
  TObject* sender = nullptr;
  TPoint seenTopLeft{-1, -1};
  double seenMag = 0;
  // Application data placed with the map's own conversion: in the export it
  // must land on its map pixel (100, 100).
  map.SetOnDataRendered([&](TObject* s, TCanvas* c) {
    ++calls;
    sender = s;
    seenTopLeft = map.TopLeft();
    seenMag = map.Magnification();
    const TPoint p = map.MapImageToControl(TPoint{100, 100});
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(p.X, p.Y, p.X + 3, p.Y + 3));
  });
  map.SetOnResize([&](TObject*) { ++resizes; });
  map.Paint();
  TBitmap before;
  before.Assign(const_cast<TBitmap*>(map.AuxBmp()));
  const double cacheMag = map.CacheMag();
  calls = 0;

  map.CopyEntireMapToClipboard();
  const auto got = FromClipboard();
  ASSERT_EQ(got->Width(), 700);
  ASSERT_EQ(got->Height(), 450);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &map);
  EXPECT_EQ(seenTopLeft, (TPoint{0, 0}));
  EXPECT_EQ(seenMag, 1.0);
  EXPECT_EQ(got->Canvas()->Pixels(100, 100), clRed);
  EXPECT_EQ(got->Canvas()->Pixels(102, 102), clRed);
  // Every map pixel, the edges too: no frame covers them.
  for (const TPoint p : {TPoint{0, 0}, TPoint{699, 0}, TPoint{0, 449}, TPoint{699, 449},
                         TPoint{350, 225}, TPoint{103, 100}, TPoint{99, 99}})
    EXPECT_EQ(got->Canvas()->Pixels(p.X, p.Y), Gradient(p.X, p.Y)) << p.X << "," << p.Y;

  EXPECT_EQ(map.TopLeft(), (TPoint{30, 20}));
  EXPECT_EQ(map.Magnification(), 0.5);
  EXPECT_EQ(map.CacheMag(), cacheMag);
  EXPECT_EQ(map.Width(), 500);
  EXPECT_EQ(map.Height(), 400);
  EXPECT_EQ(resizes, 0);
  EXPECT_EQ(PixelsOf(before), PixelsOf(*const_cast<TBitmap*>(map.AuxBmp())));
}

TEST_F(GeoMapExport, EntireMapWithoutMapRaisesInComponentForm) {
  TGeoMap empty(nullptr);
  empty.SetName(u"Blank");
  try {
    empty.CopyEntireMapToClipboard();
    FAIL() << "no error without a map";
  } catch (const EZYLGeoMapError& e) {
    EXPECT_EQ(e.Message().rfind(u"Component \"Blank\": ", 0), 0u);
  }
}

TEST_F(GeoMapExport, CopyToBMPPlacesAnyViewInTheBitmap) {
  map.SetAntiAlias(false);  // nearest pixel: each source pixel is a 2 by 2 block at 2x
  struct Case {
    TPoint TopLeft;
    double Mag;
    int32_t PosX, PosY, W, H;
    int32_t DestW, DestH;  // initial size of the destination (grey)
    int32_t WantW, WantH;  // its size afterwards
    TColor Left;           // left of the picture: grey, or white where the bitmap grew
  };
  for (const Case& c : {Case{{40, 30}, 2.0, 5, 7, 60, 50, 100, 100, 100, 100, clGray},
                        Case{{0, 0}, 1.0, 3, 4, 20, 10, 0, 0, 23, 14, clWhite},
                        Case{{600, 400}, 1.0, 0, 0, 30, 20, 10, 40, 30, 40, clGray}}) {
    SCOPED_TRACE(c.PosX);
    TBitmap dest;
    dest.SetSize(c.DestW, c.DestH);
    dest.Canvas()->Brush()->SetColor(clGray);
    dest.Canvas()->FillRect(Rect(0, 0, c.DestW, c.DestH));
    map.CopyToBMP(&dest, c.TopLeft, c.Mag, c.PosX, c.PosY, c.W, c.H);
    ASSERT_EQ(dest.Width(), c.WantW);
    ASSERT_EQ(dest.Height(), c.WantH);
    for (const TPoint d : {TPoint{0, 0}, TPoint{c.W - 1, c.H - 1}, TPoint{c.W / 2, 1}}) {
      const int32_t mx = c.TopLeft.X + static_cast<int32_t>(d.X / c.Mag);
      const int32_t my = c.TopLeft.Y + static_cast<int32_t>(d.Y / c.Mag);
      EXPECT_EQ(dest.Canvas()->Pixels(c.PosX + d.X, c.PosY + d.Y), Gradient(mx, my))
          << d.X << "," << d.Y;
    }
    // Around the picture the bitmap keeps its pixels.
    if (c.PosX > 0) {
      EXPECT_EQ(dest.Canvas()->Pixels(c.PosX - 1, c.PosY), c.Left);
    }
    if (c.PosX + c.W < dest.Width()) {
      EXPECT_EQ(dest.Canvas()->Pixels(c.PosX + c.W, c.PosY), clGray);
    }
    if (c.PosY + c.H < dest.Height()) {
      EXPECT_EQ(dest.Canvas()->Pixels(c.PosX, c.PosY + c.H), clGray);
    }
  }
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.Magnification(), 1.0);
}

TEST_F(GeoMapExport, CopyToBMPRefusesWhatCannotBeRendered) {
  TBitmap dest;
  dest.SetSize(8, 8);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [name, call] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"no bitmap",
            [&] {
              map.CopyToBMP(nullptr, TPoint{0, 0}, 1, 0, 0, 10, 10);
            }},
           {"zero magnification",
            [&] {
              map.CopyToBMP(&dest, TPoint{0, 0}, 0, 0, 0, 10, 10);
            }},
           {"negative",
            [&] {
              map.CopyToBMP(&dest, TPoint{0, 0}, -2, 0, 0, 10, 10);
            }},
           {"NaN", [&] {
              map.CopyToBMP(&dest, TPoint{0, 0}, nan, 0, 0, 10, 10);
            }}}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), EZYLGeoMapError);
  }
  map.CopyToBMP(&dest, TPoint{0, 0}, 1, 0, 0, 0, 10);  // an empty picture: nothing to do
  EXPECT_EQ(dest.Width(), 8);
  EXPECT_EQ(dest.Canvas()->Pixels(0, 0), clWhite);
}

TEST_F(GeoMapExport, PrintExtentsFollowTheScaleAndTheResolutions) {
  struct Case {
    double MetresPerPixel;
    int32_t Dpi, Scale;
    TRect Window;
    int32_t W, H;
  };
  // Without a resolution: Scale printer pixels per 100 map pixels. With one:
  // 1:Scale, so a map pixel is MetresPerPixel / Scale metres on paper.
  for (const Case& c : {
           Case{0, 300, 250, Rect(10, 20, 110, 60), 250, 100},
           Case{0, 300, 250, Rect(110, 60, 10, 20), 250, 100},       // corners in any order
           Case{0, 150, 100, Rect(0, 0, 33, 7), 33, 7},              // the dpi does not matter
           Case{10, 300, 50000, Rect(0, 0, 1000, 500), 2362, 1181},  // 2.3622 px per pixel
           Case{10, 150, 50000, Rect(0, 0, 1000, 500), 1181, 591},   // 1.1811
           Case{2.54, 100, 1000, Rect(5, 5, 15, 25), 100, 200},      // exactly 10
       }) {
    SCOPED_TRACE(c.Scale);
    TCalibData d = map.CalibData();
    d.Resolution = c.MetresPerPixel;
    map.SetCalibData(d);
    Printer()->SetResolution(c.Dpi);
    int32_t w = -1, h = -1;
    map.CalcExtentsOfPrint(c.Window, c.Scale, w, h);
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
  }
  int32_t w = 0, h = 0;
  EXPECT_THROW(map.CalcExtentsOfPrint(Rect(0, 0, 10, 10), 0, w, h), EZYLGeoMapError);
  EXPECT_THROW(map.CalcExtentsOfPrint(Rect(0, 0, 10, 10), -5, w, h), EZYLGeoMapError);
}

TEST_F(GeoMapExport, OpenPrinterOverloadsDrawAtTheirPlaceAndScale) {
  map.SetAntiAlias(false);
  for (const auto& [name, call] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"view",
            [&] {
              int32_t x = 0, y = 0;
              map.CopyToOpenPrinter(x, y, 1.0);
            }},
           {"window", [&] { map.CopyToOpenPrinter(Rect(0, 0, 9, 9), 100, 0, 0); }},
           {"corner", [&] {
              map.CopyToOpenPrinter(TPoint{0, 0}, 100, 0, 0, 9, 9);
            }}}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), EZYLGeoMapError);  // no document open
  }
  TPrinter* p = Printer();
  p->BeginDoc();
  TCanvas* page = p->Canvas();
  // A 60 by 40 window at 3 printer pixels per map pixel (no resolution).
  map.CopyToOpenPrinter(Rect(100, 50, 160, 90), 300, 200, 250);
  map.CopyToOpenPrinter(TPoint{100, 50}, 300, 600, 250, 60, 40);
  for (const int32_t left : {200, 600}) {
    SCOPED_TRACE(left);
    for (const TPoint m : {TPoint{0, 0}, TPoint{59, 39}, TPoint{17, 23}})
      EXPECT_EQ(page->Pixels(left + 3 * m.X + 1, 250 + 3 * m.Y + 1), Gradient(100 + m.X, 50 + m.Y));
    EXPECT_EQ(page->Pixels(left - 1, 250), clWhite);
    EXPECT_EQ(page->Pixels(left + 180, 250), clWhite);
    EXPECT_EQ(page->Pixels(left, 250 + 120), clWhite);
    EXPECT_EQ(page->Pixels(left + 179, 250 + 119), Gradient(159, 89));
  }
  // The current view at half size; x, y come back below and right of it.
  map.SetTopLeft(TPoint{10, 20});
  int32_t x = 1000, y = 1500;
  map.CopyToOpenPrinter(x, y, 0.5);
  EXPECT_EQ(x, 1250);
  EXPECT_EQ(y, 1700);
  const TColor c = page->Pixels(1000 + 40, 1500 + 30);  // about map pixel (90, 80)
  EXPECT_NEAR(static_cast<int32_t>(c & 0xFF), 90, 1);
  EXPECT_NEAR(static_cast<int32_t>(c >> 8 & 0xFF), 80, 1);
  EXPECT_EQ(page->Pixels(1249, 1699) & 0xFF0000, 0x800000u);  // still the map (blue 128)
  EXPECT_EQ(page->Pixels(1250, 1699), clWhite);
  EXPECT_EQ(map.TopLeft(), (TPoint{10, 20}));
  p->Abort();
}

TEST_F(GeoMapExport, FailedPrintLeavesNeitherAnOpenDocumentNorAFile) {
  map.SetTopLeft(TPoint{5, 6});
  Printer()->SetOutputFileName((dir / "missing" / "x.pdf").u16string());
  EXPECT_THROW(map.PrintIt(1), EPrinter);
  EXPECT_FALSE(Printer()->Printing());
  // A handler that fails while the page is rendered: the document is dropped
  // and the view is back as it was.
  Printer()->SetOutputFileName((dir / "print.pdf").u16string());
  map.SetOnBeforeRenderData([](TObject*, TCanvas*) { throw EConvertError(u"handler failed"); });
  EXPECT_THROW(map.PrintIt(1), EConvertError);
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_FALSE(fs::exists(dir / "print.pdf"));
  EXPECT_EQ(map.TopLeft(), (TPoint{5, 6}));
  EXPECT_EQ(map.Magnification(), 1.0);
}

// A 400 by 300 map of 40..43 N, 10..14 E under the equirectangular model:
// the parallel of latitude L lies on row (43 - L) × 100, the meridian of
// longitude G on column (G - 10) × 100.
void CalibrateEquiRect(TGeoMap& Map, const fs::path& Dir) {
  WriteGradientBmp(Dir / "small.bmp", 400, 300);
  Map.SetMapImgFile((Dir / "small.bmp").u16string());
  Map.SetCalibModel(cmEquiRect);
  for (const auto& [lat, lon, x, y] :
       std::vector<std::tuple<double, double, int32_t, int32_t>>{{43, 10, 0, 0},
                                                                 {43, 14, 400, 0},
                                                                 {40, 10, 0, 300},
                                                                 {40, 14, 400, 300},
                                                                 {41, 12, 200, 200}})
    ASSERT_TRUE(Map.AddCalibPoint(lat, lon, x, y));
  Map.RecalcCalibration();
  Map.SetBounds(0, 0, 400, 300);
  Map.SetGratLineDist(1);
  Map.SetShowGraticule(sgLines);
}

// A landmark the application draws itself is drawn so in exported pictures
// too: OnDrawLandmark is raised for them with the control as Sender.
TEST_F(GeoMapExport, ExportsRaiseOnDrawLandmark) {
  CalibrateEquiRect(map, dir);
  TLandMark lm = map.LandMarkDefault();
  lm.Latitude = 41.5;  // map pixel (150, 150)
  lm.Longitude = 11.5;
  map.AddLandMark(lm);
  int calls = 0;
  map.SetOnDrawLandmark(
      [&](TObject* Sender, bool& Handled, TCanvas* Canvas, const TPoint& At, const TLandMark&) {
        ++calls;
        EXPECT_EQ(Sender, &map);
        Canvas->Brush()->SetColor(clLime);
        Canvas->FillRect(Rect(At.X - 2, At.Y - 2, At.X + 3, At.Y + 3));
        Handled = true;
      });
  TBitmap dest;
  dest.SetSize(400, 300);
  map.CopyToBMP(&dest, TPoint{0, 0}, 1.0, 0, 0, 400, 300);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dest.Canvas()->Pixels(150, 150), clLime);
  EXPECT_EQ(dest.Canvas()->Pixels(152, 148), clLime);
}

TEST_F(GeoMapExport, PrintedPageCarriesTheMapAndItsGraticuleWhereTheGeometrySays) {
  CalibrateEquiRect(map, dir);
  map.SetAntiAlias(false);
  Printer()->SetResolution(150);  // A4: 1240 by 1754 printer pixels
  const fs::path pdf = dir / "print.pdf";
  // Twice the control's size, centred horizontally, half an inch from the top.
  map.PrintIt(2.0);
  EXPECT_FALSE(Printer()->Printing());
  const QImage page = RasterisePdfPage(pdf, 150);
  ASSERT_FALSE(page.isNull());
  const int32_t x0 = (1240 - 800) / 2, y0 = 75;
  auto at = [&](int32_t x, int32_t y) { return page.pixel(x0 + x, y0 + y); };
  for (const TPoint m : {TPoint{0, 0}, TPoint{399, 299}, TPoint{50, 50}, TPoint{150, 250}})
    EXPECT_EQ(at(2 * m.X + 1, 2 * m.Y + 1), QtPixel(Gradient(m.X, m.Y))) << m.X << "," << m.Y;
  for (const TPoint out : {TPoint{-1, 10}, TPoint{800, 10}, TPoint{10, -1}, TPoint{10, 600}})
    EXPECT_EQ(at(out.X, out.Y), QtPixel(clWhite)) << out.X << "," << out.Y;
  // Graticule lines one printer pixel wide: parallel 42 N on picture row
  // 200, meridian 12 E on picture column 400.
  const uint32_t blue = QtPixel(0xFF0000);
  for (const int32_t x : {31, 333, 777}) {
    EXPECT_EQ(at(x, 200), blue) << x;
    EXPECT_NE(at(x, 199), blue) << x;
    EXPECT_NE(at(x, 201), blue) << x;
  }
  for (const int32_t y : {21, 333, 555}) {
    EXPECT_EQ(at(400, y), blue) << y;
    EXPECT_NE(at(399, y), blue) << y;
  }
  EXPECT_EQ(map.Magnification(), 1.0);
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
}

TEST_F(GeoMapExport, PrintWithoutScaleFitsTheViewBetweenTheMargins) {
  CalibrateEquiRect(map, dir);
  Printer()->SetResolution(150);
  map.PrintIt(0);
  const QImage page = RasterisePdfPage(dir / "print.pdf", 150);
  ASSERT_FALSE(page.isNull());
  // Width limits: (1240 - 2 × 75) / 400 = 2.725, so 1090 by 817.5 -> 818
  // printer pixels, centred: left edge (1240 - 1090) / 2 = 75.
  const uint32_t white = QtPixel(clWhite);
  EXPECT_EQ(page.pixel(74, 400), white);
  EXPECT_NE(page.pixel(75, 400), white);
  EXPECT_NE(page.pixel(75 + 1089, 75 + 817), white);
  EXPECT_EQ(page.pixel(75 + 1090, 400), white);
  EXPECT_EQ(page.pixel(400, 75 + 818), white);
  EXPECT_EQ(page.pixel(400, 74), white);
}

// A calibrated map with every layer whose drawing depends on where the
// canvas lies in the picture: the graticule, the scale bar, a sampled
// landmark layer (1224 landmarks, threshold 1001) with the highlight, large
// captions placed far from their symbols (so that a caption crosses band
// edges its symbol does not reach) and turned ones, and application data
// placed with MapImageToControl.
void DecorateEveryLayer(TGeoMap& Map, const fs::path& Dir) {
  CalibrateEquiRect(Map, Dir);
  Map.SetAntiAlias(false);
  TCalibData d = Map.CalibData();
  d.Resolution = 1000;
  Map.SetCalibData(d);
  Map.SetShowScaleBar(true);
  for (int32_t i = 0; i < 24; ++i) {
    TLandMark lm = Map.LandMarkDefault();
    lm.Latitude = 40.15 + 0.115 * i;
    lm.Longitude = 10.2 + 0.155 * i;
    lm.SymbolProps.Kind = i % 2 == 0 ? lmCircle : lmTriangle;
    lm.SymbolProps.Size = 4;
    lm.SymbolProps.FGColor = RGB(0, 0, static_cast<uint8_t>(10 * i));
    lm.SymbolProps.BGColor = clYellow;
    lm.Caption.Text = i % 3 == 0 ? u"Turned caption" : u"Caption far above";
    lm.Caption.Size = 16;
    lm.Caption.FGColor = clBlack;
    lm.Caption.BGColor = clWhite;
    lm.Caption.Transparent = i % 2 == 1;
    lm.Caption.HAlignment = taCenter;
    lm.Caption.VAlignment = vaBottom;
    lm.Caption.dy = i % 3 == 0 ? 30 : -45;
    lm.Caption.Direction = i % 3 == 0 ? 35 : 0;
    Map.AddLandMark(lm);
  }
  // Enough small marks around them that the layer draws a sample.
  TLandMark mark = Map.LandMarkDefault();
  mark.SymbolProps.Kind = lmCross;
  mark.SymbolProps.Size = 2;
  mark.SymbolProps.FGColor = clGreen;
  for (int32_t i = 0; i < 1200; ++i) {
    mark.Latitude = 40.05 + 2.9 * ((i * 37) % 1200) / 1200.0;
    mark.Longitude = 10.05 + 3.9 * ((i * 101) % 1200) / 1200.0;
    Map.AddLandMark(mark);
  }
  Map.SetLMRandomDisplayThreshold(1001);
  Map.SetHighLightLandMark(3);
  Map.SetOnDataRendered([&Map](TObject*, TCanvas* c) {
    const TPoint p = Map.MapImageToControl(TPoint{100, 100});
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(p.X - 20, p.Y - 20, p.X + 20, p.Y + 20));
  });
}

// Pixels where two bitmaps of the same size differ (the first few named).
int32_t Mismatches(TBitmap& Got, TBitmap& Want) {
  int32_t n = 0;
  for (int32_t y = 0; y < Want.Height(); ++y)
    for (int32_t x = 0; x < Want.Width(); ++x)
      if (Got.Canvas()->Pixels(x, y) != Want.Canvas()->Pixels(x, y) && ++n <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
  return n;
}

// A picture rendered in bands is the picture rendered in one piece, pixel
// for pixel, whatever the band height: every layer lands where it would in
// one piece, the landmark sample is the same in every band, and a caption
// across a band edge is drawn in both bands. Also for a picture placed
// partly off the bitmap, of which only the part on it is rendered.
TEST_F(GeoMapExport, BandedPictureEqualsThePictureInOnePiece) {
  DecorateEveryLayer(map, dir);
  struct Case {
    TPoint TopLeft;
    double Mag;
    int32_t PosX, PosY, W, H;
  };
  for (const Case& c :
       {Case{{0, 0}, 2.0, 0, 0, 800, 600}, Case{{50, 40}, 1.0, 0, 0, 350, 260},
        Case{{0, 0}, 0.5, 0, 0, 200, 150}, Case{{20, 10}, 2.0, -70, -45, 700, 560}}) {
    SCOPED_TRACE(c.Mag);
    const int32_t destW = c.PosX + c.W, destH = c.PosY + c.H;
    geomap_detail::SetExportBandPixels(int64_t{1} << 40);
    TBitmap whole;
    whole.SetSize(destW, destH);
    int32_t events = 0;
    map.SetOnBeforeRenderData([&](TObject*, TCanvas*) { ++events; });
    SetRandomSeed(20261213);
    map.CopyToBMP(&whole, c.TopLeft, c.Mag, c.PosX, c.PosY, c.W, c.H);
    ASSERT_EQ(events, 1);
    for (const int32_t rows : {7, 16, 45}) {
      SCOPED_TRACE(rows);
      geomap_detail::SetExportBandPixels(int64_t{destW} * rows);
      TBitmap banded;
      banded.SetSize(destW, destH);
      events = 0;
      SetRandomSeed(20261213);
      map.CopyToBMP(&banded, c.TopLeft, c.Mag, c.PosX, c.PosY, c.W, c.H);
      EXPECT_EQ(events, (destH + rows - 1) / rows);  // once per band
      EXPECT_EQ(Mismatches(banded, whole), 0);
    }
  }
}

// A view without a map exports its empty display; the message lies at the
// picture's corner, so bands below it show none of it.
TEST_F(GeoMapExport, EmptyDisplayInBandsEqualsTheOnePiecePicture) {
  TGeoMap empty(nullptr);
  empty.SetEmptyMsg(u"No map: nothing to show");
  TBitmap whole, banded;
  for (TBitmap* b : {&whole, &banded}) b->SetSize(300, 120);
  geomap_detail::SetExportBandPixels(int64_t{1} << 40);
  empty.CopyToBMP(&whole, TPoint{0, 0}, 1, 0, 0, 300, 120);
  geomap_detail::SetExportBandPixels(int64_t{300} * 7);
  empty.CopyToBMP(&banded, TPoint{0, 0}, 1, 0, 0, 300, 120);
  EXPECT_EQ(Mismatches(banded, whole), 0);
}

// A print of a large extent renders only what lands on the page, in bands
// the width of the page: the render events come once per band, landmarks
// off the page are never taken up, and the page shows the picture's pixels.
TEST_F(GeoMapExport, PrintOfALargeExtentRendersOnlyThePage) {
  CalibrateEquiRect(map, dir);
  map.SetShowGraticule(sgNone);
  map.SetAntiAlias(false);
  TCalibData d = map.CalibData();
  d.Resolution = 0;  // the scale is printer pixels per 100 map pixels
  map.SetCalibData(d);
  Printer()->SetResolution(150);  // A4: 1240 by 1754 printer pixels
  TLandMark lm = map.LandMarkDefault();
  lm.Latitude = 42.99;  // map pixel (1, 1): printer pixel (1000, 1000) of the picture
  lm.Longitude = 10.01;
  lm.Tag = 1;
  map.AddLandMark(lm);
  lm.Latitude = 41.5;  // map pixel (150, 150), far off the page
  lm.Longitude = 11.5;
  lm.Tag = 2;
  map.AddLandMark(lm);
  std::vector<int32_t> taken;
  map.SetOnDrawLandmark(
      [&](TObject*, bool& Handled, TCanvas* Canvas, const TPoint& At, const TLandMark& LM) {
        taken.push_back(LM.Tag);
        Canvas->Brush()->SetColor(clLime);
        Canvas->FillRect(Rect(At.X - 3, At.Y - 3, At.X + 4, At.Y + 4));
        Handled = true;
      });
  int32_t before = 0, after = 0;
  map.SetOnBeforeRenderData([&](TObject*, TCanvas*) { ++before; });
  map.SetOnDataRendered([&](TObject*, TCanvas*) { ++after; });
  // Without a resolution, 1:100000 is 1000 printer pixels per map pixel:
  // 400,000 by 300,000 printer pixels, of which 1140 by 1700 land on the page.
  const int32_t posX = 100, posY = 54;
  geomap_detail::SetExportBandPixels(int64_t{1140} * 100);
  Printer()->BeginDoc();
  map.CopyToOpenPrinter(Rect(0, 0, 400, 300), 100000, posX, posY);
  EXPECT_EQ(before, 17);
  EXPECT_EQ(after, 17);
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(std::count(taken.begin(), taken.end(), 2), 0);
  EXPECT_LE(taken.size(), 2u);  // the bands its symbol reaches into
  TCanvas* page = Printer()->Canvas();
  EXPECT_EQ(page->Pixels(posX + 1000, posY + 1000), clLime);
  EXPECT_EQ(page->Pixels(posX + 1003, posY + 997), clLime);
  for (const TPoint p : {TPoint{10, 10}, TPoint{1100, 20}, TPoint{20, 1650}, TPoint{1020, 1680}})
    EXPECT_EQ(page->Pixels(posX + p.X, posY + p.Y), Gradient(p.X / 1000, p.Y / 1000))
        << p.X << "," << p.Y;
  EXPECT_EQ(page->Pixels(posX - 1, posY + 10), clWhite);
  EXPECT_EQ(page->Pixels(posX + 10, posY - 1), clWhite);
  Printer()->Abort();
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.Magnification(), 1.0);
  EXPECT_EQ(map.MapImageToControl(TPoint{7, 9}), (TPoint{7, 9}));  // no render offset left
}

// A destination bitmap that cannot exist is refused with a message that
// says why, before anything is rendered or the bitmap changes.
TEST_F(GeoMapExport, CopyToBMPRefusesAnImpossibleDestinationBeforeRendering) {
  int32_t events = 0;
  map.SetOnBeforeRenderData([&](TObject*, TCanvas*) { ++events; });
  struct Case {
    int32_t PosX, PosY, W, H;
    const char16_t* Says;
  };
  for (const Case& c :
       {Case{INT32_MAX - 5, 0, 10, 10,
             u"would be 2147483652 by 10 pixels, beyond the largest bitmap side"},
        Case{0, 0, 70000, 70000, u"would be 70000 by 70000 pixels (4900000000), more than the "},
        Case{0, 20000, 20000, 1, u"20000 by 20001 pixels (400020000), more than the 268435456"}}) {
    SCOPED_TRACE(c.W);
    TBitmap dest;
    dest.SetSize(8, 8);
    try {
      map.CopyToBMP(&dest, TPoint{0, 0}, 1.0, c.PosX, c.PosY, c.W, c.H);
      ADD_FAILURE() << "no error";
    } catch (const EZYLGeoMapError& e) {
      EXPECT_EQ(e.Message().rfind(u"Component \"Map1\": the destination bitmap ", 0), 0u);
      EXPECT_NE(e.Message().find(c.Says), String::npos);
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(dest.Width(), 8);
    EXPECT_EQ(dest.Height(), 8);
  }
}

// The README's fragment (a map view in a Qt main window) with a real
// calibration file: the window sizes the view, which shows the calibrated
// map with its graticule.
TEST(GeoMapExportReadme, MapViewInAQtMainWindow) {
  HeadlessApp();
  const fs::path dir = TempDir("readme-fragment");
  {
    TGeoMap maker(nullptr);
    CalibrateEquiRect(maker, dir);
    maker.SaveCalDataAsXML((dir / "area.xml").u16string(), u"area");
  }
  const String calibration = (dir / "area.xml").u16string();

  QMainWindow window;
  zyl::TGeoMap map(nullptr);  // the window does not own it
  window.setCentralWidget(zyl::NativeWidget(&map));
  map.LoadCalDataFromXML(calibration, u"");  // and the map image it names
  map.SetShowGraticule(zyl::sgLines);
  window.resize(800, 600);
  window.show();
  QApplication::processEvents();

  EXPECT_EQ(map.Width(), window.centralWidget()->width());
  EXPECT_EQ(map.Height(), window.centralWidget()->height());
  EXPECT_GT(map.Width(), 400);
  EXPECT_EQ(map.MapImgWidth(), 400);
  EXPECT_EQ(map.CalibModel(), cmEquiRect);
  // Parallel 42 N on map row 100, at magnification 1 on control row 100.
  EXPECT_EQ(Pixel(map.AuxBmp(), 250, 100), 0xFF0000u);
  EXPECT_EQ(Pixel(map.AuxBmp(), 250, 99), Gradient(250, 99));
  window.takeCentralWidget();  // before map and window go
}

}  // namespace
}  // namespace zyl::test
