// Helpers of the viewer tests: calibrated maps written with the library
// (an equirectangular calibration file and a bitmap of four coloured
// quadrants) and colour checks on rendered pictures.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "geomap/zyl_geomap.h"
#include "tests/vcl/vcl_test_util.h"

namespace zylviewer::test {

namespace fs = std::filesystem;

/// A map of the latitude/longitude rectangle on a Width by Height image.
struct TTestMap {
  std::string File;     ///< calibration file name inside the folder
  std::string Caption;  ///< caption of the set
  std::string Image;    ///< bitmap file name written into the set ("" none)
  double LatLo, LonLo, LatHi, LonHi;
  int32_t Width, Height;
  double Resolution;  ///< metres per pixel written into the set
};

/// Colours of the quadrants: top-left, top-right, bottom-left, bottom-right.
struct TQuadrants {
  QColor TopLeft, TopRight, BottomLeft, BottomRight;
};

inline zyl::TColor ToTColor(const QColor& C) { return zyl::RGB(C.red(), C.green(), C.blue()); }

/// Writes the calibration file of Map (cmEquiRect, tied at the image's
/// corners, so that pixel (x, y) is latitude LatHi - y * (LatHi - LatLo) /
/// Height, longitude LonLo + x * (LonHi - LonLo) / Width) and, when Map
/// names an image, its bitmap split into quadrants at (SplitX, SplitY).
/// Returns the calibration file's path.
inline fs::path WriteMap(const fs::path& Folder, const TTestMap& Map, const TQuadrants& Colours,
                         int32_t SplitX, int32_t SplitY) {
  zyl::TCalibData d;
  d.MapFName = zyl::test::U16(Map.Image);
  d.Caption = zyl::test::U16(Map.Caption);
  d.Corners = {zyl::TCoords{Map.LatHi, Map.LonLo}, zyl::TCoords{Map.LatLo, Map.LonLo},
               zyl::TCoords{Map.LatLo, Map.LonHi}, zyl::TCoords{Map.LatHi, Map.LonHi}};
  d.Resolution = Map.Resolution;
  const zyl::TCalQuad quads[] = {{Map.LatHi, Map.LonLo, 0, 0},
                                 {Map.LatHi, Map.LonHi, Map.Width, 0},
                                 {Map.LatLo, Map.LonLo, 0, Map.Height},
                                 {Map.LatLo, Map.LonHi, Map.Width, Map.Height}};
  for (const zyl::TCalQuad& q : quads) d.CalQuads[++d.NumCalQuads] = q;
  const fs::path name = Folder / Map.File;
  zyl::TTextFile f;
  f.Rewrite(name.u16string());
  zyl::WriteRawCalDataToOpenXMLFile(f, true, u"", d, zyl::cmEquiRect);
  f.Close();
  if (!Map.Image.empty()) {
    zyl::TBitmap b;
    b.SetPixelFormat(zyl::pf24bit);
    b.SetSize(Map.Width, Map.Height);
    zyl::TCanvas* c = b.Canvas();
    const struct {
      QColor Colour;
      zyl::TRect Area;
    } parts[] = {{Colours.TopLeft, zyl::Rect(0, 0, SplitX, SplitY)},
                 {Colours.TopRight, zyl::Rect(SplitX, 0, Map.Width, SplitY)},
                 {Colours.BottomLeft, zyl::Rect(0, SplitY, SplitX, Map.Height)},
                 {Colours.BottomRight, zyl::Rect(SplitX, SplitY, Map.Width, Map.Height)}};
    for (const auto& p : parts) {
      c->Brush()->SetColor(ToTColor(p.Colour));
      c->FillRect(p.Area);
    }
    b.SaveToFile((Folder / Map.Image).u16string());
  }
  return name;
}

/// Whether two colours differ by at most Tolerance in each channel.
inline bool Near(const QColor& A, const QColor& B, int Tolerance = 8) {
  return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
         std::abs(A.blue() - B.blue()) <= Tolerance;
}

/// Whether Image has a pixel near Colour within Radius pixels of (X, Y).
inline ::testing::AssertionResult ColourNear(const QImage& Image, int X, int Y,
                                             const QColor& Colour, int Radius = 1) {
  for (int y = Y - Radius; y <= Y + Radius; ++y)
    for (int x = X - Radius; x <= X + Radius; ++x)
      if (Image.valid(x, y) && Near(Image.pixelColor(x, y), Colour))
        return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no pixel of " << Colour.name().toStdString() << " within " << Radius << " of (" << X
         << ", " << Y << "); there: "
         << (Image.valid(X, Y) ? Image.pixelColor(X, Y).name().toStdString() : "outside");
}

}  // namespace zylviewer::test
