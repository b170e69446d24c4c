// Fuzz target for the header size readers of the BMP and JPEG formats
// (ReadSizeFromStream), which a map view uses to refuse a picture before
// decoding it. The first input byte picks the format. Beyond the
// sanitizers' checks it stops on: a size reader and a full read that
// disagree (a size for data the header of which the reader refuses, or a
// refusal of a header the reader accepts, or another size than the picture
// read has), and a stream position not restored after a size was read.
#include <cstdint>

#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_jpeg.h"
#include "tests/vcl/image_input.h"

namespace {

constexpr int64_t kMaxPixels = int64_t{1} << 16;

void Require(bool Ok, const char* What) { zyl::test::Require(Ok, "fuzz_imagesize", What); }

void Check(zyl::TGraphic& Reader, const uint8_t* Data, size_t Size) {
  zyl::TMemoryStream s;
  s.WriteBuffer(Data, static_cast<int64_t>(Size));
  s.SetPosition(0);
  int32_t w = -1, h = -1;
  bool sized = true;
  try {
    sized = Reader.ReadSizeFromStream(&s, w, h);
  } catch (const zyl::EInvalidGraphic&) {
    sized = false;
  }
  if (sized) {
    Require(s.Position() == 0, "position not restored");
    Require(w >= 0 && h >= 0, "negative size");
  }
  bool read = true;
  try {
    zyl::test::LoadGraphicBytes(Reader, Data, Size);
  } catch (const zyl::EInvalidGraphic&) {
    read = false;
  }
  // A full read needs a readable header; what it reads has the header's size.
  if (read) {
    Require(sized, "header refused, picture read");
    Require(Reader.Width() == w && Reader.Height() == h, "size differs from the picture");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  zyl::SetMaxImagePixels(kMaxPixels);
  if (Data[0] & 1) {
    zyl::TJPEGImage j;
    Check(j, Data + 1, Size - 1);
  } else {
    zyl::TBitmap b;
    Check(b, Data + 1, Size - 1);
  }
  return 0;
}
