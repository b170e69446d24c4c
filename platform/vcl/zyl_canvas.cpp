// TCanvas: lines, figures, fills, pixels and rectangle copies on a surface.
// Text and wide pens go through zyl_qtpaint_detail.h; stretching is in zyl_stretch.cpp.
#include "platform/vcl/zyl_canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_qtpaint_detail.h"
#include "platform/vcl/zyl_raster_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

using detail::TMask;
using detail::TSurface;

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

// Raised only by the public operations: LineSegment leaves it to LineTo and Polyline, so a
// polyline reports one change rather than one per segment.
void TCanvas::Changed() {
  if (FOnChange) FOnChange(this);
}

namespace {

// Bounding box of points grown by g pixels on every side, saturated.
TRect PointsBox(std::span<const TPoint> pts, int64_t g) {
  // Needs at least one point, since pts[0] seeds the box; every caller passes two or more. The
  // sums run in 64 bits before saturating, and right and bottom get +1 to become exclusive.
  // Example: points (3,4) and (10,2) with g = 2 give (1,0,13,7).
  int64_t l = pts[0].X, t = pts[0].Y, r = l, b = t;
  for (const TPoint& p : pts) {
    l = std::min<int64_t>(l, p.X);
    r = std::max<int64_t>(r, p.X);
    t = std::min<int64_t>(t, p.Y);
    b = std::max<int64_t>(b, p.Y);
  }
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return TRect{clamp(l - g), clamp(t - g), clamp(r + g + 1), clamp(b + g + 1)};
}

// Mask box of the inclusive pixel box (l, t)-(r, b) grown by g1 to the left
// and top and by g2 to the right and bottom, saturated.
TRect GrowBox(int64_t l, int64_t t, int64_t r, int64_t b, int64_t g1, int64_t g2) {
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // Example: the pixel box (5,5)-(8,6) with g1 = 1 and g2 = 2 gives (4,4,11,9).
  return TRect{clamp(l - g1), clamp(t - g1), clamp(r + g2 + 1), clamp(b + g2 + 1)};
}

// Orders the corners of a figure's box; false when the box is empty.
bool OrderBox(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // A zero width or height means the figure covers no pixel, so callers draw nothing.
  return X1 != X2 && Y1 != Y2;
}

// Marks a 1-pixel styled open or closed path on a mask; returns the pattern
// phase after it.
int64_t MarkThinPath(TMask& M, std::span<const TPoint> pts, bool closed, TPenStyle style,
                     int64_t phase, int32_t W, int32_t H) {
  const auto pattern = detail::PenPattern(style);
  // A closed path gets one segment per point, and the modulo makes the last one run back to
  // pts[0]. An open path has one segment fewer.
  const size_t segs = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < segs; ++i) {
    const TPoint a = pts[i], b = pts[(i + 1) % pts.size()];
    detail::MidpointLine(a, b, false, W, H, [&](int64_t x, int64_t y, int64_t t) {
      M.Set(x, y, detail::PatternOn(pattern, phase + t) ? TMask::kPen : TMask::kGap);
    });
    // The phase grows by the segment's larger axis extent, e.g. 5 for (0,0)-(5,-3). This is the
    // same measure LineSegment uses, so dashes run on across joints.
    phase += std::max(std::abs(int64_t{b.X} - a.X), std::abs(int64_t{b.Y} - a.Y));
  }
  return phase;
}

}  // namespace

void TCanvas::ApplyFigure(const TMask& M) {
  // fill is true only for a solid brush and is passed for both of Apply's flags.
  const bool fill = FBrush.Style() == bsSolid;
  M.Apply(*FSurface, FPen.Mode(), detail::ColorToPixel(FPen.Color()),
          detail::ColorToPixel(FBrush.Color()), fill, fill);
  Changed();
}

