// Fuzz target for the BMP reader. Each input is read as a bitmap stream;
// EInvalidGraphic is the expected outcome for damaged data. Beyond the
// sanitizers' checks it stops on: a failed read that changed the bitmap, a
// successful read whose size does not match its pixels or exceeds the pixel
// limit, and a written copy that does not read back to the same pixels.
#include <cstdint>

#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_surface_detail.h"
#include "tests/vcl/image_input.h"

namespace {

constexpr int64_t kMaxPixels = int64_t{1} << 16;

void Require(bool Ok, const char* What) { zyl::test::Require(Ok, "fuzz_bmp", What); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  zyl::SetMaxImagePixels(kMaxPixels);
  zyl::TBitmap b;
  b.SetSize(2, 3);
  try {
    zyl::test::LoadGraphicBytes(b, Data, Size);
  } catch (const zyl::EInvalidGraphic&) {
    Require(b.Width() == 2 && b.Height() == 3, "failed read changed the bitmap");
    return 0;
  }
  const zyl::detail::TSurface& s = *b.Surface();
  Require(int64_t{s.Width} * s.Height <= kMaxPixels, "pixel limit exceeded");
  Require(s.Bits.size() == static_cast<size_t>(s.Width) * static_cast<size_t>(s.Height),
          "size does not match the pixels");
  // What was read must survive a round trip in a lossless format.
  b.SetPixelFormat(zyl::pf24bit);
  zyl::TMemoryStream out;
  b.SaveToStream(&out);
  out.SetPosition(0);
  zyl::TBitmap c;
  c.LoadFromStream(&out);
  Require(c.Surface()->Bits == s.Bits, "round trip changed the pixels");
  return 0;
}
