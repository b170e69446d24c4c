// Landmark symbols on a canvas. Every kind is compared pixel by pixel with
// a reference picture built here without the symbol code: lines by a
// rasteriser of the test's own (the canvas's documented midpoint rule, end
// pixel left out), squares, plus and cross signs and halos as pixel
// predicates, and only ellipses and filled polygons by the canvas's own
// primitives, called with the pen, brush and points each kind prescribes.
// A few small symbols are checked against pixel sets worked out by hand.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "geomap/zyl_geomap.h"
#include "tests/geomap/geomap_view_test_util.h"

namespace zyl::test {
namespace {

constexpr TColor kFG = 0x2040C0;
constexpr TColor kBG = 0x30D060;
constexpr TColor kPaper = 0xE8E8E8;
constexpr int32_t kSide = 72;    // test bitmaps are kSide by kSide
constexpr int32_t kCentre = 36;  // symbol position (kCentre, kCentre) unless stated

struct TSymbolCase {
  TLandMarkElement Kind = lmPlus;
  int32_t Size = 0;
  int32_t Direction = 0;
  int32_t Length = 0;
  bool Transparent = false;
};

std::string Describe(const TSymbolCase& c) {
  std::ostringstream s;
  s << "kind " << int{c.Kind} << " size " << c.Size << " direction " << c.Direction << " length "
    << c.Length << (c.Transparent ? " transparent" : " opaque");
  return s.str();
}

TBitmap& Blank(TBitmap& b, int32_t Width = kSide, int32_t Height = kSide) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(Width, Height);
  b.Canvas()->Brush()->SetColor(kPaper);
  b.Canvas()->FillRect(Rect(0, 0, Width, Height));
  return b;
}

void DrawSymbol(TCanvas* Canvas, int32_t X, int32_t Y, const TSymbolCase& c) {
  DrawLandMarkSymbolOnCanvas(Canvas, X, Y, c.Kind, kFG, kBG, c.Size, c.Direction, c.Length,
                             c.Transparent);
}

// ---- the reference ----------------------------------------------------------

struct TPix {
  int64_t X, Y;
};

int64_t RoundToEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// Writes pixels of a bitmap with the canvas's rules, independently of it.
class TReference {
 public:
  explicit TReference(TBitmap& B) : FB(B) {}

  void Pixel(int64_t x, int64_t y, TColor c) {
    if (x >= 0 && y >= 0 && x < FB.Width() && y < FB.Height())
      FB.Canvas()->SetPixels(static_cast<int32_t>(x), static_cast<int32_t>(y), c);
  }
  // The midpoint line from a towards b, b's pixel left out: step t moves the
  // major coordinate by t and the minor one by t × (its extent / the major
  // extent), the magnitude rounded half up. Only steps whose major
  // coordinate lies on the bitmap are visited.
  void Line(TPix a, TPix b, TColor c) {
    __extension__ typedef __int128 Wide;
    const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t n = xMajor ? std::abs(dx) : std::abs(dy);
    const int64_t m0 = xMajor ? a.X : a.Y, limit = xMajor ? FB.Width() : FB.Height();
    const bool forward = (xMajor ? dx : dy) >= 0;
    const int64_t first = std::max<int64_t>(0, forward ? -m0 : m0 - limit + 1);
    const int64_t last = std::min<int64_t>(n - 1, forward ? limit - 1 - m0 : m0);
    auto offset = [n](int64_t t, int64_t d) {
      const Wide p = Wide{t} * d, q = (2 * (p < 0 ? -p : p) + n) / (2 * Wide{n});
      return static_cast<int64_t>(p < 0 ? -q : q);
    };
    for (int64_t t = first; t <= last; ++t) Pixel(a.X + offset(t, dx), a.Y + offset(t, dy), c);
  }
  void Chain(std::initializer_list<TPix> Points, TColor c) {
    for (auto p = Points.begin(); p + 1 != Points.end(); ++p) Line(p[0], p[1], c);
  }
  // Colour(dx, dy) relative to (X, Y) for every pixel; nullopt leaves it.
  void Each(int64_t X, int64_t Y, const std::function<std::optional<TColor>(int64_t, int64_t)>& f) {
    for (int32_t y = 0; y < FB.Height(); ++y)
      for (int32_t x = 0; x < FB.Width(); ++x)
        if (auto c = f(x - X, y - Y)) FB.Canvas()->SetPixels(x, y, *c);
  }
  // The platform's own figures, with a solid background brush (or clear).
  void Polygon(std::initializer_list<TPix> Points) {
    std::vector<TPoint> pts;
    for (TPix p : Points)
      pts.push_back(TPoint{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)});
    Tools(true);
    FB.Canvas()->Polygon(pts);
  }
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled) {
    Tools(Filled);
    FB.Canvas()->Ellipse(X1, Y1, X2, Y2);
  }

 private:
  void Tools(bool Filled) {
    FB.Canvas()->Pen()->SetColor(kFG);
    FB.Canvas()->Brush()->SetColor(kBG);
    FB.Canvas()->Brush()->SetStyle(Filled ? bsSolid : bsClear);
  }
  TBitmap& FB;
};

