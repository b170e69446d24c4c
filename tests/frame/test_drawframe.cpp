// DrawFrame: the ring colours of every style, small and inverted boxes, and
// the canvas state left as it was.
#include <gtest/gtest.h>

#include "platform/vcl/zyl_bitmap.h"
#include "support/zyl_drawframe.h"

namespace zyl {
namespace {

constexpr TColor kHi = 0x111111, kLight = 0x222222, kShadow = 0x333333, kDark = 0x444444,
                 kFrame = 0x555555, kBack = 0xABCDEF;

struct FrameCase {
  TFrameStyle Style;
  TColor OuterTl, OuterBr, InnerTl, InnerBr;  // inner kBack: no inner ring
};

TEST(DrawFrame, EveryStyleColoursItsRings) {
  const FrameCase cases[] = {
      {fsNone, kBack, kBack, kBack, kBack},     {fsSimple, kFrame, kFrame, kBack, kBack},
      {fsLowered, kShadow, kHi, kDark, kLight}, {fsRaised, kLight, kDark, kHi, kShadow},
      {fsEmbossed, kHi, kShadow, kShadow, kHi}, {fsEngraved, kShadow, kHi, kHi, kShadow},
  };
  for (const FrameCase& fc : cases) {
    TBitmap b;
    b.SetSize(12, 9);
    b.Canvas()->Brush()->SetColor(kBack);
    b.Canvas()->FillRect(Rect(0, 0, 12, 9));
    DrawFrame(b.Canvas(), fc.Style, 1, 1, 10, 7, kHi, kLight, kShadow, kDark, kFrame);
    TCanvas* c = b.Canvas();
    const int s = fc.Style;
    // Outer ring on the box edge: top-left corner and edges, then the others.
    EXPECT_EQ(c->Pixels(1, 1), fc.OuterTl) << s;
    EXPECT_EQ(c->Pixels(5, 1), fc.OuterTl) << s;
    EXPECT_EQ(c->Pixels(1, 4), fc.OuterTl) << s;
    EXPECT_EQ(c->Pixels(10, 1), fc.OuterBr) << s;  // top-right corner
    EXPECT_EQ(c->Pixels(1, 7), fc.OuterBr) << s;   // bottom-left corner
    EXPECT_EQ(c->Pixels(5, 7), fc.OuterBr) << s;
    EXPECT_EQ(c->Pixels(10, 4), fc.OuterBr) << s;
    EXPECT_EQ(c->Pixels(2, 2), fc.InnerTl) << s;
    EXPECT_EQ(c->Pixels(9, 6), fc.InnerBr) << s;
    EXPECT_EQ(c->Pixels(5, 4), kBack) << s;  // inside untouched
    EXPECT_EQ(c->Pixels(0, 0), kBack) << s;  // outside untouched
    EXPECT_EQ(c->Pixels(11, 8), kBack) << s;
  }
}

TEST(DrawFrame, KeepsCanvasStateAndSurvivesOddBoxes) {
  TBitmap b;
  b.SetSize(6, 6);
  TCanvas* c = b.Canvas();
  c->Pen()->SetMode(pmXor);
  c->Brush()->SetColor(0x010203);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(4, 5);
  DrawFrame(c, fsRaised, 0, 0, 5, 5, kHi, kLight, kShadow, kDark, kFrame);
  EXPECT_EQ(c->Pixels(0, 0), kLight);  // copy mode despite the xor pen
  EXPECT_EQ(c->Brush()->Color(), 0x010203u);
  EXPECT_EQ(c->Brush()->Style(), bsClear);
  EXPECT_EQ(c->Pen()->Mode(), pmXor);
  EXPECT_EQ(c->PenPos(), (TPoint{4, 5}));
  // A one-pixel box, an inverted box and a null canvas.
  DrawFrame(c, fsLowered, 2, 2, 2, 2, kHi, kLight, kShadow, kDark, kFrame);
  EXPECT_EQ(c->Pixels(2, 2), kHi);
  DrawFrame(c, fsSimple, 4, 4, 3, 3, kHi, kLight, kShadow, kDark, kFrame);
  EXPECT_EQ(c->Pixels(3, 3), 0xFFFFFFu);
  DrawFrame(nullptr, fsSimple, 0, 0, 5, 5, kHi, kLight, kShadow, kDark, kFrame);
}

}  // namespace
}  // namespace zyl
