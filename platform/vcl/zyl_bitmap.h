// Images: TGraphic (the common interface of drawable images) and TBitmap,
// a picture in memory with a canvas, read and written as Windows bitmap
// (BMP) files and streams by this layer's own codec.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_canvas.h"
#include "platform/vcl/zyl_graphics.h"

namespace zyl {

/// A resource name that the library does not contain.
class ZYL_API EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

/// Pixel formats of a bitmap. In memory every format keeps 8 bits per
/// channel (painting works the same on all of them); the format decides how
/// the bitmap is written: pf1bit, pf4bit and pf8bit with a palette (the
/// bitmap's own colours when there are few enough, otherwise a fixed palette
/// and the nearest colour), pf15bit as 5-5-5, pf16bit as 5-6-5 bit fields,
/// pf24bit, pf32bit, and pfDevice as 32 bits per pixel.
enum TPixelFormat : uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit
};

/// A drawable image. Loading from a file wraps reading errors of the format
/// in EInvalidGraphic naming the file; EInOutError of the file itself passes
/// unchanged.
class ZYL_API TGraphic : public TPersistent {
 public:
  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  /// Width and height of the picture in FileName from the file's header
  /// alone: no pixel is read or decoded, so that a picture too large to
  /// take is refused at once. Nothing changes and no progress is reported.
  /// A header LoadFromFile refuses raises the same error here.
  /// @return false when this kind of graphic cannot tell its size without
  ///   decoding (Width and Height unchanged); TBitmap and TJPEGImage can.
  bool ReadSizeFromFile(const String& FileName, int32_t& Width, int32_t& Height) const;
  /// As ReadSizeFromFile from the stream's position, which is restored when
  /// the size was read (errors without the file name, as LoadFromStream).
  /// The default reads nothing and returns false.
  virtual bool ReadSizeFromStream(TStream* Stream, int32_t& Width, int32_t& Height) const;

  /// Raised while reading and writing: psStarting (0 %), psRunning whenever
  /// the percentage grows, psEnding (100 %). An exception thrown by the
  /// handler ends the operation and propagates.
  const TProgressEvent& OnProgress() const noexcept { return FOnProgress; }
  void SetOnProgress(TProgressEvent Value) { FOnProgress = std::move(Value); }

  /// Draws the image stretched onto Rect of ACanvas with the canvas's stretch
  /// and copy modes (what TCanvas::Draw and StretchDraw call).
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;

 protected:
  void Progress(TProgressStage Stage, uint8_t Percent, const TRect& R);

 private:
  TProgressEvent FOnProgress;
};

/// A picture in memory. New pixels (a new bitmap, or the part added when it
/// grows) are white; shrinking keeps the top-left part. The canvas belongs to
/// the bitmap and stays valid for its lifetime.
class ZYL_API TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  bool Empty() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  /// Sizes below 0 are taken as 0. Sizes whose pixel count exceeds
  /// MaxImagePixels() raise EInvalidGraphic.
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  void SetSize(int32_t AWidth, int32_t AHeight);

  TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value) noexcept { FPixelFormat = Value; }

  TCanvas* Canvas() noexcept { return &FCanvas; }

  /// Reads a Windows bitmap from the stream's position: 1, 4, 8, 16, 24 and
  /// 32 bits per pixel, uncompressed, RLE8, RLE4 or with bit fields, bottom-up
  /// or top-down, with a core (12-byte), info (40-byte) or V2 to V5 header.
  /// PixelFormat becomes that of the file. Pixels that RLE data skips are
  /// black. Damaged, truncated or unsupported data raise EInvalidGraphic and
  /// leave the bitmap unchanged.
  void LoadFromStream(TStream* Stream) override;
  bool ReadSizeFromStream(TStream* Stream, int32_t& Width, int32_t& Height) const override;
  /// Writes the bitmap in its own pixel format (see TPixelFormat).
  void SaveToStream(TStream* Stream) override;
  /// Loads a bitmap compiled into the library ("POINTR", "ZOOMIN"); an
  /// unknown name raises EResNotFound.
  void LoadFromResourceName(const String& Name);

  /// Copies a TBitmap (pixels and pixel format) or any graphic that can
  /// render itself into a bitmap (TJPEGImage); null makes the bitmap empty.
  void Assign(TPersistent* Source) override;
  /// Takes Source's pixels and pixel format without copying them (for a
  /// large picture built aside); Source is left empty, 0 by 0. Taking from
  /// itself changes nothing.
  void TakePixels(TBitmap& Source) noexcept;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

  /// Internal: the pixel store (for the other classes of this layer).
  detail::TSurface* Surface() noexcept { return FSurface.get(); }

 private:
  std::unique_ptr<detail::TSurface> FSurface;
  TCanvas FCanvas;
  TPixelFormat FPixelFormat = pfDevice;
};

}  // namespace zyl
