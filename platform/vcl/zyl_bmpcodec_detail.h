// The Windows bitmap (BMP) reader and writer behind TBitmap and TJPEGImage.
#pragma once

#include <functional>

#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl::detail {

/// Progress callback of the codecs: stage, percentage, rows ready so far.
using TCodecProgress = std::function<void(TProgressStage, uint8_t, const TRect&)>;

/// Reads a BMP image from Stream's position into Out (see
/// TBitmap::LoadFromStream). Raises EInvalidGraphic (without a file name).
void ReadBmp(TStream& Stream, TSurface& Out, TPixelFormat& Format, const TCodecProgress& Progress);

/// Size of a BMP image as its header gives it.
struct TBmpSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

/// Reads and checks the BMP header at Stream's position as ReadBmp does,
/// with the same errors, but neither palette nor pixels, and without the
/// MaxImagePixels() bound (the caller applies its own). A header without
/// pixels (width or height 0) gives 0 by 0, as ReadBmp reads it.
TBmpSize ReadBmpSize(TStream& Stream);

/// Writes Image as a BMP file of the given format.
void WriteBmp(TStream& Stream, const TSurface& Image, TPixelFormat Format,
              const TCodecProgress& Progress);

/// Reports row progress with growing percentages (at most once per percent).
class TRowProgress {
 public:
  TRowProgress(const TCodecProgress& P, int32_t Width, int32_t Rows);
  /// Row count done so far; Top/Bottom give the rows ready.
  void Step(int32_t Done, int32_t Top, int32_t Bottom);
  void Finish();

 private:
  TCodecProgress FP;
  int32_t FWidth, FRows;
  int32_t FLast = 0;
};

}  // namespace zyl::detail
