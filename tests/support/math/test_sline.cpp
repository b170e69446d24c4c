// TSLine: clipping an infinite line to a box, including lines along edges,
// through corners, either box orientation and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/zyl_sline.h"

namespace zyl {
namespace {

struct TClipCase {
  const char* Name;
  double Ax, Ay, Bx, By;            // two points of the line
  double Left, Top, Right, Bottom;  // the box
  bool Hit;
  double x1, y1, x2, y2;  // expected ends when Hit
};

// Box of a 100 x 50 view in screen coordinates unless a case says otherwise.
const TClipCase kClipCases[] = {
    {"horizontal", -10, 20, 10, 20, 0, 0, 100, 50, true, 0, 20, 100, 20},
    {"vertical", 30, -5, 30, 5, 0, 0, 100, 50, true, 30, 0, 30, 50},
    {"diagonal", 0, 0, 1, 1, 0, 0, 100, 50, true, 0, 0, 50, 50},
    {"direction kept", 1, 1, 0, 0, 0, 0, 100, 50, true, 50, 50, 0, 0},
    {"points outside the box", -100, -75, 300, 125, 0, 0, 100, 50, true, 50, 0, 100, 25},
    {"steep", 10, -1000, 11, 1000, 0, 0, 100, 50, true, 10.5, 0, 10.525, 50},
    {"box corners swapped", 0, 0, 1, 1, 100, 50, 0, 0, true, 0, 0, 50, 50},
    {"box with top above bottom", 0, 0, 1, 1, 0, 50, 100, 0, true, 0, 0, 50, 50},
    {"along the top edge", 5, 0, 6, 0, 0, 0, 100, 50, true, 0, 0, 100, 0},
    {"along the right edge", 100, 70, 100, 60, 0, 0, 100, 50, true, 100, 50, 100, 0},
    {"touching a corner", -10, 10, 10, -10, 0, 0, 100, 50, true, 0, 0, 0, 0},
    {"passing a corner", -10, 9, 9, -10, 0, 0, 100, 50, false, 0, 0, 0, 0},
    {"horizontal above", 0, -0.001, 1, -0.001, 0, 0, 100, 50, false, 0, 0, 0, 0},
    {"vertical right of", 100.5, 0, 100.5, 1, 0, 0, 100, 50, false, 0, 0, 0, 0},
    {"box of zero width", -10, 20, 10, 20, 10, 0, 10, 50, true, 10, 20, 10, 20},
};

TEST(SLineTest, ClipBoxTable) {
  for (const TClipCase& c : kClipCases) {
    TSLine L;
    ASSERT_TRUE(L.LineFrom2Points(c.Ax, c.Ay, c.Bx, c.By)) << c.Name;
    double x1 = -7, y1 = -7, x2 = -7, y2 = -7;
    ASSERT_EQ(L.ClipBox(c.Left, c.Top, c.Right, c.Bottom, x1, y1, x2, y2), c.Hit) << c.Name;
    if (c.Hit) {
      EXPECT_DOUBLE_EQ(x1, c.x1) << c.Name;
      EXPECT_DOUBLE_EQ(y1, c.y1) << c.Name;
      EXPECT_DOUBLE_EQ(x2, c.x2) << c.Name;
      EXPECT_DOUBLE_EQ(y2, c.y2) << c.Name;
    } else {
      EXPECT_EQ(x1, -7) << c.Name << ": outputs must stay unchanged on a miss";
      EXPECT_EQ(y2, -7) << c.Name;
    }
  }
}

TEST(SLineTest, ClippedEndsLieExactlyOnTheBox) {
  // Lines at many angles through a view: each end must sit on an edge, with
  // that edge's coordinate exact however the line parameter was rounded.
  const double W = 1234.5, H = 987.25;
  auto OnEdge = [&](double x, double y) {
    const bool Inside = x >= 0 && x <= W && y >= 0 && y <= H;
    return Inside && (x == 0 || x == W || y == 0 || y == H);
  };
  for (int i = 0; i < 63; ++i) {
    const double Angle = 0.1 * i, Cx = W * 0.43 + i, Cy = H * 0.52 - i;
    TSLine L;
    ASSERT_TRUE(L.LineFrom2Points(Cx, Cy, Cx + 0.7 * std::cos(Angle), Cy + 0.7 * std::sin(Angle)));
    double x1, y1, x2, y2;
    ASSERT_TRUE(L.ClipBox(0, 0, W, H, x1, y1, x2, y2)) << i;
    EXPECT_TRUE(OnEdge(x1, y1)) << i << ": " << x1 << ", " << y1;
    EXPECT_TRUE(OnEdge(x2, y2)) << i << ": " << x2 << ", " << y2;
    // The ends are ordered along the line's direction.
    EXPECT_GT((x2 - x1) * std::cos(Angle) + (y2 - y1) * std::sin(Angle), 0) << i;
  }
}

TEST(SLineTest, UndefinedLinesAndBoxesNeverClip) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  TSLine L;
  double x1 = 1, y1 = 2, x2 = 3, y2 = 4;
  EXPECT_FALSE(L.ClipBox(0, 0, 10, 10, x1, y1, x2, y2));  // never set

  EXPECT_FALSE(L.LineFrom2Points(5, 5, 5, 5));
  EXPECT_FALSE(L.Defined());
  EXPECT_FALSE(L.ClipBox(0, 0, 10, 10, x1, y1, x2, y2));
  EXPECT_FALSE(L.LineFrom2Points(kNaN, 0, 1, 1));
  EXPECT_FALSE(L.LineFrom2Points(0, 0, kInf, 1));
  EXPECT_FALSE(L.LineFrom2Points(-1e308, 0, 1e308, 0));  // direction overflows
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y2, 4);

  ASSERT_TRUE(L.LineFrom2Points(0, 0, 1, 1));
  EXPECT_FALSE(L.ClipBox(0, kNaN, 10, 10, x1, y1, x2, y2));
  EXPECT_FALSE(L.ClipBox(0, 0, kInf, 10, x1, y1, x2, y2));
}

}  // namespace
}  // namespace zyl