// Plus and cross: the foreground sign; the halo is every pixel next to it.
std::optional<TColor> SignWithHalo(int64_t dx, int64_t dy, const TSymbolCase& c) {
  const int64_t s = c.Size;
  auto on = [&](int64_t u, int64_t v) {
    if (c.Kind == lmPlus) return (u == 0 && std::abs(v) <= s) || (v == 0 && std::abs(u) <= s);
    return std::abs(u) <= s && std::abs(v) == std::abs(u);
  };
  if (on(dx, dy)) return kFG;
  if (!c.Transparent)
    for (int64_t i = -1; i <= 1; ++i)
      for (int64_t j = -1; j <= 1; ++j)
        if (on(dx + i, dy + j)) return kBG;
  return std::nullopt;
}

// Square and box of the cross-box: the outline ring of half-size S; when
// opaque the ring is background and the box one pixel inside it (its
// corners ordered, so at least the centre pixel) is outlined in the
// foreground and filled with the background.
std::optional<TColor> SquareWithBox(int64_t dx, int64_t dy, const TSymbolCase& c) {
  const int64_t s = c.Size, d = std::max(std::abs(dx), std::abs(dy));
  const int64_t inner = std::max<int64_t>(s - 1, 0);
  if (c.Transparent) return d == s && s > 0 ? std::optional(kFG) : std::nullopt;
  if (d == inner) return kFG;
  if (d < inner) return kBG;
  if (d == s && s > 0) return kBG;
  return std::nullopt;
}

