// Peak memory of printing: a 2000 x 1500 map at 5 m per pixel, with its
// graticule and the scale bar, printed at 1:Scale on a 600 dpi A4 page to a
// PDF file. Run it under a resident-memory meter:
//
//   /usr/bin/time -f %M print_memory 2000      (a corner of the map fills the sheet)
//   /usr/bin/time -f %M print_memory 100000    (the whole map on the sheet)
//
// The second argument names the PDF file (default: print_memory.pdf in the
// system's temporary folder). Prints the picture's size in printer pixels.
#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_encoding.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: print_memory SCALE [PDF]\n");
    return 2;
  }
  const int32_t scale = std::atoi(argv[1]);
  const std::filesystem::path pdf =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "print_memory.pdf";
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  try {
    constexpr int32_t kMapW = 2000, kMapH = 1500;
    zyl::TBitmap image;
    image.SetSize(kMapW, kMapH);
    zyl::TCanvas* c = image.Canvas();
    for (int32_t y = 0; y < kMapH; y += 50)
      for (int32_t x = 0; x < kMapW; x += 50) {
        c->Brush()->SetColor(zyl::RGB(static_cast<uint8_t>(x * 255 / kMapW),
                                      static_cast<uint8_t>(y * 255 / kMapH), 128));
        c->FillRect(zyl::Rect(x, y, x + 50, y + 50));
      }
    zyl::TGeoMap map(nullptr);
    map.SetMapBitmap(&image);
    zyl::TCalibData d = map.CalibData();
    d.Resolution = 5;  // metres per map pixel
    map.SetCalibData(d);
    map.SetShowScaleBar(true);

    zyl::TPrinter* printer = zyl::Printer();
    printer->SetResolution(600);
    printer->SetOutputFileName(pdf.u16string());
    int32_t w = 0, h = 0;
    map.CalcExtentsOfPrint(zyl::Rect(0, 0, kMapW, kMapH), scale, w, h);
    const int32_t margin = printer->Resolution() / 2;
    printer->BeginDoc();
    map.CopyToOpenPrinter(zyl::Rect(0, 0, kMapW, kMapH), scale, margin, margin);
    printer->EndDoc();
    std::printf("1:%d: picture %d x %d printer pixels, page %d x %d, written to %s\n", scale, w, h,
                printer->PageWidth(), printer->PageHeight(), pdf.string().c_str());
  } catch (const zyl::Exception& e) {
    std::fprintf(stderr, "print_memory: %s\n", zyl::StringToUtf8(e.Message()).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "print_memory: %s\n", e.what());
    return 1;
  }
  return 0;
}
