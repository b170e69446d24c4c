// The pixel store behind bitmaps and canvases, and the per-pixel operations
// of pen modes and copy modes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/vcl/zyl_graphics.h"

namespace zyl::detail {

/// Allocator whose value-less construction leaves the element uninitialised,
/// so that a decoder writing every pixel saves a pass over the image.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using TPixels = std::vector<uint32_t, TNoInitAllocator<uint32_t>>;

/// Pixels as 0xFFRRGGBB words (the layout of a Qt RGB32 image), row after
/// row, no padding. The top byte is always 0xFF.
struct TSurface {
  int32_t Width = 0;
  int32_t Height = 0;
  TPixels Bits;

  uint32_t* Row(int32_t y) noexcept { return Bits.data() + static_cast<size_t>(y) * Width; }
  const uint32_t* Row(int32_t y) const noexcept {
    return Bits.data() + static_cast<size_t>(y) * Width;
  }
  bool Contains(int64_t x, int64_t y) const noexcept {
    return x >= 0 && y >= 0 && x < Width && y < Height;
  }
  /// Resizes keeping the overlapping top-left part; new pixels are Fill.
  void Resize(int32_t W, int32_t H, uint32_t Fill);
  /// Makes an empty surface W × H whose pixels are undefined: for a decoder
  /// that writes every pixel before anyone reads one.
  void ResizeForWriting(int32_t W, int32_t H);
};

constexpr uint32_t kOpaque = 0xFF000000u;

/// TColor (0x00BBGGRR, system colours resolved) to a pixel word, and back.
inline uint32_t ColorToPixel(TColor c) noexcept {
  c = ColorToRGB(c);
  return kOpaque | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline TColor PixelToColor(uint32_t p) noexcept {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

/// Combines pen pixel c with picture pixel d under a pen mode.
inline uint32_t PenOp(TPenMode m, uint32_t d, uint32_t c) noexcept {
  switch (m) {
    case pmCopy:
      return c;
    case pmXor:
      return d ^ (c & 0x00FFFFFFu);
    case pmNotXor:
      return d ^ (~c & 0x00FFFFFFu);
    case pmNot:
      return d ^ 0x00FFFFFFu;
  }
  return c;
}

/// Combines source pixel s with destination pixel d under a copy mode.
inline uint32_t CopyOp(TCopyMode m, uint32_t d, uint32_t s) noexcept {
  switch (m) {
    case cmSrcCopy:
      return s;
    case cmSrcInvert:
      return d ^ (s & 0x00FFFFFFu);
    case cmSrcAnd:
      return d & s;
    case cmSrcPaint:
      return d | s;
    case cmNotSrcCopy:
      return s ^ 0x00FFFFFFu;
    case cmDstInvert:
      return d ^ 0x00FFFFFFu;
    case cmBlackness:
      return kOpaque;
    case cmWhiteness:
      return 0xFFFFFFFFu;
  }
  return s;
}

/// Area-weighted or nearest-pixel resampling of the source rectangle Src of
/// S onto the rectangle Dst of D, combined with CopyMode. Destination pixels
/// outside D or whose source lies outside S are left unchanged. S and D must
/// not be the same surface (callers copy first). Both rectangles must have
/// positive extents.
void StretchCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TRect& Src,
                 TStretchMode Mode, TCopyMode CopyMode);

/// One axis of a scaled copy: destination index i, counted from the
/// destination rectangle's edge, covers the source span
/// [Base + (Shift + i) / Scale, Base + (Shift + i + 1) / Scale).
struct TScaleAxis {
  int64_t Base = 0;
  int64_t Shift = 0;
  double Scale = 1;
};

/// Like StretchCopy, with the source geometry given by a scale instead of a
/// rectangle: nearest takes the source pixel under each destination pixel's
/// centre, halftone averages the span exactly. A Scale that is not positive
/// copies nothing.
void ScaledCopy(TSurface& D, const TRect& Dst, const TSurface& S, const TScaleAxis& X,
                const TScaleAxis& Y, TStretchMode Mode, TCopyMode CopyMode);

}  // namespace zyl::detail
