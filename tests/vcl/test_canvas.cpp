// Pixel semantics of TCanvas: midpoint lines without end pixel, pen styles,
// box exclusion of Rectangle and Ellipse, pen modes that cancel out exactly,
// far-away coordinates, pixels and text.
#include <chrono>
#include <functional>
#include <set>
#include <utility>

#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// Pixels that differ from white.
Pixels Drawn(TBitmap& b) {
  // Scans all Height() rows and Width() columns and keeps the coordinates of each pixel that is
  // not clWhite. A figure painted in white therefore leaves no trace in the result.
  Pixels s;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Canvas()->Pixels(x, y) != clWhite) s.insert({x, y});
  return s;
}

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This is called first in SetUp, before the pixel format and size of the fixture's bitmap are
    // set.
    test::UseHeadlessQt();
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(40, 30);
  }
  TBitmap bmp;
  // Members are initialised in declaration order, so bmp already exists when Canvas() is called
  // here. Every test then draws on a fresh white 40x30 24-bit bitmap.
  TCanvas* c = bmp.Canvas();
};

TEST_F(CanvasTest, NewBitmapIsWhiteAndOutsidePixelsAreInvalid) {
  EXPECT_EQ(c->Pixels(0, 0), clWhite);
  EXPECT_EQ(c->Pixels(39, 29), clWhite);
  // Column 40 is one past the last column of the 40-wide bitmap. Like x = -1, it reads back as
  // 0xFFFFFFFF rather than as a colour.
  EXPECT_EQ(c->Pixels(40, 0), 0xFFFFFFFFu);
  EXPECT_EQ(c->Pixels(-1, 5), 0xFFFFFFFFu);
  c->SetPixels(40, 0, clRed);  // ignored
  // An arbitrary colour written inside the bitmap must read back unchanged through the 24-bit
  // format.
  c->SetPixels(3, 4, 0x123456);
  EXPECT_EQ(c->Pixels(3, 4), 0x123456u);
}

// MoveTo(A) then LineTo(B) must paint exactly Expected, and nothing else.
struct LineCase {
  TPoint A, B;
  Pixels Expected;
};

TEST_F(CanvasTest, LineToIsTheMidpointLineWithoutItsEndPixel) {
  // Worked example: from (0,0) to (5,2) the exact y is 2x/5, which rounds to 0, 0, 1, 1, 2 for x =
  // 0..4. The end pixel (5,2) is left out. Reversed, the line starts at (5,2) and omits (0,0), so
  // the two sets differ. The zero-length line paints nothing.
  const LineCase cases[] = {
      {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{5, 2}, {0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}}},
      {{2, 1}, {2, 5}, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {{3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}}},
      {{1, 0}, {3, 7}, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}}},
      {{6, 6}, {6, 6}, {}},
  };
  for (const LineCase& lc : cases) {
    // The canvas is reset to white before each case so that Drawn sees only that case's line.
    // FillRect paints with the brush, so the brush colour is set to white.
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 30));
    c->MoveTo(lc.A.X, lc.A.Y);
    c->LineTo(lc.B.X, lc.B.Y);
    EXPECT_EQ(Drawn(bmp), lc.Expected)
        << lc.A.X << "," << lc.A.Y << " -> " << lc.B.X << "," << lc.B.Y;
    // The pen ends at B even though B itself is not painted, and this includes the zero-length
    // case.
    EXPECT_EQ(c->PenPos(), lc.B);
  }
}

TEST_F(CanvasTest, DotAndDashPatternsPaintGapsWithASolidBrushOnly) {
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetColor(clRed);
  c->MoveTo(0, 0);
  c->LineTo(12, 0);
  // With psDot, each 6-pixel period has 3 pen pixels (default black) followed by 3 gap pixels. The
  // solid red brush fills those gaps.
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(c->Pixels(x, 0), (x % 6) < 3 ? clBlack : clRed) << x;
  // x = 12 is the end pixel of the line, so it stays untouched.
  EXPECT_EQ(c->Pixels(12, 0), clWhite);
  // A clear brush leaves the gaps as they were, so they stay white. psDash repeats 18 pen pixels
  // then 6 gap pixels.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetStyle(psDash);
  c->MoveTo(0, 2);
  c->LineTo(30, 2);
  for (int32_t x = 0; x < 30; ++x)
    EXPECT_EQ(c->Pixels(x, 2), (x % 24) < 18 ? clBlack : clWhite) << x;
  // The pattern runs on across joined segments.
  c->MoveTo(0, 4);
  c->LineTo(10, 4);
  // The second segment starts at x = 10, inside the first dash. The expectation keeps using x % 24
  // from x = 0, so the pattern's phase must carry on across the joint instead of restarting.
  c->LineTo(30, 4);
  for (int32_t x = 0; x < 30; ++x)
    EXPECT_EQ(c->Pixels(x, 4), (x % 24) < 18 ? clBlack : clWhite) << x;
}

