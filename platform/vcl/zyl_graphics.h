// Graphics objects of the GUI platform layer: colours, rectangles, pens,
// brushes, fonts, progress events and the image error class. Drawing itself is
// in zyl_canvas.h; images in zyl_bitmap.h and zyl_jpeg.h.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

// ---------------------------------------------------------------------------
// Colours. A TColor is 0x00BBGGRR; values with the top bit set name a system
// colour (the colours of the desktop theme), resolved by ColorToRGB.

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
/// System colours (resolved by ColorToRGB).
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clBtnHighlight = 0x80000014;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
/// "No colour": a transparent colour key or an unset colour.
constexpr TColor clNone = 0x1FFFFFFF;

/// Red, green and blue parts of an explicit colour, 0..255.
constexpr uint8_t GetRValue(TColor c) noexcept { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) noexcept { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) noexcept { return static_cast<uint8_t>((c >> 16) & 0xFF); }
/// Explicit colour from red, green and blue, 0..255 each.
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
/// The explicit colour (0x00BBGGRR) of c: system colours are looked up in a
/// fixed light theme (clBtnFace 0xF0F0F0, clBtnShadow 0xA0A0A0, clWindow white,
/// ...; unknown ones give black); explicit colours are returned with the top
/// byte cleared.
ZYL_API TColor ColorToRGB(TColor c) noexcept;

// ---------------------------------------------------------------------------
// Rectangles: Left/Top inclusive, Right/Bottom exclusive (a rectangle (0, 0,
// 10, 5) covers 10 by 5 pixels).

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) noexcept {
  return TRect{Left, Top, Right, Bottom};
}
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) noexcept {
  return TRect{Left, Top, Left + Width, Top + Height};
}
inline TPoint Point(int32_t X, int32_t Y) noexcept { return TPoint{X, Y}; }

// ---------------------------------------------------------------------------
// Enumerations.

/// Pen styles. Dashes and dots of 1-pixel pens follow fixed patterns (dash:
/// 18 on, 6 off; dot: 3 on, 3 off; dash-dot: 9, 6, 3, 6; dash-dot-dot: 9, 3,
/// 3, 3, 3, 3); the gaps take the brush colour when the brush is solid and
/// are left untouched when it is clear. Wider pens draw their styles with
/// segments scaled by the width.
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

/// Pen modes: how a pen or brush pixel combines with the picture. pmXor and
/// pmNotXor are their own inverse: drawing the same figure twice restores the
/// picture exactly. pmNot inverts the picture under the figure.
enum TPenMode : uint8_t { pmCopy, pmXor, pmNotXor, pmNot };

enum TBrushStyle : uint8_t { bsSolid, bsClear };

/// Text rendering: fqDefault and fqAntialiased smooth the glyph edges,
/// fqNonAntialiased gives hard-edged glyphs in the font colour only.
enum TFontQuality : uint8_t { fqDefault, fqNonAntialiased, fqAntialiased };

/// Rectangle copy modes of TCanvas::CopyRect and Draw (S source, D destination).
enum TCopyMode : uint8_t {
  cmSrcCopy,     ///< D = S
  cmSrcInvert,   ///< D = D xor S
  cmSrcAnd,      ///< D = D and S
  cmSrcPaint,    ///< D = D or S
  cmNotSrcCopy,  ///< D = not S
  cmDstInvert,   ///< D = not D
  cmBlackness,   ///< D = black
  cmWhiteness    ///< D = white
};

/// Stretch modes of a canvas for copies whose source and destination sizes
/// differ. smColorOnColor takes for each destination pixel the source pixel
/// under its left/top corner, Trunc(i × source size / destination size), so a
/// shrink drops whole rows and columns; smHalftone averages the source area
/// each destination pixel covers (a box filter with fractional edge weights).
enum TStretchMode : uint8_t { smColorOnColor, smHalftone };

/// Stage of a progress event: psStarting once (0 %), psRunning while the
/// percentage grows, psEnding once (100 %).
enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

/// Progress of reading or writing an image. PercentDone 0..100; R is the
/// part of the image ready so far; Msg is empty.
using TProgressEvent =
    std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                       const TRect& R, const String& Msg)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---------------------------------------------------------------------------
// Errors.

/// A damaged, hostile or unsupported image file or stream. FileName() is the
/// file concerned (empty for streams); the message names it. A platform error
/// like EInOutError: catch zyl::Exception to handle it with the library's own
/// errors (see platform/rtl/zyl_exception.h).
class ZYL_API EInvalidGraphic : public Exception {
 public:
  explicit EInvalidGraphic(String Message, String FileName = String());
  const String& FileName() const noexcept { return FFileName; }

 private:
  String FFileName;
};

/// Largest image the readers accept, in pixels (width × height); larger
/// declared sizes raise EInvalidGraphic before any pixel memory is taken.
/// Default 2^28 (1 GiB of 32-bit pixels). Values below 1 are taken as 1.
ZYL_API int64_t MaxImagePixels() noexcept;
ZYL_API void SetMaxImagePixels(int64_t Value) noexcept;

// ---------------------------------------------------------------------------
// Pens, brushes and fonts. Each raises OnChange after a setter changed it.

class ZYL_API TGraphicsObject : public TPersistent {
 public:
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

 protected:
  void Changed() {
    if (FOnChange) FOnChange(this);
  }

 private:
  TNotifyEvent FOnChange;
};

/// Pen: colour, width in pixels (values below 1 act as 1), style and mode.
/// Defaults: black, 1, psSolid, pmCopy.
class ZYL_API TPen : public TGraphicsObject {
 public:
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t Value);
  TPenStyle Style() const noexcept { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const noexcept { return FMode; }
  void SetMode(TPenMode Value);
  /// Copies colour, width, style and mode of another TPen.
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

/// Brush: fill colour and style. Defaults: white, bsSolid.
class ZYL_API TBrush : public TGraphicsObject {
 public:
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBrushStyle Value);
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

/// Font. Name is a font family (missing families fall back to the system's
/// sans-serif font); Size in points at 96 pixels per inch (a size of 9 is 12
/// pixels); Orientation is the text direction in tenths of a degree,
/// counter-clockwise from the x axis (900 writes upwards).
/// Defaults: "DejaVu Sans", 9 pt, black, no style, orientation 0, fqDefault.
class ZYL_API TFont : public TGraphicsObject {
 public:
  const String& Name() const noexcept { return FName; }
  void SetName(const String& Value);
  int32_t Size() const noexcept { return FSize; }
  void SetSize(int32_t Value);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles Value);
  int32_t Orientation() const noexcept { return FOrientation; }
  void SetOrientation(int32_t Value);
  TFontQuality Quality() const noexcept { return FQuality; }
  void SetQuality(TFontQuality Value);
  void Assign(TPersistent* Source) override;

 private:
  String FName = u"DejaVu Sans";
  int32_t FSize = 9;
  TColor FColor = clBlack;
  TFontStyles FStyle = 0;
  int32_t FOrientation = 0;
  TFontQuality FQuality = fqDefault;
};

}  // namespace zyl