void TCanvas::LineSegment(TPoint A, TPoint B, bool ResetPattern) {
  // Every caller passes false here, so the dash pattern carries on from the previous segment;
  // MoveTo and Polyline reset it themselves.
  if (ResetPattern) FPatternPhase = 0;
  const int64_t len = std::max(std::abs(int64_t{B.X} - A.X), std::abs(int64_t{B.Y} - A.Y));
  // The phase still advances when nothing is drawn, so the dashes of later segments stay where
  // they would have been.
  if (FSurface == nullptr || FPen.Style() == psClear) {
    FPatternPhase += len;
    return;
  }
  TSurface& s = *FSurface;
  const TPenMode mode = FPen.Mode();
  const uint32_t pen = detail::ColorToPixel(FPen.Color());
  // Pens wider than one pixel are stroked into a mask around both end points, grown by the pen
  // width, and applied without the brush.
  if (FPen.Width() > 1) {
    const TPoint pts[2] = {A, B};
    TMask m(PointsBox(pts, FPen.Width()), s.Width, s.Height);
    detail::StrokeWide(m, pts, false, FPen.Width(), FPen.Style());
    m.Apply(s, mode, pen, 0, false, false);
    return;
  }
  const auto pattern = detail::PenPattern(FPen.Style());
  if (pattern.empty() && mode == pmCopy) {
    // The common solid copying pen (the landmark symbols draw thousands of
    // such lines per repaint): a plain store per pixel.
    uint32_t* const bits = s.Bits.data();
    const auto w = static_cast<uint64_t>(s.Width), h = static_cast<uint64_t>(s.Height);
    detail::MidpointLine(A, B, false, s.Width, s.Height, [&](int64_t x, int64_t y, int64_t) {
      // Casting to unsigned folds the negative check into the upper bound: x = -1 becomes a huge
      // value and fails x < w.
      if (static_cast<uint64_t>(x) < w && static_cast<uint64_t>(y) < h)
        bits[static_cast<uint64_t>(y) * w + static_cast<uint64_t>(x)] = pen;
    });
    FPatternPhase += len;
    return;
  }
  // With a solid brush, gap pixels of a dashed pen take the brush colour; otherwise gaps are left
  // untouched. The t from MidpointLine counts steps from A, added to the phase at the segment's
  // start.
  const bool gaps = FBrush.Style() == bsSolid;
  const uint32_t gap = detail::ColorToPixel(FBrush.Color());
  const int64_t phase = FPatternPhase;
  detail::MidpointLine(A, B, false, s.Width, s.Height, [&](int64_t x, int64_t y, int64_t t) {
    if (y < 0 || x < 0 || y >= s.Height || x >= s.Width) return;
    uint32_t& d = s.Row(static_cast<int32_t>(y))[x];
    if (pattern.empty() || detail::PatternOn(pattern, phase + t))
      d = detail::PenOp(mode, d, pen);
    else if (gaps)
      d = detail::PenOp(mode, d, gap);
  });
  FPatternPhase += len;
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
  const TPoint b{X, Y};
  // PenPos() first adds any width still pending from TextOut, so a line drawn after text starts at
  // its end.
  LineSegment(PenPos(), b, false);
  SetPenPos(b);
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
  if (Points.size() < 2) return;
  // A wide pen strokes the whole path into one mask, so joints are covered together. Thin pens
  // restart the pattern at 0 and draw segment by segment; each segment omits its own end pixel.
  if (FPen.Width() > 1 && FSurface != nullptr && FPen.Style() != psClear) {
    TMask m(PointsBox(Points, FPen.Width()), FSurface->Width, FSurface->Height);
    detail::StrokeWide(m, Points, false, FPen.Width(), FPen.Style());
    m.Apply(*FSurface, FPen.Mode(), detail::ColorToPixel(FPen.Color()), 0, false, false);
  } else {
    FPatternPhase = 0;
    for (size_t i = 0; i + 1 < Points.size(); ++i) LineSegment(Points[i], Points[i + 1], false);
  }
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
  if (Points.size() < 2 || FSurface == nullptr) return;
  TSurface& s = *FSurface;
  // A clear pen counts as width 0: the box is not grown and no outline is marked.
  const int32_t w = FPen.Style() == psClear ? 0 : FPen.Width();
  TMask m(PointsBox(Points, w), s.Width, s.Height);
  if (m.Empty()) return;
  const bool fill = FBrush.Style() == bsSolid;
  // The fill is marked first so that the outline marks laid after it can replace fill marks on the
  // boundary.
  if (fill) detail::FillPolygon(m, Points, TMask::kFill);
  if (w == 1)
    MarkThinPath(m, Points, true, FPen.Style(), 0, s.Width, s.Height);
  else if (w > 1)
    detail::StrokeWide(m, Points, true, w, FPen.Style());
  ApplyFigure(m);
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (FSurface == nullptr || !OrderBox(X1, Y1, X2, Y2)) return;
  TSurface& s = *FSurface;
  // From here on the box is inclusive: (0,0,4,3) gives x1 = 0, x2 = 3, y1 = 0, y2 = 2.
  const int64_t x1 = X1, y1 = Y1, x2 = int64_t{X2} - 1, y2 = int64_t{Y2} - 1;  // inclusive
  if (FPen.Style() == psClear) {
    TMask m(Rect(X1, Y1, X2 - 1, Y2 - 1), s.Width, s.Height);
    // With a clear pen only the inside is filled, one column and one row short: for (0,0,4,3) that
    // is x 0..2 on rows 0..1.
    for (int64_t y = m.Box().Top; y < m.Box().Bottom; ++y) m.Span(y, x1, x2 - 1, TMask::kFill);
    ApplyFigure(m);
    return;
  }
  const int32_t w = FPen.Width();
  // Example: w = 1 gives 0 and 0; w = 3 gives 1 and 1; w = 4 gives 1 outwards and 2 inwards, so
  // the band spans x1-1..x1+2, four pixels.
  const int64_t h1 = (w - 1) / 2, h2 = w / 2;  // pen extent outwards, inwards
  TMask m(GrowBox(x1, y1, x2, y2, h1, h1), s.Width, s.Height);
  if (m.Empty()) return;
  // A dashed thin pen traces the four corners as a closed path. A box one pixel wide or high would
  // trace back over itself, so it falls through to the band.
  if (w == 1 && FPen.Style() != psSolid && x1 < x2 && y1 < y2) {
    const TPoint path[4] = {{X1, Y1}, {X2 - 1, Y1}, {X2 - 1, Y2 - 1}, {X1, Y2 - 1}};
    MarkThinPath(m, path, true, FPen.Style(), 0, s.Width, s.Height);
  } else {
    // Outline band: the outer box minus the inner box.
    for (int64_t y = m.Box().Top; y < m.Box().Bottom; ++y) {
      // Rows within h2 of the top or bottom edge are solid pen rows. The other rows get only a
      // left and a right band; with w = 1 that is the single pixel at x1 and the one at x2.
      if (y < y1 + h2 + 1 || y > y2 - h2 - 1) {
        m.Span(y, x1 - h1, x2 + h1, TMask::kPen);
      } else {
        m.Span(y, x1 - h1, x1 + h2, TMask::kPen);
        m.Span(y, x2 - h2, x2 + h1, TMask::kPen);
      }
    }
  }
  // The inside starts one pixel past the inward pen extent on every side, clipped to the mask's
  // rows.
  for (int64_t y = std::max<int64_t>(m.Box().Top, y1 + h2 + 1);
       y < std::min<int64_t>(m.Box().Bottom, y2 - h2); ++y)
    m.Span(y, x1 + h2 + 1, x2 - h2 - 1, TMask::kFill);
  ApplyFigure(m);
}

