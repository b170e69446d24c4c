// Fuzz target for the JPEG reader (libjpeg-turbo behind TJPEGImage). Every
// libjpeg error must arrive as EInvalidGraphic, never as the library's own
// exit; beyond the sanitizers' checks it stops on a failed read that changed
// the picture and on a picture above the pixel limit.
#include <cstdint>

#include "platform/vcl/zyl_jpeg.h"
#include "tests/vcl/image_input.h"

namespace {

constexpr int64_t kMaxPixels = int64_t{1} << 16;

void Require(bool Ok, const char* What) { zyl::test::Require(Ok, "fuzz_jpeg", What); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  zyl::SetMaxImagePixels(kMaxPixels);
  zyl::TJPEGImage j;
  try {
    zyl::test::LoadGraphicBytes(j, Data, Size);
  } catch (const zyl::EInvalidGraphic&) {
    Require(j.Empty(), "failed read changed the picture");
    return 0;
  }
  Require(int64_t{j.Width()} * j.Height() <= kMaxPixels, "pixel limit exceeded");
  Require(!j.Empty(), "successful read gave no picture");
  return 0;
}
