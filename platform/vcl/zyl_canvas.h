// TCanvas: drawing on a bitmap or a control's surface, with the pixel rules
// of the classic desktop graphics interface that the map drawing relies on.
//
// Pixel rules (x to the right, y downwards, integer pixel positions):
// - A 1-pixel pen line is the midpoint line: for a line from (x0, y0) to
//   (x1, y1) whose x extent is larger, the pixel of column x0 + t lies on row
//   y0 + Round-half-up(t × dy / dx) (the roles swap when y is larger).
//   LineTo never sets the end pixel, so joined segments set each joint once.
// - Rectangle and Ellipse cover the box Left <= x < Right, Top <= y < Bottom:
//   the 1-pixel outline lies on the box's first and last rows and columns and
//   the brush fills the inside unless it is clear. Wider pens centre on that
//   outline. With a clear pen, Rectangle fills one pixel less to the right and
//   bottom and Ellipse fills its inside only.
// - Every drawing operation sets each pixel at most once, so pmXor and
//   pmNotXor figures drawn twice restore the picture exactly, corners and
//   joints included. (Where a polyline crosses itself, each segment combines
//   the crossing pixel once; that too cancels out over two passes.)
// - Coordinates may lie far outside the surface; work is bounded by the
//   surface size, not by the coordinates.
// Text and wide pens are rasterised by Qt; pen modes are still applied per
// pixel by this layer, so they too cancel out exactly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_graphics.h"

namespace zyl {

class TGraphic;
namespace detail {
struct TSurface;
class TMask;
}  // namespace detail

/// A drawing surface with a pen, a brush and a font. A canvas belongs to a
/// bitmap or a control and draws on its pixels; a canvas without a surface
/// (a free TCanvas) accepts every call and draws nothing. OnChange is raised
/// after every operation that changed pixels.
class ZYL_API TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  TPen* Pen() noexcept { return &FPen; }
  TBrush* Brush() noexcept { return &FBrush; }
  TFont* Font() noexcept { return &FFont; }

  /// Current pen position (start of the next LineTo).
  TPoint PenPos() const;
  void SetPenPos(TPoint Value) noexcept {
    FPenX = Value.X;
    FPenY = Value.Y;
    FTextPending = false;
  }

  TCopyMode CopyMode() const noexcept { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) noexcept { FCopyMode = Value; }
  /// Stretch mode for CopyRect and StretchDraw (default smColorOnColor).
  TStretchMode StretchMode() const noexcept { return FStretchMode; }
  void SetStretchMode(TStretchMode Value) noexcept { FStretchMode = Value; }

  /// Sets PenPos and restarts the dash pattern of the next lines.
  void MoveTo(int32_t X, int32_t Y) noexcept {
    SetPenPos(TPoint{X, Y});
    FPatternPhase = 0;
  }
  /// Line from PenPos to (X, Y) without its end pixel; PenPos becomes (X, Y).
  void LineTo(int32_t X, int32_t Y);
  /// Joined lines through Points (PenPos unchanged); the last point's pixel is
  /// not set.
  void Polyline(std::span<const TPoint> Points);
  void Polyline(std::initializer_list<TPoint> Points) { Polyline(std::span(Points)); }
  /// Closed outline through Points, inside filled with the brush (even-odd
  /// rule, pixels whose centre lies inside). Fewer than 2 points draw nothing.
  void Polygon(std::span<const TPoint> Points);
  void Polygon(std::initializer_list<TPoint> Points) { Polygon(std::span(Points)); }
  /// Box X1 <= x < X2, Y1 <= y < Y2 (corners in any order), pen outline,
  /// brush inside.
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  /// Fills R (right and bottom excluded) with the brush colour, ignoring pen
  /// and pen mode; a clear brush fills nothing.
  void FillRect(const TRect& R);
  /// Ellipse inscribed in the box X1 <= x < X2, Y1 <= y < Y2.
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }

  /// Writes Text with Font, the top-left of its cell at (X, Y), turned about
  /// that point by Font()->Orientation(). A solid brush fills the text cell
  /// first. PenPos becomes (X + TextWidth(Text), Y).
  void TextOut(int32_t X, int32_t Y, const String& Text);
  /// Advance width and line height of Text in Font, in pixels (unrotated).
  int32_t TextWidth(const String& Text);
  int32_t TextHeight(const String& Text);

  /// Copies Graphic with its top-left at (X, Y) using CopyMode. Null or empty
  /// graphics draw nothing.
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  /// Stretches Graphic onto Dest with StretchMode and CopyMode.
  void StretchDraw(const TRect& Dest, TGraphic* Graphic);
  /// Copies the Source rectangle of Canvas onto Dest of this canvas, stretched
  /// with this canvas's StretchMode when the sizes differ, combined with
  /// CopyMode. Source and destination may be the same canvas and overlap.
  /// Destination pixels whose source lies outside Canvas's surface are left
  /// unchanged. Empty or inverted rectangles copy nothing.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  /// Copies Canvas's pixels onto Dest of this canvas magnified by
  /// Magnification on both axes, with this canvas's StretchMode and CopyMode.
  /// Destination pixel (Dest.Left + i, Dest.Top + j) covers the source area
  /// from Origin + (Shift + (i, j)) / Magnification, 1 / Magnification wide
  /// and high: smColorOnColor takes the source pixel under its centre,
  /// smHalftone averages the area. Unlike CopyRect, the picture stays on the
  /// exact geometry at any magnification (no rounded source rectangle), and
  /// Shift places Dest anywhere within a larger picture. Destination pixels
  /// whose source lies outside Canvas's surface are left unchanged. Nothing
  /// is copied when Magnification is not positive or Canvas draws on this
  /// canvas's surface.
  void CopyMagnified(const TRect& Dest, TCanvas* Canvas, TPoint Origin, TPoint Shift,
                     double Magnification);

  /// Colour of a pixel; outside the surface 0xFFFFFFFF.
  TColor Pixels(int32_t X, int32_t Y) const noexcept;
  /// Sets a pixel to an explicit colour (system colours resolved); outside the
  /// surface nothing happens.
  void SetPixels(int32_t X, int32_t Y, TColor Value);

  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

  /// The surface this canvas draws on (null for a free canvas). Internal:
  /// used by the bitmap and control classes of this layer.
  detail::TSurface* Surface() const noexcept { return FSurface; }
  void SetSurface(detail::TSurface* Value) noexcept { FSurface = Value; }

 private:
  void Changed();
  void LineSegment(TPoint A, TPoint B, bool ResetPattern);
  /// Paints a figure's coverage with pen and brush under the pen mode.
  void ApplyFigure(const detail::TMask& M);
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  // After TextOut the pen position waits for the text's width until someone
  // asks: measuring a text costs about as much as drawing it.
  // The pen position as two 64-bit fields, not a TPoint: LineTo loads what
  // MoveTo has just stored, and a load of a whole TPoint from two separate
  // 32-bit stores cannot be forwarded from the store buffer and stalls
  // (symbols draw thousands of MoveTo/LineTo pairs per repaint).
  mutable int64_t FPenX = 0;
  mutable int64_t FPenY = 0;
  mutable bool FTextPending = false;
  String FPendingText;
  TFont FPendingFont;
  int64_t FPatternPhase = 0;
  TCopyMode FCopyMode = cmSrcCopy;
  TStretchMode FStretchMode = smColorOnColor;
  TNotifyEvent FOnChange;
  detail::TSurface* FSurface = nullptr;
};

}  // namespace zyl