void TCanvas::FillRect(const TRect& R) {
  if (FSurface == nullptr || FBrush.Style() == bsClear) return;
  TSurface& s = *FSurface;
  // The rectangle is clipped to the surface first, so huge coordinates cost nothing; stores ignore
  // the pen mode, and Changed is skipped when nothing is left.
  const int32_t l = std::max(R.Left, 0), r = std::min(R.Right, s.Width);
  const int32_t t = std::max(R.Top, 0), b = std::min(R.Bottom, s.Height);
  if (l >= r || t >= b) return;
  const uint32_t c = detail::ColorToPixel(FBrush.Color());
  for (int32_t y = t; y < b; ++y) std::fill(s.Row(y) + l, s.Row(y) + r, c);
  Changed();
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (FSurface == nullptr || !OrderBox(X1, Y1, X2, Y2)) return;
  TSurface& s = *FSurface;
  const bool pen = FPen.Style() != psClear;
  // A clear pen still uses the 1-pixel geometry, but its outline pixels are marked kNone, so only
  // the inside is painted.
  const int32_t w = pen ? FPen.Width() : 1;
  const int32_t g = w / 2 + 1;
  TMask m(GrowBox(X1, Y1, int64_t{X2} - 1, int64_t{Y2} - 1, g, g), s.Width, s.Height);
  if (m.Empty()) return;
  auto span = [&](int64_t y, double grow, int64_t& a, int64_t& b) {
    return detail::EllipseSpan(X1, Y1, X2, Y2, grow, y, a, b);
  };
  // w == 1: the outline is every pixel of the ellipse with a 4-neighbour
  // outside it; wider pens cover the band between two concentric ellipses.
  const double outer = w == 1 ? 0.0 : (w - 1) / 2.0, inner = w == 1 ? 0.0 : -(w + 1) / 2.0;
  for (int64_t y = m.Box().Top; y < m.Box().Bottom; ++y) {
    int64_t a, b;
    if (!span(y, outer, a, b)) continue;
    int64_t ia = a + 1, ib = b - 1;
    if (w == 1) {
      int64_t pa, pb, na, nb;
      if (span(y - 1, 0, pa, pb) && span(y + 1, 0, na, nb)) {
        // For a thin pen, the inside of a row is limited to columns that are also inside on the
        // rows above and below. A row with no neighbour span gets the empty range 1..0, so the
        // whole span becomes pen.
        ia = std::max({ia, pa, na});
        ib = std::min({ib, pb, nb});
      } else {
        ia = 1;
        ib = 0;
      }
    } else if (!span(y, inner, ia, ib)) {
      ia = 1;
      ib = 0;
    }
    if (ia > ib) {
      m.Span(y, a, b, pen ? TMask::kPen : TMask::kNone);
    } else {
      m.Span(y, a, ia - 1, pen ? TMask::kPen : TMask::kNone);
      m.Span(y, ib + 1, b, pen ? TMask::kPen : TMask::kNone);
      m.Span(y, ia, ib, TMask::kFill);
    }
  }
  ApplyFigure(m);
}

