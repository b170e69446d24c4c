// TJPEGImage: a JPEG picture, decoded and encoded with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_bitmap.h"

namespace zyl {

/// A JPEG image. Loading decodes at once into an internal 24-bit bitmap;
/// saving writes the data that was loaded when the picture has not changed
/// since, and otherwise encodes the picture with CompressionQuality
/// (baseline, 4:2:0 chroma subsampling; a grayscale-only picture is still
/// written in colour). Grayscale, colour and CMYK files are read; every
/// decoding error, a truncated file and a file of more than 500 scans raise
/// EInvalidGraphic, and the image keeps its previous picture.
class ZYL_API TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  bool Empty() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  void LoadFromStream(TStream* Stream) override;
  /// Reads the markers up to the first scan, not the scans themselves.
  bool ReadSizeFromStream(TStream* Stream, int32_t& Width, int32_t& Height) const override;
  void SaveToStream(TStream* Stream) override;

  /// Quality of the next encoding, 1 (smallest) to 100 (best); default 90.
  /// Values outside are clamped.
  int32_t CompressionQuality() const noexcept { return FQuality; }
  void SetCompressionQuality(int32_t Value) noexcept;

  /// Takes the picture of a TBitmap (or of another TJPEGImage); null empties.
  void Assign(TPersistent* Source) override;
  /// Copies the picture into a TBitmap, which becomes pf24bit.
  void AssignTo(TPersistent* Dest) override;
  /// Moves the picture into Dest, which becomes pf24bit, without copying
  /// it; this image is left empty, as after Assign(nullptr).
  void MovePictureTo(TBitmap& Dest) noexcept;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  TBitmap FBitmap;
  std::vector<uint8_t> FData;  // the file as loaded; empty once the picture changed
  int32_t FQuality = 90;
};

}  // namespace zyl