TEST_F(CanvasTest, RectangleCoversItsBoxWithoutRightAndBottomEdge) {
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetColor(clRed);
  // The box 2..8 by 3..7 covers columns 2..7 and rows 3..6. The outline takes the outermost of
  // these, and the brush fills the inside.
  c->Rectangle(2, 3, 8, 7);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      TColor want = clWhite;
      if (x >= 2 && x < 8 && y >= 3 && y < 7)
        want = (x == 2 || x == 7 || y == 3 || y == 6) ? clBlue : clRed;
      EXPECT_EQ(c->Pixels(x, y), want) << x << "," << y;
    }
  // A clear pen fills one pixel less to the right and bottom.
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 40, 30));
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clLime);
  // Rect(10, 10, 14, 13) with no pen fills only columns 10..12 and rows 10..11, which is 3 by 2
  // pixels.
  c->Rectangle(Rect(10, 10, 14, 13));
  Pixels want;
  for (int32_t y = 10; y < 12; ++y)
    for (int32_t x = 10; x < 13; ++x) want.insert({x, y});
  EXPECT_EQ(Drawn(bmp), want);
}

TEST_F(CanvasTest, EllipseStaysInsideItsBoxAndIsSymmetric) {
  // The three cases are an ordinary box, a box one column wide, and the whole bitmap.
  for (const TRect r : {Rect(3, 4, 20, 15), Rect(10, 2, 11, 9), Rect(0, 0, 40, 30)}) {
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clBlack);
    c->FillRect(Rect(0, 0, 40, 30));
    c->Brush()->SetColor(clRed);
    c->Ellipse(r);
    const Pixels d = Drawn(bmp);
    // The start values lie outside any coordinate of the bitmap, so the first drawn pixel replaces
    // them. An empty drawing would give a rectangle that cannot equal r.
    int32_t l = 99, t = 99, rr = -1, b = -1;
    for (auto [x, y] : d) {
      l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), b = std::max(b, y);
      // The mirror of x within the box is Left + Right - 1 - x. For Rect(3, 4, 20, 15), x = 3 maps
      // to 19, which is the last column.
      EXPECT_TRUE(d.count({r.Left + r.Right - 1 - x, y})) << "mirror x " << x << "," << y;
      EXPECT_TRUE(d.count({x, r.Top + r.Bottom - 1 - y})) << "mirror y " << x << "," << y;
    }
    EXPECT_EQ(Rect(l, t, rr + 1, b + 1), r);
    // The one-column box has no interior, so it is skipped. For Rect(3, 4, 20, 15) the centre
    // checked is (11, 9), which must be red fill, while (3, 9) on the left edge must be black
    // outline.
    if (r.Width() > 2 && r.Height() > 2) {
      EXPECT_EQ(c->Pixels((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), clRed);
      EXPECT_EQ(c->Pixels(r.Left, (r.Top + r.Bottom) / 2), clBlack);
    }
  }
}

TEST_F(CanvasTest, PolygonFillsInsideAndOutlinesEveryEdge) {
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetColor(clRed);
  // Unlike Rectangle, the polygon's outline runs through its vertices, so column 12 and row 8 are
  // painted. Column 13 and row 9 are not.
  c->Polygon({{2, 2}, {12, 2}, {12, 8}, {2, 8}});
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
  EXPECT_EQ(c->Pixels(12, 8), clBlue);  // a closed outline sets every vertex
  EXPECT_EQ(c->Pixels(12, 5), clBlue);
  EXPECT_EQ(c->Pixels(7, 5), clRed);
  EXPECT_EQ(c->Pixels(13, 5), clWhite);
  EXPECT_EQ(c->Pixels(7, 9), clWhite);
}