// The picture the symbol's drawing steps give, painted over B.
void DrawReference(TBitmap& B, int64_t X, int64_t Y, const TSymbolCase& c) {
  TReference r(B);
  const int64_t s = c.Size, l = c.Length;
  const double a = c.Direction * std::numbers::pi / 180, third = 2.0943951023931957,
               wing = 0.3490658503988659;
  auto polar = [&](int64_t R, double Angle) {
    return TPix{RoundToEven(X + R * std::sin(Angle)), RoundToEven(Y - R * std::cos(Angle))};
  };
  auto offset = [&](double Angle) {
    return TPix{RoundToEven(s * std::sin(Angle)), RoundToEven(s * std::cos(Angle))};
  };
  switch (c.Kind) {
    case lmPlus:
    case lmCross:
      r.Each(X, Y, [&](int64_t dx, int64_t dy) { return SignWithHalo(dx, dy, c); });
      break;
    case lmSquare:
      r.Each(X, Y, [&](int64_t dx, int64_t dy) { return SquareWithBox(dx, dy, c); });
      break;
    case lmCrossBox:
      r.Each(X, Y, [&](int64_t dx, int64_t dy) { return SquareWithBox(dx, dy, c); });
      if (c.Transparent) {
        r.Line({X - s, Y - s}, {X + s, Y + s}, kFG);
        r.Line({X - s, Y + s}, {X + s, Y - s}, kFG);
      } else {
        r.Line({X - s + 1, Y + s - 1}, {X + s, Y - s}, kFG);
        r.Line({X + s - 1, Y + s - 1}, {X - s, Y - s}, kFG);
      }
      break;
    case lmTriangle: {
      const TPix p1 = polar(s, a), p2 = polar(s, a + third), p3 = polar(s, a - third);
      if (c.Transparent)
        r.Chain({p1, p2, p3, p1}, kFG);
      else
        r.Polygon({p1, p2, p3});
      break;
    }
    case lmCircle:
      r.Ellipse(static_cast<int32_t>(X - s), static_cast<int32_t>(Y - s),
                static_cast<int32_t>(X + s), static_cast<int32_t>(Y + s), !c.Transparent);
      break;
    case lmArrowFrom:
    case lmArrowTo: {
      const TPix far = polar(l, a), up = offset(a + wing), down = offset(a - wing);
      TPix head{X, Y}, wPlus{X + up.X, Y - up.Y}, wMinus{X + down.X, Y - down.Y};
      if (c.Kind == lmArrowFrom) {
        head = far;
        wPlus = {far.X - up.X, far.Y + up.Y};
        wMinus = {far.X - down.X, far.Y + down.Y};
      }
      const TPix tail = c.Kind == lmArrowFrom ? TPix{X, Y} : far;
      r.Line(tail, head, kFG);
      if (c.Transparent) {
        r.Line(head, wPlus, kFG);
        r.Line(head, wMinus, kFG);
      } else {
        r.Polygon({head, wPlus, wMinus});
      }
      break;
    }
    case lmSpade:
      if (c.Transparent)
        r.Chain({{X, Y - s}, {X + s, Y}, {X, Y + s}, {X - s, Y}, {X, Y - s}}, kFG);
      else
        r.Polygon({{X + s, Y}, {X, Y + s}, {X - s, Y}, {X, Y - s}});
      break;
    case lmUserDef:
      break;
    default:  // the small plus of an unknown kind
      r.Each(X, Y, [](int64_t dx, int64_t dy) -> std::optional<TColor> {
        if ((dx == 0 && std::abs(dy) <= 4) || (dy == 0 && std::abs(dx) <= 4)) return kFG;
        return std::nullopt;
      });
      break;
  }
}

::testing::AssertionResult SamePicture(TBitmap& Got, TBitmap& Want) {
  for (int32_t y = 0; y < Want.Height(); ++y)
    for (int32_t x = 0; x < Want.Width(); ++x)
      if (Got.Canvas()->Pixels(x, y) != Want.Canvas()->Pixels(x, y))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is 0x" << std::hex << Got.Canvas()->Pixels(x, y)
               << ", expected 0x" << Want.Canvas()->Pixels(x, y);
  return ::testing::AssertionSuccess();
}

// Draws c at (X, Y) on a blank bitmap and compares with the reference.
::testing::AssertionResult MatchesReference(const TSymbolCase& c, int32_t X = kCentre,
                                            int32_t Y = kCentre, int32_t Width = kSide,
                                            int32_t Height = kSide) {
  TBitmap got, want;
  DrawSymbol(Blank(got, Width, Height).Canvas(), X, Y, c);
  DrawReference(Blank(want, Width, Height), X, Y, c);
  return SamePicture(got, want) << " (" << Describe(c) << ")";
}

const TLandMarkElement kAllKinds[] = {
    lmPlus,     lmSquare, lmTriangle, lmCircle,  lmArrowFrom,          lmArrowTo,
    lmCrossBox, lmSpade,  lmCross,    lmUserDef, TLandMarkElement(10), TLandMarkElement(255)};

// ---- tests --------------------------------------------------------------------

