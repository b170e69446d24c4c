// TPrinter: page geometry, pages reaching a PDF file pixel for pixel, the
// document's state machine and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/zyl_vcl.h"
#include "tests/vcl/pdf_test_util.h"
#include "tests/vcl/vcl_test_util.h"

namespace zyl::test {
namespace {

namespace fs = std::filesystem;

// The global printer with the documented defaults, and never left printing.
class GeoMapExportPrinter : public ::testing::Test {
 protected:
  // Printer() hands every test the same global object, so each test resets it to portrait, the
  // default resolution and an empty title and file name. Later expectations, such as the misuse
  // test reading back 300 dpi and portrait, then hold in any test order.
  void SetUp() override {
    UseHeadlessQt();
    p = Printer();
    p->SetResolution(TPrinter::DefaultResolution);
    p->SetOrientation(poPortrait);
    p->SetTitle(u"");
    p->SetOutputFileName(u"");
  }
  // If an assertion fails while a document is open, the shared printer is aborted here, so the
  // next test does not start in the printing state.
  void TearDown() override {
    if (p->Printing()) p->Abort();
    p->SetOutputFileName(u"");
  }
  // Moves a TColor's low byte to bits 16 to 23 and its bits 16 to 23 to the low byte, keeping the
  // middle byte and adding opaque alpha, to match QImage::pixel's ARGB value; for example
  // 0x00123456 becomes 0xFF563412.
  uint32_t Qt(TColor c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
  TPrinter* p = nullptr;
};

TEST_F(GeoMapExportPrinter, SheetIsA4AtTheResolutionAndTurnsWithTheOrientation) {
  // A4 is 595 by 842 points (1/72 inch); out-of-range resolutions clamp.
  struct Case {
    int32_t Dpi, Expect, W, H;
  };
  // Sizes are points × dpi / 72, rounded to nearest. At 300 dpi, 595 × 300 / 72 = 2479.17 gives
  // 2479. At 10 dpi the clamp to 36 gives 297.5, which rounds to 298. At 5000 dpi the clamp to
  // 1200 gives 9916.67, which rounds to 9917.
  for (const Case& c :
       {Case{300, 300, 2479, 3508}, Case{150, 150, 1240, 1754}, Case{72, 72, 595, 842},
        Case{10, 36, 298, 421}, Case{5000, 1200, 9917, 14033}}) {
    SCOPED_TRACE(c.Dpi);
    p->SetResolution(c.Dpi);
    EXPECT_EQ(p->Resolution(), c.Expect);
    p->SetOrientation(poPortrait);
    EXPECT_EQ(p->PageWidth(), c.W);
    EXPECT_EQ(p->PageHeight(), c.H);
    p->SetOrientation(poLandscape);
    EXPECT_EQ(p->PageWidth(), c.H);
    EXPECT_EQ(p->PageHeight(), c.W);
  }
}

TEST_F(GeoMapExportPrinter, PagesReachThePdfPixelForPixel) {
  const fs::path dir = TempDir("printer-pages");
  const fs::path pdf = dir / "doc.pdf";
  p->SetOutputFileName(pdf.u16string());
  // A non-ASCII title checks that the UTF-16 string reaches the PDF metadata, where it is expected
  // UTF-8 encoded.
  p->SetTitle(u"Survey \u00e4");
  p->SetResolution(150);
  p->SetOrientation(poLandscape);
  EXPECT_EQ(p->OutputFile(), pdf.u16string());
  EXPECT_EQ(p->PageNumber(), 0);

  p->BeginDoc();
  ASSERT_TRUE(p->Printing());
  // BeginDoc opens the first page at once, so the count moves from 0 to 1 before any NewPage.
  EXPECT_EQ(p->PageNumber(), 1);
  EXPECT_EQ(p->PageWidth(), 1754);  // landscape A4 at 150 dpi
  EXPECT_EQ(p->PageHeight(), 1240);
  TCanvas* c = p->Canvas();
  c->Brush()->SetColor(clBlack);
  c->FillRect(Rect(300, 400, 600, 500));
  // A single pixel near the far corner of the 1754 by 1240 landscape page checks that coordinates
  // survive out to the page edge.
  c->SetPixels(1700, 1200, clRed);
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 40, 30));
  p->EndDoc();
  EXPECT_FALSE(p->Printing());
  EXPECT_EQ(p->PageNumber(), 0);

  const std::string info = PdfInfo(pdf);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Survey \xC3\xA4"), std::string::npos) << info;

