// Colours, pens, brushes, fonts, the image error class and the pixel store.
#include "platform/vcl/zyl_graphics.h"

#include <atomic>

#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

// Explicit colours (top bit clear) keep only their low three bytes, so clNone 0x1FFFFFFF comes
// back as 0xFFFFFF; with the top bit set only the low byte picks the entry, so clBtnFace
// 0x8000000F gives 0xF0F0F0 and an index without a case gives black.
TColor ColorToRGB(TColor c) noexcept {
  if ((c & 0x80000000u) == 0) return c & 0x00FFFFFFu;
  // A fixed light theme: the rendering must not depend on the desktop.
  switch (c & 0xFF) {
    case 0x05:  // window
    case 0x0E:  // highlight text
    case 0x14:  // button highlight
      return 0xFFFFFF;
    case 0x08:  // window text
    case 0x12:  // button text
    case 0x07:  // menu text
      return 0x000000;
    case 0x0F:  // button face
    case 0x04:  // menu
      return 0xF0F0F0;
    case 0x10:  // button shadow
      return 0xA0A0A0;
    case 0x15:  // 3-D dark shadow
      return 0x696969;
    case 0x16:  // 3-D light
      return 0xE3E3E3;
    case 0x0D:  // highlight
      return 0xD77800;
    case 0x11:  // gray text
      return 0x6D6D6D;
    default:
      return 0x000000;
  }
}

EInvalidGraphic::EInvalidGraphic(String Message, String FileName)
    : Exception(std::move(Message)), FFileName(std::move(FileName)) {}

namespace {
std::atomic<int64_t> gMaxImagePixels{int64_t{1} << 28};
}  // namespace

int64_t MaxImagePixels() noexcept { return gMaxImagePixels.load(); }
// Zero and negative limits become 1, so the smallest limit still admits a 1-by-1 image.
void SetMaxImagePixels(int64_t Value) noexcept { gMaxImagePixels.store(Value < 1 ? 1 : Value); }

void TPen::SetColor(TColor Value) {
  // Each setter returns before Changed when the value is unchanged, so OnChange fires only on a
  // real change.
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(int32_t Value) {
  // Clamping comes before the comparison, so setting 0 on a pen of width 1 is no change and raises
  // no event.
  if (Value < 1) Value = 1;
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}
// Copies all four fields and raises Changed once, even when nothing differs; any other source goes
// to the base class.
void TPen::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TPen*>(Source);
  if (p == nullptr) return TPersistent::Assign(Source);
  FColor = p->FColor;
  FWidth = p->FWidth;
  FStyle = p->FStyle;
  FMode = p->FMode;
  Changed();
}

void TBrush::SetColor(TColor Value) {
  // Returns early only when the brush is already solid in this colour; the same colour on a clear
  // brush still makes it solid and raises Changed.
  if (Value == FColor && FStyle == bsSolid) return;
  FColor = Value;
  // Choosing a colour makes a clear brush solid again, as callers expect when
  // they set a fill colour after a transparent figure.
  FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TBrush::Assign(TPersistent* Source) {
  auto* b = dynamic_cast<TBrush*>(Source);
  // Unlike SetColor, Assign copies the style as it is, so a clear source yields a clear brush.
  if (b == nullptr) return TPersistent::Assign(Source);
  FColor = b->FColor;
  FStyle = b->FStyle;
  Changed();
}

void TFont::SetName(const String& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}
void TFont::SetSize(int32_t Value) {
  if (Value == FSize) return;
  FSize = Value;
  Changed();
}
void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TFont::SetOrientation(int32_t Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  Changed();
}
void TFont::SetQuality(TFontQuality Value) {
  if (Value == FQuality) return;
  FQuality = Value;
  Changed();
}
void TFont::Assign(TPersistent* Source) {
  auto* f = dynamic_cast<TFont*>(Source);
  if (f == nullptr) return TPersistent::Assign(Source);
  FName = f->FName;
  FSize = f->FSize;
  FColor = f->FColor;
  FStyle = f->FStyle;
  FOrientation = f->FOrientation;
  FQuality = f->FQuality;
  Changed();
}

namespace detail {

// Keeps the top-left block both sizes share and fills the rest with Fill: 4×3 to 2×5 copies 2
// pixels of rows 0 to 2 and leaves rows 3 and 4 all Fill. An unchanged size returns without
// applying Fill.
void TSurface::Resize(int32_t W, int32_t H, uint32_t Fill) {
  W = std::max(W, 0);
  H = std::max(H, 0);
  if (W == Width && H == Height) return;
  TPixels nb(static_cast<size_t>(W) * static_cast<size_t>(H), Fill);
  const int32_t cw = std::min(W, Width), ch = std::min(H, Height);
  for (int32_t y = 0; y < ch; ++y)
    std::copy_n(Row(y), cw, nb.data() + static_cast<size_t>(y) * static_cast<size_t>(W));
  // The new buffer is complete before the swap, so a failed allocation leaves the old pixels and
  // sizes intact.
  Bits.swap(nb);
  Width = W;
  Height = H;
}

// Always allocates, even at the same size, and keeps none of the old pixels; the caller must write
// each one.
void TSurface::ResizeForWriting(int32_t W, int32_t H) {
  W = std::max(W, 0);
  H = std::max(H, 0);
  TPixels nb;
  nb.resize(static_cast<size_t>(W) * static_cast<size_t>(H));
  Bits.swap(nb);
  Width = W;
  Height = H;
}

}  // namespace detail
}  // namespace zyl