void TCanvas::TextOut(int32_t X, int32_t Y, const String& Text) {
  const int32_t w =
      FSurface != nullptr ? detail::PaintText(*FSurface, X, Y, Text, FFont, FBrush) : -1;
  // SetPenPos clears FTextPending, so the pending flag must be set after it. Without a surface,
  // PaintText is not called and the width is measured later, on the first PenPos call.
  SetPenPos(TPoint{X + std::max(w, 0), Y});
  if (w < 0) {
    FTextPending = true;
    FPendingText = Text;
    FPendingFont.Assign(&FFont);
  }
  Changed();
}

TPoint TCanvas::PenPos() const {
  if (FTextPending) {
    // The deferred text width is added once and the flag cleared; the fields are mutable so this
    // const getter can do it.
    FPenX = static_cast<int32_t>(FPenX + detail::MeasureTextWidth(FPendingText, FPendingFont));
    FTextPending = false;
  }
  return TPoint{static_cast<int32_t>(FPenX), static_cast<int32_t>(FPenY)};
}

int32_t TCanvas::TextWidth(const String& Text) { return detail::MeasureTextWidth(Text, FFont); }
int32_t TCanvas::TextHeight(const String& Text) { return detail::MeasureTextHeight(Text, FFont); }

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  // The destination box has the graphic's own size, so only CopyMode applies.
  Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& Dest, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  Graphic->Draw(this, Dest);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (FSurface == nullptr || Canvas == nullptr || Canvas->FSurface == nullptr) return;
  if (Dest.Width() <= 0 || Dest.Height() <= 0 || Source.Width() <= 0 || Source.Height() <= 0)
    return;
  TSurface& d = *FSurface;
  const TSurface* src = Canvas->FSurface;
  TRect sr = Source;
  TSurface copy;
  if (src == &d) {
    // Same surface: work from a copy of the covered source part.
    const int32_t l = std::max(Source.Left, 0), t = std::max(Source.Top, 0);
    const int32_t r = std::min(Source.Right, d.Width), b = std::min(Source.Bottom, d.Height);
    if (l >= r || t >= b) return;
    copy.Resize(r - l, b - t, detail::kOpaque);
    for (int32_t y = t; y < b; ++y) std::copy(d.Row(y) + l, d.Row(y) + r, copy.Row(y - t));
    // The copy keeps its position through an offset source rectangle.
    sr = TRect{Source.Left - l, Source.Top - t, Source.Right - l, Source.Bottom - t};
    src = &copy;
  }
  if (Dest.Width() == sr.Width() && Dest.Height() == sr.Height()) {
    // One-to-one: clip both rectangles together.
    const int64_t ox = int64_t{sr.Left} - Dest.Left, oy = int64_t{sr.Top} - Dest.Top;
    // Destination pixels map to source pixels through ox and oy. The -ox and src->Width - ox
    // bounds leave unchanged any pixel whose source lies off the source surface. Example:
    // Dest.Left = 10 with sr.Left = -5 gives ox = -15, so copying starts at x = 15.
    const int64_t l = std::max<int64_t>({Dest.Left, 0, -ox});
    const int64_t t = std::max<int64_t>({Dest.Top, 0, -oy});
    const int64_t r = std::min<int64_t>({Dest.Right, d.Width, src->Width - ox});
    const int64_t b = std::min<int64_t>({Dest.Bottom, d.Height, src->Height - oy});
    if (l >= r || t >= b) return;
    const TCopyMode cm = FCopyMode;
    for (int64_t y = t; y < b; ++y) {
      uint32_t* dr = d.Row(static_cast<int32_t>(y)) + l;
      const uint32_t* s = src->Row(static_cast<int32_t>(y + oy)) + (l + ox);
      if (cm == cmSrcCopy) {
        std::copy_n(s, r - l, dr);
      } else {
        for (int64_t i = 0; i < r - l; ++i) dr[i] = detail::CopyOp(cm, dr[i], s[i]);
      }
    }
  } else {
    // Different sizes go to StretchCopy with this canvas's stretch and copy modes.
    detail::StretchCopy(d, Dest, *src, sr, FStretchMode, FCopyMode);
  }
  Changed();
}