  // Rasterising at the same 150 dpi the document was drawn at makes PDF pixels line up with canvas
  // pixels, so exact probes are possible. The page size itself may differ by one pixel from
  // rounding.
  const QImage one = RasterisePdfPage(pdf, 150, 1);
  ASSERT_FALSE(one.isNull());
  EXPECT_NEAR(one.width(), 1754, 1);
  EXPECT_NEAR(one.height(), 1240, 1);
  struct Probe {
    int32_t X, Y;
    TColor Color;
  };
  // The rectangle's edges: first and last pixels inside, first outside.
  for (const Probe& e :
       {Probe{300, 400, clBlack}, Probe{599, 499, clBlack}, Probe{299, 400, clWhite},
        Probe{300, 399, clWhite}, Probe{600, 499, clWhite}, Probe{599, 500, clWhite},
        Probe{1700, 1200, clRed}, Probe{1699, 1200, clWhite}, Probe{1700, 1201, clWhite},
        Probe{5, 5, clWhite}}) {
    EXPECT_EQ(one.pixel(e.X, e.Y), Qt(e.Color)) << e.X << "," << e.Y;
  }
  // The second page starts white: nothing of the first is left on it.
  const QImage two = RasterisePdfPage(pdf, 150, 2);
  ASSERT_FALSE(two.isNull());
  // The first page's drawn positions are probed again here and must be white.
  for (const Probe& e : {Probe{0, 0, clBlue}, Probe{39, 29, clBlue}, Probe{40, 29, clWhite},
                         Probe{300, 400, clWhite}, Probe{1700, 1200, clWhite}}) {
    EXPECT_EQ(two.pixel(e.X, e.Y), Qt(e.Color)) << e.X << "," << e.Y;
  }
}

TEST_F(GeoMapExportPrinter, OperationsOutOfOrderRaiseAndChangeNothing) {
  const fs::path dir = TempDir("printer-misuse");
  p->SetOutputFileName((dir / "m.pdf").u16string());
  // Before BeginDoc, each of these must raise EPrinter and leave the printer idle. No output file
  // may appear either.
  const std::vector<std::pair<const char*, std::function<void()>>> idle = {
      {"EndDoc", [&] { p->EndDoc(); }}, {"NewPage", [&] { p->NewPage(); }}, {"Abort", [&] {
                                                                               p->Abort();
                                                                             }}};
  for (const auto& [name, call] : idle) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), EPrinter);
    EXPECT_FALSE(p->Printing());
  }
  EXPECT_FALSE(fs::exists(dir / "m.pdf"));

  p->BeginDoc();
  // While printing, starting another document or changing any setting must raise and leave both
  // the printing state and the settings as they were.
  const std::vector<std::pair<const char*, std::function<void()>>> busy = {
      {"BeginDoc", [&] { p->BeginDoc(); }},
      {"SetTitle", [&] { p->SetTitle(u"x"); }},
      {"SetOrientation", [&] { p->SetOrientation(poLandscape); }},
      {"SetResolution", [&] { p->SetResolution(72); }},
      {"SetOutputFileName", [&] { p->SetOutputFileName(u"other.pdf"); }}};
  for (const auto& [name, call] : busy) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), EPrinter);
    EXPECT_TRUE(p->Printing());
  }
  EXPECT_EQ(p->Title(), u"");
  EXPECT_EQ(p->Orientation(), poPortrait);
  EXPECT_EQ(p->Resolution(), 300);
  EXPECT_EQ(p->OutputFileName(), (dir / "m.pdf").u16string());
  p->EndDoc();
  EXPECT_TRUE(fs::exists(dir / "m.pdf"));
}

TEST_F(GeoMapExportPrinter, UnwritableFileRaisesAtBeginDocNamingIt) {
  const fs::path dir = TempDir("printer-unwritable");
  const String bad = (dir / "missing-folder" / "x.pdf").u16string();
  p->SetOutputFileName(bad);
  try {
    p->BeginDoc();
    FAIL() << "BeginDoc wrote into a missing folder";
  } catch (const EPrinter& e) {
    EXPECT_NE(e.Message().find(bad), String::npos);
  }
  EXPECT_FALSE(p->Printing());
  // After a failed BeginDoc, the canvas reads back as opaque white.
  EXPECT_EQ(p->Canvas()->Pixels(0, 0), 0xFFFFFFFFu);  // no page left behind
  // The printer is usable again.
  p->SetOutputFileName((dir / "ok.pdf").u16string());
  p->BeginDoc();
  p->EndDoc();
  EXPECT_GT(fs::file_size(dir / "ok.pdf"), 0u);
}

TEST_F(GeoMapExportPrinter, AbortDropsTheDocumentAndItsFile) {
  const fs::path dir = TempDir("printer-abort");
  p->SetOutputFileName((dir / "a.pdf").u16string());
  p->BeginDoc();
  p->Canvas()->SetPixels(10, 10, clBlack);
  p->NewPage();
  // Abort after drawing and a second page must also remove the file and reset the page count to 0.
  p->Abort();
  EXPECT_FALSE(p->Printing());
  EXPECT_EQ(p->PageNumber(), 0);
  EXPECT_FALSE(fs::exists(dir / "a.pdf"));
}

TEST_F(GeoMapExportPrinter, WithoutPrinterOrFileNameThePdfGoesToTheCurrentFolder) {
  // An empty OutputFile is taken to mean a system printer receives the output. Only without one
  // does the printer fall back to DefaultOutputFileName, a relative name resolved against the
  // working directory.
  if (p->OutputFile().empty()) GTEST_SKIP() << "a system printer is installed here";
  EXPECT_EQ(p->OutputFile(), TPrinter::DefaultOutputFileName);
  const fs::path dir = TempDir("printer-default");
  const fs::path old = fs::current_path();
  // The working directory is switched to a fresh temporary folder so the default-named PDF lands
  // where the test can find it.
  fs::current_path(dir);
  p->BeginDoc();
  p->EndDoc();
  fs::current_path(old);
  EXPECT_TRUE(fs::exists(dir / "zylgeo-print.pdf"));
}

}  // namespace
}  // namespace zyl::test
