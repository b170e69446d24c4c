// TGraphic's file helpers and progress, and TBitmap.
#include "platform/vcl/zyl_bitmap.h"

#include "platform/vcl/zyl_bmpcodec_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

namespace {

// Read(stream) on FileName opened for reading; a damaged picture or a short
// read raises EInvalidGraphic naming the file.
template <class F>
auto ReadImageFile(const String& FileName, F&& Read) {
  // Opened outside the try, so EInOutError from opening the file passes unchanged.
  TFileStream f(FileName, fmOpenRead);
  try {
    // Only format and stream errors are rewrapped with the file name; any other exception passes
    // through.
    return Read(&f);
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(u"Cannot read image file \"" + FileName + u"\": " + e.Message(),
                          FileName);
  } catch (const EStreamError& e) {
    throw EInvalidGraphic(u"Cannot read image file \"" + FileName + u"\": " + e.Message(),
                          FileName);
  }
}

}  // namespace

void TGraphic::LoadFromFile(const String& FileName) {
  ReadImageFile(FileName, [this](TStream* S) { LoadFromStream(S); });
}

bool TGraphic::ReadSizeFromStream(TStream*, int32_t&, int32_t&) const { return false; }

bool TGraphic::ReadSizeFromFile(const String& FileName, int32_t& Width, int32_t& Height) const {
  return ReadImageFile(FileName, [&](TStream* S) { return ReadSizeFromStream(S, Width, Height); });
}

void TGraphic::SaveToFile(const String& FileName) {
  // fmCreate creates or truncates the file before any pixel is written.
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

// The handler's remaining arguments are always false and an empty string.
void TGraphic::Progress(TProgressStage Stage, uint8_t Percent, const TRect& R) {
  if (FOnProgress) FOnProgress(this, Stage, Percent, false, R, String());
}

// The canvas keeps this surface pointer; this file only ever assigns into *FSurface and never
// reseats the unique_ptr, so the canvas stays valid.
TBitmap::TBitmap() : FSurface(std::make_unique<detail::TSurface>()) {
  FCanvas.SetSurface(FSurface.get());
}
TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const { return FSurface->Width == 0 || FSurface->Height == 0; }
int32_t TBitmap::Width() const { return FSurface->Width; }
int32_t TBitmap::Height() const { return FSurface->Height; }
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, FSurface->Height); }
void TBitmap::SetHeight(int32_t Value) { SetSize(FSurface->Width, Value); }

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // The product is taken in 64 bits: 65536 by 65536 would overflow int32.
  if (int64_t{AWidth} * AHeight > MaxImagePixels()) throw EInvalidGraphic(u"Bitmap too large");
  FSurface->Resize(AWidth, AHeight, 0xFFFFFFFFu);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  // Decoding into a local surface leaves the bitmap unchanged when ReadBmp raises.
  detail::TSurface img;
  TPixelFormat fmt = pf24bit;
  detail::ReadBmp(*Stream, img, fmt,
                  [this](TProgressStage s, uint8_t p, const TRect& r) { Progress(s, p, r); });
  *FSurface = std::move(img);
  FPixelFormat = fmt;
}

bool TBitmap::ReadSizeFromStream(TStream* Stream, int32_t& Width, int32_t& Height) const {
  const int64_t start = Stream->Position();
  const detail::TBmpSize size = detail::ReadBmpSize(*Stream);
  // The position is restored only when the header was read; a raise leaves it where reading
  // stopped.
  Stream->SetPosition(start);
  Width = size.Width;
  Height = size.Height;
  return true;
}

void TBitmap::SaveToStream(TStream* Stream) {
  detail::WriteBmp(*Stream, *FSurface, FPixelFormat,
                   [this](TProgressStage s, uint8_t p, const TRect& r) { Progress(s, p, r); });
}

void TBitmap::Assign(TPersistent* Source) {
  // Null empties the surface; the pixel format is kept.
  if (Source == nullptr) {
    FSurface->Resize(0, 0, 0);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b != this) {
      *FSurface = *b->FSurface;
      FPixelFormat = b->FPixelFormat;
    }
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::TakePixels(TBitmap& Source) noexcept {
  // Source's surface is reset after the move so that it is a defined 0 by 0 picture.
  if (&Source == this) return;
  *FSurface = std::move(*Source.FSurface);
  FPixelFormat = Source.FPixelFormat;
  *Source.FSurface = detail::TSurface{};
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (ACanvas == nullptr || Empty()) return;
  // Copies the whole picture from its own canvas, stretched onto Rect.
  ACanvas->CopyRect(Rect, &FCanvas, zyl::Rect(0, 0, Width(), Height()));
}

}  // namespace zyl