void TCanvas::CopyMagnified(const TRect& Dest, TCanvas* Canvas, TPoint Origin, TPoint Shift,
                            double Magnification) {
  if (FSurface == nullptr || Canvas == nullptr || Canvas->FSurface == nullptr ||
      Canvas->FSurface == FSurface || !(Magnification > 0) || !std::isfinite(Magnification))
    return;
  if (Magnification == 1) {
    // Whole pixels one to one: the plain copy, without resampling.
    const int64_t x = int64_t{Origin.X} + Shift.X, y = int64_t{Origin.Y} + Shift.Y;
    const int64_t right = x + Dest.Width(), bottom = y + Dest.Height();
    // Origin + Shift and the far corner are summed in 64 bits. If any lies outside the int32
    // range, nothing is copied rather than building a wrapped rectangle; CopyRect raises Changed
    // itself.
    if (x < INT32_MIN || y < INT32_MIN || right > INT32_MAX || bottom > INT32_MAX) return;
    CopyRect(Dest, Canvas,
             Rect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(right),
                  static_cast<int32_t>(bottom)));
    return;
  }
  detail::ScaledCopy(*FSurface, Dest, *Canvas->FSurface,
                     detail::TScaleAxis{Origin.X, Shift.X, Magnification},
                     detail::TScaleAxis{Origin.Y, Shift.Y, Magnification}, FStretchMode, FCopyMode);
  Changed();
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) const noexcept {
  // A missing surface and an outside position both return 0xFFFFFFFF.
  if (FSurface == nullptr || !FSurface->Contains(X, Y)) return 0xFFFFFFFFu;
  return detail::PixelToColor(FSurface->Row(Y)[X]);
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Value) {
  if (FSurface == nullptr || !FSurface->Contains(X, Y)) return;
  FSurface->Row(Y)[X] = detail::ColorToPixel(Value);
  Changed();
}

}  // namespace zyl
