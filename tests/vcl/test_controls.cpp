// Controls without any window: bounds, alignment of children, resize
// events, painting into the surface, mouse dispatch, owners and names.
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

// Each Paint call is counted, and a known picture is drawn so that tests can tell whether a
// repaint happened.
class Painter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(clNavy);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    Canvas()->Pen()->SetColor(clYellow);
    Canvas()->MoveTo(0, 0);
    // The diagonal of a 30x20 control passes (3, 2) because y = 2x/3. Its end pixel at the corner
    // is not drawn.
    Canvas()->LineTo(Width(), Height());
  }
};

TEST(Controls, AlignedChildrenShareTheClientArea) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  TCustomControl top(nullptr), client(nullptr), left(nullptr), hidden(nullptr), free(nullptr);
  top.SetHeight(33);
  top.SetAlign(alTop);
  left.SetWidth(20);
  left.SetAlign(alLeft);
  client.SetAlign(alClient);
  hidden.SetAlign(alTop);
  hidden.SetHeight(10);
  hidden.SetVisible(false);
  free.SetBounds(5, 6, 7, 8);
  // top, left and hidden take strips by their Align value, not in the order of SetParent. client
  // gets whatever remains, and free keeps its own bounds.
  for (TControl* c : std::initializer_list<TControl*>{&top, &client, &left, &hidden, &free})
    c->SetParent(&parent);
  EXPECT_EQ(parent.ControlCount(), 5);
  auto bounds = [](TControl& c) { return Bounds(c.Left(), c.Top(), c.Width(), c.Height()); };
  EXPECT_EQ(bounds(top), Bounds(0, 0, 200, 33));
  // left gets the full height below top: 100 - 33 = 67.
  EXPECT_EQ(bounds(left), Bounds(0, 33, 20, 67));
  EXPECT_EQ(bounds(client), Bounds(20, 33, 180, 67));
  EXPECT_EQ(bounds(free), Bounds(5, 6, 7, 8));
  // Resizing the parent or hiding the top child realigns the rest.
  parent.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(bounds(client), Bounds(20, 33, 280, 167));
  top.SetVisible(false);
  // A hidden aligned control takes no space, so left and client move up to row 0 and grow to the
  // full 200.
  EXPECT_EQ(bounds(client), Bounds(20, 0, 280, 200));
  EXPECT_EQ(client.Surface()->Width(), 280);  // the surface follows the size
  EXPECT_EQ(client.Surface()->Height(), 200);
}

TEST(Controls, ResizeEventsMayAdjustOrRefuseTheSize) {
  TCustomControl c(nullptr);
  std::vector<std::pair<int, int>> resized;
  c.SetOnResize([&](TObject*) { resized.push_back({c.Width(), c.Height()}); });
  // The handler gets the proposed size by reference. Raising h or clearing ok changes what
  // SetBounds applies.
  c.SetOnCanResize([](TObject*, int32_t& w, int32_t& h, bool& ok) {
    if (w > 500) ok = false;
    h = std::max(h, 10);
  });
  c.SetBounds(1, 2, 50, 4);
  c.SetBounds(3, 4, 600, 40);  // refused size, the move still happens
  c.SetLeft(9);                // no size change, no event
  // Only the first call resized: its height 4 was raised to 10. The refused 600-wide call changed
  // no size and so raised no event.
  EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{50, 10}}));
  EXPECT_EQ(Bounds(c.Left(), c.Top(), c.Width(), c.Height()), Bounds(9, 4, 50, 10));
}