// Every figure drawn twice in an exclusive-or mode leaves the picture as it was.
TEST_F(CanvasTest, XorAndNotXorFiguresDrawnTwiceRestoreThePicture) {
  using Figure = std::function<void(TCanvas*)>;
  const std::pair<const char*, Figure> figures[] = {
      {"line", [](TCanvas* k) { k->MoveTo(1, 1), k->LineTo(37, 22); }},
      {"polyline joints",
       [](TCanvas* k) {
         k->Polyline({{2, 2}, {30, 2}, {30, 20}, {2, 20}, {2, 2}, {25, 15}});
       }},
      {"rectangle", [](TCanvas* k) { k->Rectangle(5, 5, 25, 18); }},
      {"thin rectangle", [](TCanvas* k) { k->Rectangle(5, 5, 6, 18); }},
      {"ellipse", [](TCanvas* k) { k->Ellipse(3, 4, 33, 27); }},
      {"polygon",
       [](TCanvas* k) {
         k->Polygon({{1, 1}, {35, 5}, {20, 28}, {30, 2}});
       }},
      {"dashed rectangle",
       [](TCanvas* k) { k->Pen()->SetStyle(psDash), k->Rectangle(2, 2, 38, 28); }},
      {"wide line", [](TCanvas* k) { k->Pen()->SetWidth(5), k->MoveTo(3, 3), k->LineTo(30, 25); }},
      {"wide polyline",
       [](TCanvas* k) {
         k->Pen()->SetWidth(4), k->Polyline({{3, 3}, {30, 4}, {10, 25}});
       }},
      {"wide rectangle", [](TCanvas* k) { k->Pen()->SetWidth(3), k->Rectangle(4, 4, 30, 20); }},
      {"wide ellipse", [](TCanvas* k) { k->Pen()->SetWidth(4), k->Ellipse(4, 4, 30, 26); }},
  };
  for (TPenMode mode : {pmXor, pmNotXor}) {
    for (const auto& [name, draw] : figures) {
      for (TBrushStyle brush : {bsClear, bsSolid}) {
        // Every run starts from the same call with the same arguments, and the result is recorded
        // as the reference picture.
        test::FillNoise(bmp, 7);
        const auto before = test::PixelsOf(bmp);
        for (int pass = 0; pass < 2; ++pass) {
          // Several figures change the pen's width or style inside draw. Resetting before each
          // pass gives both passes identical settings, which the second pass needs in order to
          // cancel the first.
          c->Pen()->SetWidth(1);
          c->Pen()->SetStyle(psSolid);
          c->Pen()->SetMode(mode);
          c->Pen()->SetColor(0x3060C0);
          c->Brush()->SetColor(0x0F0F0F);
          c->Brush()->SetStyle(brush);
          draw(c);
          if (pass == 0) {
            // The first pass must change something, or the restore check below would pass on a
            // figure that draws nothing.
            EXPECT_NE(test::PixelsOf(bmp), before) << name;
          }
        }
        // The mode is printed as a number so that pmXor and pmNotXor failures can be told apart.
        EXPECT_EQ(test::PixelsOf(bmp), before) << name << " mode " << int(mode);
      }
    }
  }
}

TEST_F(CanvasTest, XorPolylineSetsEachJointOnce) {
  c->Brush()->SetColor(clBlack);
  // On black, XOR with white turns a pixel white after an odd number of paints and black after an
  // even number. A joint shared by two segments shows black if both segments painted it.
  c->FillRect(Rect(0, 0, 40, 30));
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->Polyline({{2, 2}, {10, 2}, {10, 9}, {2, 9}, {2, 2}});
  // (6, 2) is an ordinary point in the middle of a segment and serves as a control. (2, 2) is both
  // the first and the last point of the closed outline.
  for (TPoint p : {TPoint{2, 2}, TPoint{10, 2}, TPoint{10, 9}, TPoint{2, 9}, TPoint{6, 2}})
    EXPECT_EQ(c->Pixels(p.X, p.Y), clWhite) << p.X << "," << p.Y;
}

TEST_F(CanvasTest, FarAwayCoordinatesCostOnlyTheVisiblePart) {
  // Spans such as 2000000000 - (-2000000000) = 4000000000 do not fit in int32_t. The time bound
  // requires the work to depend on the 40x30 visible area, not on the length of the figures.
  const auto t0 = std::chrono::steady_clock::now();
  c->MoveTo(-2000000000, 5);
  c->LineTo(2000000000, 5);
  c->MoveTo(-2000000000, -1500000000);
  c->LineTo(2000000000, 1500000000);  // passes through (0, 0) with slope 3/4
  c->Brush()->SetColor(clRed);
  c->Rectangle(-2000000000, 20, 2000000000, 2000000000);
  c->Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  c->Polygon({{-2000000000, 0}, {2000000000, 0}, {0, 2000000000}});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 40, 30));
  c->MoveTo(-2000000000, 5);
  c->LineTo(2000000000, 5);
  // The horizontal line at y = 5 must cover all 40 visible columns.
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(c->Pixels(x, 5), clBlack);
  c->MoveTo(-2000000000, -1500000000);
  c->LineTo(2000000000, 1500000000);
  // The points (0,0), (4,3) and (8,6) lie exactly on y = 3x/4, so the clipped line must still hit
  // them.
  EXPECT_EQ(c->Pixels(0, 0), clBlack);
  EXPECT_EQ(c->Pixels(4, 3), clBlack);
  EXPECT_EQ(c->Pixels(8, 6), clBlack);
}