TEST(LandMarkSymbols, EveryKindMatchesItsDrawingSteps) {
  HeadlessApp();
  for (TLandMarkElement kind : kAllKinds)
    for (int32_t size : {0, 1, 5, 8})
      for (bool transparent : {false, true}) {
        const bool turns = kind == lmTriangle || kind == lmArrowFrom || kind == lmArrowTo;
        const bool arrow = kind == lmArrowFrom || kind == lmArrowTo;
        for (int32_t direction : turns ? std::vector{0, 90, 33, -45, 400, 180} : std::vector{0})
          for (int32_t length : arrow ? std::vector{0, 3, 17, 30} : std::vector{0}) {
            const TSymbolCase c{kind, size, direction, length, transparent};
            EXPECT_TRUE(MatchesReference(c));
          }
      }
}

// The same symbols at the other pixel parity, the halves of Round going to
// even coordinates, and with the surface's edges cutting them.
TEST(LandMarkSymbols, PositionsAndClippingMatchTheSteps) {
  HeadlessApp();
  const TPoint where[] = {{37, 35}, {0, 0}, {kSide - 1, 3}, {-4, kSide + 2}, {20, -9}};
  for (TPoint p : where)
    for (TLandMarkElement kind : kAllKinds)
      for (bool transparent : {false, true})
        EXPECT_TRUE(MatchesReference({kind, 8, 33, 20, transparent}, p.X, p.Y))
            << "at " << p.X << ", " << p.Y;
}

struct THandWorked {
  const char* Name;
  TSymbolCase Symbol;
  std::vector<TPoint> FG, BG;  // offsets from the symbol's position
};

// Small symbols whose pixels were worked out by hand from the drawing steps.
TEST(LandMarkSymbols, SmallSymbolsSetTheHandWorkedPixels) {
  HeadlessApp();
  const THandWorked cases[] = {
      {"plus of size 0: a point in a 3 by 3 halo",
       {lmPlus, 0},
       {{0, 0}},
       {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"cross of size 0, transparent: one point", {lmCross, 0, 0, 0, true}, {{0, 0}}, {}},
      {"cross of size 1, transparent",
       {lmCross, 1, 0, 0, true},
       {{-1, -1}, {0, 0}, {1, 1}, {-1, 1}, {1, -1}},
       {}},
      {"square of size 0, transparent: nothing", {lmSquare, 0, 0, 0, true}, {}, {}},
      {"square of size 0: the inner box's single pixel", {lmSquare, 0}, {{0, 0}}, {}},
      {"square of size 1: background ring, foreground centre",
       {lmSquare, 1},
       {{0, 0}},
       {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"cross-box of size 0: the box pixel and two diagonal stubs",
       {lmCrossBox, 0},
       {{0, 0}, {1, -1}, {-1, -1}},
       {}},
      {"circle of size 0: nothing", {lmCircle, 0}, {}, {}},
      {"diamond of size 0: nothing", {lmSpade, 0}, {}, {}},
      {"triangle of size 2 pointing up, transparent",
       {lmTriangle, 2, 0, 0, true},
       {{0, -2}, {1, -1}, {1, 0}, {2, 1}, {1, 1}, {0, 1}, {-1, 1}, {-2, 1}, {-1, 0}, {-1, -1}},
       {}},
      {"triangle of size 2 pointing right, transparent",
       {lmTriangle, 2, 90, 0, true},
       {{2, 0}, {1, 1}, {0, 1}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, -1}, {-1, -2}, {0, -1}, {1, -1}},
       {}},
      {"arrow from the landmark to the right, transparent",
       {lmArrowFrom, 2, 90, 5, true},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {4, -1}, {4, 1}},
       {}},
      {"arrow of length 0: the head on the landmark",
       {lmArrowFrom, 2, 0, 0, true},
       {{0, 0}, {-1, 1}, {1, 1}},
       {}},
      {"arrow to the landmark from the left, transparent",
       {lmArrowTo, 2, -90, 4, true},
       {{-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}, {0, 0}, {-1, -1}, {-1, 1}},
       {}},
      {"unknown kind: a plus of 4",
       {TLandMarkElement(77), 30, 10, 10, false},
       {{-4, 0},
        {-3, 0},
        {-2, 0},
        {-1, 0},
        {0, 0},
        {1, 0},
        {2, 0},
        {3, 0},
        {4, 0},
        {0, -4},
        {0, -3},
        {0, -2},
        {0, -1},
        {0, 1},
        {0, 2},
        {0, 3},
        {0, 4}},
       {}},
      {"user-defined: nothing", {lmUserDef, 8, 0, 40}, {}, {}},
  };
  for (const THandWorked& h : cases) {
    TBitmap got;
    DrawSymbol(Blank(got, 16, 16).Canvas(), 8, 8, h.Symbol);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        auto listed = [&](const std::vector<TPoint>& v) {
          return std::find(v.begin(), v.end(), TPoint{x - 8, y - 8}) != v.end();
        };
        const TColor want = listed(h.FG) ? kFG : listed(h.BG) ? kBG : kPaper;
        EXPECT_EQ(got.Canvas()->Pixels(x, y), want)
            << h.Name << ": offset (" << x - 8 << ", " << y - 8 << ")";
      }
  }
}

