// Landmark symbols drawn on a canvas: the ten symbol kinds and the small plus
// that stands in for an unknown kind.
//
// Every kind is drawn with plain canvas calls (MoveTo/LineTo, Rectangle,
// Ellipse, Polygon) in a fixed order, so the result follows the canvas's
// pixel rules exactly and respects its pen mode, width and style. The map's
// landmark layer calls this for up to tens of thousands of symbols per
// repaint: nothing here allocates, and the halo of the plus and the cross
// takes a shortcut where it cannot change a pixel (TSymbolPainter).
//
// Coordinates are worked out in 64 bits and narrowed, saturating, only at the
// canvas call, so a landmark near the 32-bit limits or an absurd Size or
// Length from a file cannot overflow. Size and Length are first limited to
// kMaxExtent, far beyond any surface: a symbol centred anywhere near the
// surface looks the same, and its diagonals keep their exact slope, which
// saturating a far end alone would bend.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geomap/zyl_geomap.h"

namespace zyl {

namespace {

constexpr double kThirdTurn = 2.0943951023931957;  // 120°, between the triangle's vertices
constexpr double kWingAngle = 0.3490658503988659;  // 20°, between an arrow's shaft and a wing
constexpr int64_t kMaxExtent = int64_t{1} << 28;

int32_t Narrow(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

/// A pixel position before narrowing to the canvas's range.
struct TPix {
  int64_t X = 0;
  int64_t Y = 0;
};

/// The canvas calls of the symbols, taking 64-bit positions.
class TSymbolPainter {
 public:
  TSymbolPainter(TCanvas& Canvas, TColor ColorFG, TColor ColorBG)
      : FCanvas(Canvas), FFG(ColorFG), FBG(ColorBG) {}

  void PenFG() { FCanvas.Pen()->SetColor(FFG); }
  void PenBG() { FCanvas.Pen()->SetColor(FBG); }
  /// A solid brush of the background colour.
  void BrushBG() {
    FCanvas.Brush()->SetColor(FBG);
    FCanvas.Brush()->SetStyle(bsSolid);
  }
  void ClearBrush() { FCanvas.Brush()->SetStyle(bsClear); }

  // The halo of the plus and the cross is nine copies of the sign, shifted by
  // one pixel in every direction. With a plain 1-pixel copying pen, copies on
  // the same line merge into one longer line that sets exactly the same
  // pixels, in the same colour: 6 lines instead of 18 for the plus, 10 for the
  // cross. Any other pen (xor modes, dashes, wide pens) and negative sizes get
  // the copies one by one, since there the overlaps show.
  bool HaloCopiesMerge(int64_t S) {
    const TPen& pen = *FCanvas.Pen();
    return S >= 0 && pen.Mode() == pmCopy && pen.Style() == psSolid && pen.Width() == 1;
  }

  void MoveTo(int64_t X, int64_t Y) { FCanvas.MoveTo(Narrow(X), Narrow(Y)); }
  void LineTo(int64_t X, int64_t Y) { FCanvas.LineTo(Narrow(X), Narrow(Y)); }
  void MoveTo(TPix P) { MoveTo(P.X, P.Y); }
  void LineTo(TPix P) { LineTo(P.X, P.Y); }

  /// The outline of the square of half-size S around (X, Y), closed at its
  /// top-left corner, where the pen stays.
  void SquareOutline(int64_t X, int64_t Y, int64_t S) {
    MoveTo(X - S, Y - S);
    LineTo(X - S, Y + S);
    LineTo(X + S, Y + S);
    LineTo(X + S, Y - S);
    LineTo(X - S, Y - S);
  }
  /// The box X1 <= x < X2, Y1 <= y < Y2 outlined with the pen, filled with the brush.
  void Rectangle(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
    FCanvas.Rectangle(Narrow(X1), Narrow(Y1), Narrow(X2), Narrow(Y2));
  }
  void Ellipse(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
    FCanvas.Ellipse(Narrow(X1), Narrow(Y1), Narrow(X2), Narrow(Y2));
  }
  void Polygon(TPix A, TPix B, TPix C) { FCanvas.Polygon({Point(A), Point(B), Point(C)}); }
  void Polygon(TPix A, TPix B, TPix C, TPix D) {
    FCanvas.Polygon({Point(A), Point(B), Point(C), Point(D)});
  }

 private:
  static TPoint Point(TPix P) noexcept { return TPoint{Narrow(P.X), Narrow(P.Y)}; }
  TCanvas& FCanvas;
  TColor FFG;
  TColor FBG;
};

void DrawPlus(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, bool Transparent) {
  if (!Transparent) {
    P.PenBG();
    if (P.HaloCopiesMerge(S)) {
      for (int64_t k = -1; k <= 1; ++k) {
        P.MoveTo(X + k, Y - S - 1);
        P.LineTo(X + k, Y + S + 2);
        P.MoveTo(X - S - 1, Y + k);
        P.LineTo(X + S + 2, Y + k);
      }
    } else {
      for (int64_t i = -1; i <= 1; ++i)
        for (int64_t j = -1; j <= 1; ++j) {
          P.MoveTo(X + i, Y + j - S);
          P.LineTo(X + i, Y + j + S + 1);
          P.MoveTo(X + i - S, Y + j);
          P.LineTo(X + i + S + 1, Y + j);
        }
    }
  }
  P.PenFG();
  P.MoveTo(X, Y - S);
  P.LineTo(X, Y + S + 1);
  P.MoveTo(X - S, Y);
  P.LineTo(X + S + 1, Y);
}

void DrawCross(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, bool Transparent) {
  if (!Transparent) {
    P.PenBG();
    if (P.HaloCopiesMerge(S)) {
      // Copy (i, j) of the falling diagonal lies on x - y = X - Y + (i - j),
      // of the rising one on x + y = X + Y + (i + j); each merged line spans
      // the copies whose shift i keeps j within -1..1.
      for (int64_t d = -2; d <= 2; ++d) {
        const int64_t lo = std::max<int64_t>(-1, d - 1), hi = std::min<int64_t>(1, d + 1);
        P.MoveTo(X - S + lo, Y - S + lo - d);
        P.LineTo(X + S + hi + 1, Y + S + hi - d + 1);
        P.MoveTo(X + S + hi, Y - S + d - hi);
        P.LineTo(X - S + lo - 1, Y + S + d - lo + 1);
      }
    } else {
      for (int64_t i = -1; i <= 1; ++i)
        for (int64_t j = -1; j <= 1; ++j) {
          P.MoveTo(X + S + i, Y - S + j);
          P.LineTo(X - S - 1 + i, Y + S + 1 + j);
          P.MoveTo(X - S + i, Y - S + j);
          P.LineTo(X + S + 1 + i, Y + S + 1 + j);
        }
    }
  }
  P.PenFG();
  P.MoveTo(X - S, Y - S);
  P.LineTo(X + S + 1, Y + S + 1);
  P.MoveTo(X - S, Y + S);
  P.LineTo(X + S + 1, Y - S - 1);
}

// The filled square: a background outline with the foreground-outlined box
// one pixel inside it.
void DrawFilledSquare(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S) {
  P.PenBG();
  P.SquareOutline(X, Y, S);
  P.PenFG();
  P.BrushBG();
  P.Rectangle(X - S + 1, Y - S + 1, X + S, Y + S);
}

void DrawSquare(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, bool Transparent) {
  if (Transparent) {
    P.PenFG();
    P.SquareOutline(X, Y, S);
  } else {
    DrawFilledSquare(P, X, Y, S);
  }
}

void DrawCrossBox(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, bool Transparent) {
  if (Transparent) {
    P.PenFG();
    P.SquareOutline(X, Y, S);
    P.LineTo(X + S, Y + S);
    P.MoveTo(X - S, Y + S);
    P.LineTo(X + S, Y - S);
  } else {
    DrawFilledSquare(P, X, Y, S);
    P.MoveTo(X - S + 1, Y + S - 1);
    P.LineTo(X + S, Y - S);
    P.MoveTo(X + S - 1, Y + S - 1);
    P.LineTo(X - S, Y - S);
  }
}

// Round(v) of the whole coordinate, not of the offset: ties go to the even
// pixel position.
TPix Polar(int64_t X, int64_t Y, int64_t R, double Angle) {
  const double x = static_cast<double>(X) + static_cast<double>(R) * std::sin(Angle);
  const double y = static_cast<double>(Y) - static_cast<double>(R) * std::cos(Angle);
  return TPix{Round(x), Round(y)};
}

void DrawTriangle(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, double A, bool Transparent) {
  const TPix p1 = Polar(X, Y, S, A), p2 = Polar(X, Y, S, A + kThirdTurn),
             p3 = Polar(X, Y, S, A - kThirdTurn);
  P.PenFG();
  P.BrushBG();
  if (Transparent) {
    P.MoveTo(p1);
    P.LineTo(p2);
    P.LineTo(p3);
    P.LineTo(p1);
  } else {
    P.Polygon(p1, p2, p3);
  }
}

// Offset of an arrow wing of length S at angle Angle: the rounded
// components of the wing's vector, pointing up for angle 0.
TPix WingOffset(int64_t S, double Angle) {
  const double s = static_cast<double>(S);
  return TPix{Round(s * std::sin(Angle)), -Round(s * std::cos(Angle))};
}

void DrawArrowFrom(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, int64_t L, double A,
                   bool Transparent) {
  P.PenFG();
  P.BrushBG();
  const TPix tip = Polar(X, Y, L, A);
  P.MoveTo(X, Y);
  P.LineTo(tip);
  // The wings trail back from the tip: the wing vectors reversed.
  const TPix plus = WingOffset(S, A + kWingAngle), minus = WingOffset(S, A - kWingAngle);
  const TPix wPlus{tip.X - plus.X, tip.Y - plus.Y}, wMinus{tip.X - minus.X, tip.Y - minus.Y};
  if (Transparent) {
    P.LineTo(wPlus);
    P.MoveTo(tip);
    P.LineTo(wMinus);
  } else {
    P.Polygon(tip, wPlus, wMinus);
  }
}

void DrawArrowTo(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, int64_t L, double A,
                 bool Transparent) {
  P.PenFG();
  P.BrushBG();
  const TPix tail = Polar(X, Y, L, A), head{X, Y};
  P.MoveTo(tail);
  P.LineTo(head);
  const TPix plus = WingOffset(S, A + kWingAngle), minus = WingOffset(S, A - kWingAngle);
  const TPix wPlus{X + plus.X, Y + plus.Y}, wMinus{X + minus.X, Y + minus.Y};
  if (Transparent) {
    P.LineTo(wPlus);
    P.MoveTo(head);
    P.LineTo(wMinus);
  } else {
    P.Polygon(head, wPlus, wMinus);
  }
}

void DrawSpade(TSymbolPainter& P, int64_t X, int64_t Y, int64_t S, bool Transparent) {
  P.PenFG();
  P.BrushBG();
  if (Transparent) {
    P.MoveTo(X, Y - S);
    P.LineTo(X + S, Y);
    P.LineTo(X, Y + S);
    P.LineTo(X - S, Y);
    P.LineTo(X, Y - S);
  } else {
    P.Polygon({X + S, Y}, {X, Y + S}, {X - S, Y}, {X, Y - S});
  }
}

// A fixed small plus marks a landmark of a kind this code does not know.
void DrawUnknownKind(TSymbolPainter& P, int64_t X, int64_t Y) {
  P.PenFG();
  P.MoveTo(X - 4, Y);
  P.LineTo(X + 5, Y);
  P.MoveTo(X, Y - 4);
  P.LineTo(X, Y + 5);
}

}  // namespace

void DrawLandMarkSymbolOnCanvas(TCanvas* Canvas, int32_t X, int32_t Y, TLandMarkElement Element,
                                TColor ColorFG, TColor ColorBG, int32_t Size, int32_t Direction,
                                int32_t Length, bool Transparent) {
  // No canvas, nothing to draw on (like drawing a null graphic).
  if (Canvas == nullptr) return;
  TSymbolPainter p(*Canvas, ColorFG, ColorBG);
  const int64_t x = X, y = Y;
  const int64_t s = std::clamp<int64_t>(Size, -kMaxExtent, kMaxExtent);
  const int64_t l = std::clamp<int64_t>(Length, -kMaxExtent, kMaxExtent);
  const double a = Direction * std::numbers::pi / 180;
  switch (Element) {
    case lmPlus:
      DrawPlus(p, x, y, s, Transparent);
      break;
    case lmCross:
      DrawCross(p, x, y, s, Transparent);
      break;
    case lmSquare:
      DrawSquare(p, x, y, s, Transparent);
      break;
    case lmCrossBox:
      DrawCrossBox(p, x, y, s, Transparent);
      break;
    case lmTriangle:
      DrawTriangle(p, x, y, s, a, Transparent);
      break;
    case lmCircle:
      p.PenFG();
      p.BrushBG();
      // A transparent circle is an outline; the brush stays clear afterwards.
      if (Transparent) p.ClearBrush();
      p.Ellipse(x - s, y - s, x + s, y + s);
      break;
    case lmArrowFrom:
      DrawArrowFrom(p, x, y, s, l, a, Transparent);
      break;
    case lmArrowTo:
      DrawArrowTo(p, x, y, s, l, a, Transparent);
      break;
    case lmSpade:
      DrawSpade(p, x, y, s, Transparent);
      break;
    case lmUserDef:  // drawn by the application's OnDrawLandmark handler
      break;
    default:
      DrawUnknownKind(p, x, y);
      break;
  }
}

}  // namespace zyl