TEST_F(CanvasTest, FillRectUsesTheBrushAndIgnoresThePenMode) {
  c->Pen()->SetMode(pmXor);
  c->Brush()->SetColor(clNavy);
  // Rect(5, 5, 7, 6) covers only (5,5) and (6,5). Navy XORed with white would not read back as
  // navy, so an exact navy pixel shows that the pen mode played no part.
  c->FillRect(Rect(5, 5, 7, 6));
  EXPECT_EQ(Drawn(bmp), (Pixels{{5, 5}, {6, 5}}));
  EXPECT_EQ(c->Pixels(5, 5), clNavy);
  c->Brush()->SetStyle(bsClear);
  c->FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(c->Pixels(0, 0), clWhite);
}

TEST_F(CanvasTest, TextIsMeasuredDrawnAndTurned) {
  bmp.SetSize(200, 200);
  c->Font()->SetSize(12);
  // w and h are measured at size 12 and are reused below as the expected text cell.
  const int32_t w = c->TextWidth(u"Hamburg"), h = c->TextHeight(u"Hamburg");
  EXPECT_GT(w, 30);
  EXPECT_GT(h, 10);
  EXPECT_LT(h, 40);
  EXPECT_GT(c->TextWidth(u"Hamburg Hamburg"), w);

  c->Brush()->SetStyle(bsClear);
  c->Font()->SetQuality(fqNonAntialiased);
  c->Font()->SetColor(clRed);
  c->TextOut(100, 100, u"Hamburg");
  c->Font()->SetSize(30);  // the pen position follows the font the text was written in
  // The advance is w, the width at size 12, even though the font is now 30.
  EXPECT_EQ(c->PenPos(), (TPoint{100 + w, 100}));
  // The font returns to 12 so that the turned text below has the measured w and h.
  c->Font()->SetSize(12);
  int32_t minY = 999, maxY = -1, minX = 999;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const TColor p = c->Pixels(x, y);
      if (p == clWhite) continue;
      EXPECT_EQ(p, clRed) << "non-antialiased text uses the font colour only";
      minY = std::min(minY, y), maxY = std::max(maxY, y), minX = std::min(minX, x);
    }
  EXPECT_GE(minY, 100);
  // With (100, 100) as the top-left of the cell, every glyph pixel lies in rows 100 to 100 + h -
  // 1.
  EXPECT_LT(maxY, 100 + h);
  EXPECT_GE(minX, 100);

  // Turned by 90 degrees the text runs upwards from (100, 100).
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 200, 200));
  c->Brush()->SetStyle(bsClear);
  // 900 is 90 degrees in tenths of a degree.
  c->Font()->SetOrientation(900);
  c->TextOut(100, 100, u"Hamburg");
  minY = 999, maxY = -1, minX = 999;
  int32_t maxX = -1;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (c->Pixels(x, y) != clWhite)
        minY = std::min(minY, y), maxY = std::max(maxY, y), minX = std::min(minX, x),
        maxX = std::max(maxX, x);
  EXPECT_LE(maxY, 100);
  // The text extends more than half its width above row 100. It stays in columns 100 up to 100 + h
  // - 1.
  EXPECT_LT(minY, 100 - w / 2);
  EXPECT_GE(minX, 100);
  EXPECT_LT(maxX, 100 + h);

  // A solid brush fills the text cell behind the glyphs.
  c->Font()->SetOrientation(0);
  // The style was left at bsClear above and no SetStyle follows, yet yellow is expected. Setting
  // the colour must therefore make the brush solid again.
  c->Brush()->SetColor(clYellow);
  c->TextOut(10, 10, u"Hamburg");
  EXPECT_EQ(c->Pixels(10, 10), clYellow);
  // This is the last pixel of the w by h cell; the next check looks at the first pixel to its
  // right.
  EXPECT_EQ(c->Pixels(10 + w - 1, 10 + h - 1), clYellow);
  EXPECT_EQ(c->Pixels(10 + w, 10), clWhite);
}

TEST(FreeCanvas, AcceptsEveryCallAndDrawsNothing) {
  test::UseHeadlessQt();
  // A canvas with no bitmap behind it still moves the pen and measures text. Pixel reads report
  // the out-of-range value.
  TCanvas c;
  c.MoveTo(1, 1);
  c.LineTo(5, 5);
  c.Rectangle(0, 0, 5, 5);
  c.Ellipse(0, 0, 5, 5);
  c.TextOut(3, 4, u"x");
  EXPECT_EQ(c.PenPos(), (TPoint{3 + c.TextWidth(u"x"), 4}));
  EXPECT_EQ(c.Pixels(0, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zyl