// Pen and brush as each kind leaves them, from a canvas whose pen, brush
// colour and brush style all differ from the symbol's colours.
TEST(LandMarkSymbols, CanvasKeepsThePenAndBrushLastSet) {
  HeadlessApp();
  constexpr TColor kPen = 0x111111, kBrush = 0x222222;
  struct TState {
    TLandMarkElement Kind;
    bool Transparent;
    TColor Pen, Brush;
    TBrushStyle Style;
  };
  const TState cases[] = {
      {lmPlus, false, kFG, kBrush, bsClear},
      {lmCross, true, kFG, kBrush, bsClear},
      {lmSquare, true, kFG, kBrush, bsClear},
      {lmSquare, false, kFG, kBG, bsSolid},
      {lmCrossBox, true, kFG, kBrush, bsClear},
      {lmCrossBox, false, kFG, kBG, bsSolid},
      {lmTriangle, true, kFG, kBG, bsSolid},
      {lmArrowFrom, true, kFG, kBG, bsSolid},
      {lmArrowTo, false, kFG, kBG, bsSolid},
      {lmSpade, true, kFG, kBG, bsSolid},
      {lmCircle, false, kFG, kBG, bsSolid},
      {lmCircle, true, kFG, kBG, bsClear},
      {lmUserDef, false, kPen, kBrush, bsClear},
      {TLandMarkElement(12), false, kFG, kBrush, bsClear},
  };
  for (const TState& s : cases) {
    TBitmap b;
    TCanvas* c = Blank(b, 32, 32).Canvas();
    c->Pen()->SetColor(kPen);
    c->Brush()->SetColor(kBrush);
    c->Brush()->SetStyle(bsClear);
    DrawSymbol(c, 16, 16, {s.Kind, 5, 30, 9, s.Transparent});
    const std::string what = Describe({s.Kind, 5, 30, 9, s.Transparent});
    EXPECT_EQ(c->Pen()->Color(), s.Pen) << what;
    EXPECT_EQ(c->Brush()->Color(), s.Brush) << what;
    EXPECT_EQ(c->Brush()->Style(), s.Style) << what;
  }
}