TEST(Controls, PaintDrawsIntoTheSurfaceWhenAskedFor) {
  Painter p(nullptr);
  p.SetBounds(0, 0, 30, 20);
  EXPECT_EQ(p.Paints, 0);
  // Paint runs only through Update or Repaint; nothing was painted by SetBounds itself.
  p.Update();  // invalid since sized
  EXPECT_EQ(p.Paints, 1);
  p.Update();  // valid: nothing to do
  EXPECT_EQ(p.Paints, 1);
  EXPECT_EQ(p.Canvas()->Pixels(10, 1), clNavy);
  EXPECT_EQ(p.Canvas()->Pixels(3, 2), clYellow);
  p.Canvas()->SetPixels(10, 1, clRed);  // drawing outside Paint stays
  EXPECT_EQ(p.Canvas()->Pixels(10, 1), clRed);
  // Repaint paints even when nothing was invalidated, and so overwrites the red pixel.
  p.Repaint();
  EXPECT_EQ(p.Paints, 2);
  EXPECT_EQ(p.Canvas()->Pixels(10, 1), clNavy);
  p.SetWidth(40);  // growing invalidates
  p.Update();
  EXPECT_EQ(p.Paints, 3);
  EXPECT_EQ(p.Canvas()->Pixels(35, 1), clNavy);
}

TEST(Controls, MouseHandlersRaiseTheirEvents) {
  TCustomControl c(nullptr);
  std::vector<std::string> log;
  c.SetOnMouseDown([&](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
    EXPECT_EQ(s, &c);
    log.push_back("down " + std::to_string(b) + " " + std::to_string(sh) + " " + std::to_string(x) +
                  "," + std::to_string(y));
  });
  c.SetOnMouseMove([&](TObject*, TShiftState, int32_t x, int32_t y) {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  });
  c.SetOnMouseUp([&](TObject*, TMouseButton b, TShiftState, int32_t, int32_t) {
    log.push_back("up " + std::to_string(b));
  });
  c.SetOnClick([&](TObject*) { log.push_back("click"); });
  c.SetOnDblClick([&](TObject*) { log.push_back("dblclick"); });
  c.MouseDown(mbRight, ssShift | ssRight, 3, 4);
  c.MouseMove(0, 5, 6);
  c.MouseUp(mbRight, 0, 5, 6);
  c.Click();
  c.DblClick();
  EXPECT_EQ(log,
            (std::vector<std::string>{"down 1 17 3,4", "move 5,6", "up 1", "click", "dblclick"}));
}

TEST(Controls, WheelGoesToOnMouseWheelThenUpOrDown) {
  TCustomControl c(nullptr);
  std::vector<std::string> log;
  bool handleGeneral = false;
  c.SetOnMouseWheel([&](TObject*, TShiftState, int32_t d, TPoint, bool& h) {
    log.push_back("wheel " + std::to_string(d));
    h = handleGeneral;
  });
  c.SetOnMouseWheelUp([&](TObject*, TShiftState, TPoint p, bool& h) {
    log.push_back("up " + std::to_string(p.X));
    h = true;
  });
  c.SetOnMouseWheelDown([&](TObject*, TShiftState, TPoint, bool&) { log.push_back("down"); });
  // OnMouseWheel runs first. If it leaves handled false, a positive delta goes to OnMouseWheelUp
  // and a negative one to OnMouseWheelDown, and that handler's flag becomes the result.
  EXPECT_TRUE(c.DoMouseWheel(0, 120, {7, 8}));
  // The down handler never sets its flag, so the call reports false.
  EXPECT_FALSE(c.DoMouseWheel(0, -240, {7, 8}));
  handleGeneral = true;
  // The general handler now sets handled, so the up handler is not called.
  EXPECT_TRUE(c.DoMouseWheel(0, 120, {7, 8}));
  EXPECT_EQ(log,
            (std::vector<std::string>{"wheel 120", "up 7", "wheel -240", "down", "wheel 120"}));
}

TEST(Controls, OwnerFreesItsControlsAndChildrenLeaveTheirParent) {
  auto* owner = new TComponent(nullptr);
  auto* panel = new TCustomControl(owner);
  panel->SetName(u"Panel1");
  auto* child = new TCustomControl(owner);
  child->SetParent(panel);
  auto* early = new TCustomControl(owner);
  early->SetParent(panel);
  EXPECT_EQ(panel->ControlCount(), 2);
  delete early;  // leaves its parent and its owner
  EXPECT_EQ(panel->ControlCount(), 1);
  // The owner held three controls and now holds two. Panel1 is still first.
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0)->Name(), u"Panel1");
  delete owner;  // frees panel and child in either order without dangling links
}

}  // namespace
}  // namespace zyl
