// An outside program on the GUI platform layer, without a display: a bitmap
// is painted, written as BMP and read back, then sent through a JPEG round
// trip. Only the package's zylgeo::zylvcl target is linked; Qt and libjpeg
// come with it.
#include <cstdio>
#include <cstdlib>

#include "platform/vcl/zyl_vcl.h"

namespace {

// Colour channels of two pixels differ by at most Tolerance each.
bool Near(zyl::TColor A, zyl::TColor B, int Tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((A >> shift) & 0xFF), b = static_cast<int>((B >> shift) & 0xFF);
    if (std::abs(a - b) > Tolerance) return false;
  }
  return true;
}

}  // namespace

int main() {
  zyl::TBitmap picture;
  picture.SetSize(40, 30);
  picture.Canvas()->Brush()->SetColor(zyl::clBlue);
  picture.Canvas()->FillRect(zyl::Rect(0, 0, 20, 30));
  picture.SetPixelFormat(zyl::pf24bit);

  zyl::TMemoryStream bmp;
  picture.SaveToStream(&bmp);
  bmp.SetPosition(0);
  zyl::TBitmap reread;
  reread.LoadFromStream(&bmp);
  const bool bmpOk = reread.Width() == 40 && reread.Height() == 30 &&
                     reread.Canvas()->Pixels(5, 5) == zyl::clBlue &&
                     reread.Canvas()->Pixels(35, 5) == zyl::clWhite;

  zyl::TJPEGImage jpeg;
  jpeg.Assign(&picture);
  zyl::TMemoryStream jpg;
  jpeg.SaveToStream(&jpg);
  jpg.SetPosition(0);
  zyl::TJPEGImage decoded;
  decoded.LoadFromStream(&jpg);
  zyl::TBitmap unpacked;
  decoded.AssignTo(&unpacked);
  // Lossy: colours far from the edge between the halves come back nearly equal.
  const bool jpegOk = unpacked.Width() == 40 && unpacked.Height() == 30 &&
                      Near(unpacked.Canvas()->Pixels(4, 15), zyl::clBlue, 8) &&
                      Near(unpacked.Canvas()->Pixels(35, 15), zyl::clWhite, 8);

  std::printf("bmp %s, jpeg %s (%lld bytes)\n", bmpOk ? "ok" : "wrong", jpegOk ? "ok" : "wrong",
              static_cast<long long>(jpg.Size()));
  return bmpOk && jpegOk ? 0 : 1;
}