// Under an xor pen every line of the drawing steps shows, overlaps cancel:
// the nine halo copies of each stroke and the two foreground strokes are
// drawn one by one (the centre, covered by both strokes, keeps the
// background's parity). Other pens take the same literal path.
TEST(LandMarkSymbols, XorPenShowsEveryHaloCopy) {
  HeadlessApp();
  for (TLandMarkElement kind : {lmPlus, lmCross})
    for (int32_t size : {0, 1, 4}) {
      const int64_t s = size;
      // The two strokes of the sign, as pixel predicates on the offset.
      auto stroke = [&](int k, int64_t u, int64_t v) {
        if (kind == lmPlus) return k == 0 ? u == 0 && std::abs(v) <= s : v == 0 && std::abs(u) <= s;
        return std::abs(u) <= s && v == (k == 0 ? u : -u);
      };
      TBitmap got, want;
      for (TBitmap* b : {&got, &want}) {
        b->SetPixelFormat(pf24bit);
        b->SetSize(24, 24);
        b->Canvas()->Brush()->SetColor(0);
        b->Canvas()->FillRect(Rect(0, 0, 24, 24));
      }
      got.Canvas()->Pen()->SetMode(pmXor);
      DrawSymbol(got.Canvas(), 12, 12, {kind, size, 0, 0, false});
      TReference(want).Each(12, 12, [&](int64_t dx, int64_t dy) -> std::optional<TColor> {
        TColor c = 0;
        for (int k = 0; k < 2; ++k) {
          for (int64_t i = -1; i <= 1; ++i)
            for (int64_t j = -1; j <= 1; ++j)
              if (stroke(k, dx - i, dy - j)) c ^= kBG;
          if (stroke(k, dx, dy)) c ^= kFG;
        }
        return c;
      });
      EXPECT_TRUE(SamePicture(got, want)) << Describe({kind, size});
    }
}

// A transparent circle leaves the brush clear; the next filled symbol on the
// same canvas sets its own solid brush.
TEST(LandMarkSymbols, FilledSymbolAfterTransparentCircleIsFilled) {
  HeadlessApp();
  for (TLandMarkElement kind : {lmSquare, lmCircle, lmTriangle, lmSpade}) {
    TBitmap b;
    TCanvas* c = Blank(b, 40, 20).Canvas();
    DrawSymbol(c, 10, 10, {lmCircle, 6, 0, 0, true});
    EXPECT_EQ(c->Pixels(10, 10), kPaper);
    DrawSymbol(c, 30, 10, {kind, 6, 0, 0, false});
    EXPECT_EQ(c->Pixels(30, 10), kBG) << "kind " << int{kind};
  }
}

// Sizes and lengths up to the 32-bit limits: nothing overflows, the visible
// part is what the steps give (the cross's diagonals keep their slope), and
// symbols at the edge of the coordinate range draw nothing on the surface.
TEST(LandMarkSymbols, ExtremeSizesAndPositionsStaySound) {
  HeadlessApp();
  const TSymbolCase huge[] = {
      {lmPlus, INT32_MAX},
      {lmCross, INT32_MAX},
      {lmSquare, INT32_MAX},
      {lmCrossBox, INT32_MAX, 0, 0, true},
      {lmArrowFrom, 3, 90, INT32_MAX, true},
      {lmArrowTo, 3, 180, INT32_MAX, true},
  };
  for (const TSymbolCase& c : huge) EXPECT_TRUE(MatchesReference(c, 21, 17, 41, 31));

  const TPoint edges[] = {
      {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 5}, {5, INT32_MIN}};
  for (TPoint p : edges)
    for (TLandMarkElement kind : kAllKinds)
      for (int32_t size : {8, INT32_MAX, INT32_MIN}) {
        const TSymbolCase c{kind, size, 45, size, false};
        TBitmap b;
        DrawSymbol(Blank(b, 16, 16).Canvas(), p.X, p.Y, c);
        TBitmap blank;
        EXPECT_TRUE(SamePicture(b, Blank(blank, 16, 16))) << Describe(c);
      }
}

TEST(LandMarkSymbols, NullCanvasDrawsNothing) {
  for (TLandMarkElement kind : kAllKinds)
    EXPECT_NO_THROW(DrawLandMarkSymbolOnCanvas(nullptr, 5, 5, kind, kFG, kBG, 8, 0, 10, false));
}

}  // namespace
}  // namespace zyl::test
