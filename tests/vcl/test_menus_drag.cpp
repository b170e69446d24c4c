// Without any window: menu item trees, popup menus shown by a right-button
// release, hints that follow the parent, the posted-input loop, and drag
// and drop between controls driven by posted or direct mouse input.
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

using A = TApplication;
using Log = std::vector<std::string>;

std::string Str(const String& s) { return std::string(s.begin(), s.end()); }

// ---------------------------------------------------------------------------
// Menu items

TEST(Menus, ItemTreeKeepsOrderAndOwnership) {
  TPopupMenu menu(nullptr);
  TMenuItem* root = menu.Items();
  auto* open = new TMenuItem(nullptr);
  auto* save = new TMenuItem(nullptr);
  auto* sub = new TMenuItem(&menu);  // owned by the menu as well: freed once
  auto* deep = new TMenuItem(nullptr);
  root->Add(open);
  root->Add(save);
  root->Insert(1, sub);
  sub->Add(deep);
  EXPECT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(1), sub);
  EXPECT_EQ(deep->Parent(), sub);
  EXPECT_EQ(root->IndexOf(save), 2);
  // Moving an item within the same parent or to another one.
  root->Insert(0, save);
  EXPECT_EQ(root->IndexOf(save), 0);
  EXPECT_EQ(root->Count(), 3);
  sub->Add(open);
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(open->Parent(), sub);
  // A cycle, a null item and bad indexes are refused with the item's name.
  root->SetName(u"Root");
  EXPECT_THROW(deep->Add(sub), EMenuError);
  EXPECT_THROW(sub->Add(sub), EMenuError);
  EXPECT_THROW(root->Add(nullptr), EMenuError);
  try {
    root->Items(5);
    ADD_FAILURE() << "no error";
  } catch (const EMenuError& e) {
    EXPECT_EQ(Str(e.Message()), "Menu item \"Root\": index 5 out of range");
  }
  EXPECT_THROW(root->Insert(3, new TMenuItem(&menu)), EMenuError);
  // Remove gives the item back; Delete frees it; an item freed first leaves.
  sub->Remove(deep);
  EXPECT_EQ(deep->Parent(), nullptr);
  EXPECT_EQ(sub->Count(), 1);
  delete deep;
  sub->Delete(0);  // open
  EXPECT_EQ(sub->Count(), 0);
  root->Add(new TMenuItem(nullptr));
  delete sub;  // owned by the menu and held by root: leaves both
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(menu.ComponentCount(), 1);  // the refused insert's item
}

TEST(Menus, ClickRaisesOnClickOnlyWhenEnabled) {
  TMenuItem item(nullptr);
  int clicks = 0;
  item.SetOnClick([&](TObject* s) {
    EXPECT_EQ(s, &item);
    ++clicks;
  });
  item.Click();
  item.SetEnabled(false);
  item.Click();
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------
// Popup menus without a display

TEST(Menus, RightReleaseInsideShowsThePopupMenu) {
  TWinControl form(nullptr);
  form.SetBounds(100, 50, 300, 200);
  TCustomControl c(nullptr);
  c.SetParent(&form);
  c.SetBounds(20, 30, 60, 40);
  auto* menu = new TPopupMenu(nullptr);
  std::vector<TComponent*> popups;
  menu->SetOnPopup([&](TObject* s) {
    EXPECT_EQ(s, menu);
    popups.push_back(menu->PopupComponent());
  });
  c.SetPopupMenu(menu);
  EXPECT_EQ(c.PopupMenu(), menu);
  Log log;
  c.SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    log.push_back("up" + std::to_string(popups.size()));
  });
  struct TCase {
    TMouseButton Button;
    int32_t X, Y;
    size_t Popups;  // after the release
  };
  for (const TCase& k : {TCase{mbRight, 5, 6, 1}, TCase{mbRight, 60, 6, 1}, TCase{mbLeft, 5, 6, 1},
                         TCase{mbRight, 59, 39, 2}}) {
    Application->PostMouseEvent(&c, A::pmkDown, k.Button, 0, k.X, k.Y);
    Application->PostMouseEvent(&c, A::pmkUp, k.Button, 0, k.X, k.Y);
    Application->ProcessMessages();
    EXPECT_EQ(popups.size(), k.Popups) << k.X << "," << k.Y;
  }
  // The handlers of the release run before the menu.
  EXPECT_EQ(log, (Log{"up0", "up1", "up1", "up1"}));
  EXPECT_EQ(popups, (std::vector<TComponent*>{&c, &c}));
  // The context-menu key opens it too, unless a handler swallows the key.
  c.DispatchKeyDown(vkApps, 0);
  EXPECT_EQ(popups.size(), 3u);
  c.SetOnKeyDown([](TObject*, TKey& k, TShiftState) { k = 0; });
  c.DispatchKeyDown(vkApps, 0);
  EXPECT_EQ(popups.size(), 3u);
  // Without a window the screen position is the outermost parent's.
  EXPECT_EQ(c.ClientToScreen({5, 6}), (TPoint{125, 86}));
  EXPECT_EQ(c.ScreenToClient({125, 86}), (TPoint{5, 6}));
  delete menu;  // the control forgets a destroyed menu
  EXPECT_EQ(c.PopupMenu(), nullptr);
  Application->PostMouseEvent(&c, A::pmkUp, mbRight, 0, 5, 6);
  Application->ProcessMessages();
  {  // a destroyed control is no menu's PopupComponent any more
    TPopupMenu m2(nullptr);
    {
      TCustomControl gone(nullptr);
      gone.SetBounds(0, 0, 10, 10);
      gone.SetPopupMenu(&m2);
      gone.DispatchMouseUp(mbRight, 0, 1, 1);
      EXPECT_EQ(m2.PopupComponent(), &gone);
    }
    EXPECT_EQ(m2.PopupComponent(), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Hints

TEST(Hints, ShowHintFollowsTheParentUntilSetOwn) {
  TWinControl form(nullptr), panel(nullptr);
  TCustomControl c(nullptr);
  panel.SetParent(&form);
  c.SetParent(&panel);
  EXPECT_TRUE(c.ParentShowHint());
  EXPECT_FALSE(c.ShowHint());
  form.SetShowHint(true);  // follows through the chain
  EXPECT_FALSE(form.ParentShowHint());
  EXPECT_TRUE(c.ShowHint());
  panel.SetShowHint(false);
  EXPECT_FALSE(c.ShowHint());
  c.SetShowHint(true);  // its own value from now on
  EXPECT_FALSE(c.ParentShowHint());
  EXPECT_TRUE(c.ShowHint());
  c.SetParentShowHint(true);
  EXPECT_FALSE(c.ShowHint());
  c.SetParent(&form);  // follows its new parent
  EXPECT_TRUE(c.ShowHint());
}

// ---------------------------------------------------------------------------
// Posted input without a widget application

TEST(PostedInput, HandleMessageDeliversAndNeverWaitsWithoutWindows) {
  ASSERT_FALSE(Application->HasWindows());
  TCustomControl c(nullptr);
  c.SetBounds(0, 0, 10, 10);
  Log log;
  c.SetOnMouseMove([&](TObject*, TShiftState, int32_t x, int32_t) {
    log.push_back("move" + std::to_string(x));
    // Input posted by a handler follows the input already queued.
    if (x == 1) Application->PostMouseEvent(&c, A::pmkMove, mbLeft, 0, 3, 0);
  });
  Application->PostMouseEvent(&c, A::pmkMove, mbLeft, 0, 1, 0);
  Application->PostMouseEvent(&c, A::pmkMove, mbLeft, 0, 2, 0);
  EXPECT_TRUE(Application->HandleMessage());
  EXPECT_EQ(log, (Log{"move1", "move2", "move3"}));
  // Nothing can come any more: a modal loop learns it at once.
  EXPECT_FALSE(Application->HandleMessage());
  // A handler's exception goes to the application; delivery goes on.
  c.SetOnMouseDown(
      [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { throw EConvertError(u"bad"); });
  Log caught;
  Application->SetOnException(
      [&](TObject*, const std::exception& e) { caught.push_back(e.what()); });
  Application->PostMouseEvent(&c, A::pmkDown, mbLeft, 0, 4, 0);
  Application->PostMouseEvent(&c, A::pmkMove, mbLeft, 0, 5, 0);
  EXPECT_TRUE(Application->HandleMessage());
  Application->SetOnException(nullptr);
  EXPECT_EQ(caught, (Log{"bad"}));
  EXPECT_EQ(log.back(), "move5");
}

// ---------------------------------------------------------------------------
// Drag and drop

// A form with a dragged control, an accepting target, a refusing one and an
// accepting control inside a panel; every drag event is logged.
class DragDrop : public ::testing::Test {
 protected:
  DragDrop() {
    Form.SetName(u"form");
    Form.SetBounds(0, 0, 300, 200);
    Place(Source, u"source", &Form, 10, 10, 50, 50);
    Place(Drop, u"drop", &Form, 100, 10, 80, 80);
    Place(Refuse, u"refuse", &Form, 200, 10, 80, 80);
    Place(Panel, u"panel", &Form, 100, 120, 150, 60);
    Place(Inner, u"inner", &Panel, 10, 10, 30, 30);
    Source.SetDragMode(dmAutomatic);
    for (TControl* c : std::initializer_list<TControl*>{&Drop, &Refuse, &Inner})
      c->SetOnDragDrop([this](TObject* s, TObject* src, int32_t x, int32_t y) {
        Events.push_back("drop " + NameOf(s) + " " + NameOf(src) + " " + Pos(x, y));
      });
    for (TControl* c :
         std::initializer_list<TControl*>{&Form, &Source, &Drop, &Refuse, &Panel, &Inner})
      c->SetOnDragOver(
          [this](TObject* s, TObject* src, int32_t x, int32_t y, TDragState st, bool& accept) {
            static const char* const kStates[] = {"enter", "leave", "move"};
            if (s == &Refuse) accept = false;
            Events.push_back(std::string(kStates[st]) + " " + NameOf(s) + " " + NameOf(src) + " " +
                             Pos(x, y) + (accept ? " yes" : " no"));
          });
    Source.SetOnStartDrag([this](TObject*, TDragObject*& obj) {
      Events.push_back("start");
      obj = Object;
    });
    Source.SetOnEndDrag([this](TObject*, TObject* target, int32_t x, int32_t y) {
      Events.push_back("end " + NameOf(target) + " " + Pos(x, y));
    });
    Source.SetOnMouseDown([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
      Events.push_back("mousedown");
    });
    Source.SetOnMouseUp([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
      Events.push_back("mouseup");
    });
    Source.SetOnClick([this](TObject*) { Events.push_back("click"); });
  }

  static void Place(TControl& c, const char16_t* name, TWinControl* parent, int32_t l, int32_t t,
                    int32_t w, int32_t h) {
    c.SetName(name);
    c.SetParent(parent);
    c.SetBounds(l, t, w, h);
  }
  static std::string Pos(int32_t x, int32_t y) {
    return std::to_string(x) + "," + std::to_string(y);
  }
  std::string NameOf(TObject* o) const {
    if (o == nullptr) return "-";
    if (o == Object) return "object";
    return Str(dynamic_cast<TComponent*>(o)->Name());
  }
  // Posted input to the dragged control (positions in its client area).
  void Post(A::TPostedMouseKind kind, int32_t x, int32_t y, TMouseButton b = mbLeft) {
    Application->PostMouseEvent(&Source, kind, b, kind == A::pmkUp ? 0 : ssLeft, x, y);
    Application->ProcessMessages();
  }

  TWinControl Form{nullptr}, Panel{nullptr};
  TCustomControl Source{nullptr}, Drop{nullptr}, Refuse{nullptr}, Inner{nullptr};
  TDragObject* Object = nullptr;
  Log Events;
};

TEST_F(DragDrop, AutomaticDragFollowsTheMouseAndDrops) {
  Post(A::pmkDown, 20, 20);
  EXPECT_TRUE(Source.Dragging());
  Post(A::pmkMove, 24, 16);  // below the 5-pixel threshold: nothing yet
  EXPECT_TRUE(Events.empty());
  Post(A::pmkMove, 25, 20);  // over the source itself, which has no OnDragDrop
  Post(A::pmkMove, 50, 20);  // the form between the controls
  Post(A::pmkMove, 120, 20);
  Post(A::pmkMove, 121, 22);
  Post(A::pmkUp, 121, 22);
  EXPECT_FALSE(Source.Dragging());
  EXPECT_EQ(Events,
            (Log{"start", "enter source source 25,20 no", "leave source source 50,20 no",
                 "enter form source 60,30 no", "leave form source 130,30 no",
                 "enter drop source 30,20 yes", "move drop source 31,22 yes",
                 "leave drop source 31,22 no", "drop drop source 31,22", "end drop 31,22"}));
}

// Where the release happens decides the drop; Target is null without one.
TEST_F(DragDrop, ReleaseDropsOnlyOnAnAcceptingControl) {
  struct TCase {
    const char* Where;
    TPoint At;  // client coordinates of the source
    bool Dropped;
    const char* Last;
  };
  const TCase cases[] = {
      {"inside a panel", {110, 125}, true, "end inner 10,5"},
      {"refusing control", {200, 20}, false, "end - 200,20"},
      {"the form itself", {50, 150}, false, "end - 50,150"},
      {"outside the form", {400, 20}, false, "end - 400,20"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Where);
    Events.clear();
    Post(A::pmkDown, 20, 20);
    Post(A::pmkMove, k.At.X, k.At.Y);
    Post(A::pmkUp, k.At.X, k.At.Y);
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.front(), "start");
    EXPECT_EQ(Events.back(), k.Last);
    const bool dropped = std::any_of(Events.begin(), Events.end(),
                                     [](const std::string& e) { return e.rfind("drop ", 0) == 0; });
    EXPECT_EQ(dropped, k.Dropped);
  }
  EXPECT_EQ(Events.size(), 2u);  // outside the form nothing hears of it
}

TEST_F(DragDrop, PressAndReleaseBelowTheThresholdIsAClick) {
  Post(A::pmkDown, 20, 20);
  Post(A::pmkMove, 23, 24);
  Post(A::pmkUp, 23, 24);
  EXPECT_EQ(Events, (Log{"click"}));
  EXPECT_FALSE(Source.Dragging());
  // Right-button input and double clicks keep the usual handling.
  Events.clear();
  Post(A::pmkDown, 20, 20, mbRight);
  Post(A::pmkUp, 20, 20, mbRight);
  Source.DispatchMouseDown(mbLeft, ssLeft | ssDouble, 20, 20, true);
  EXPECT_EQ(Events, (Log{"mousedown", "mouseup", "mousedown"}));
  EXPECT_FALSE(Source.Dragging());
}

TEST_F(DragDrop, ManualDragWithItsOwnDragObject) {
  Source.SetDragMode(dmManual);
  TDragObject object;
  Object = &object;
  Source.SetOnMouseDown([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    Events.push_back("mousedown");
    Source.BeginDrag(true);
  });
  Post(A::pmkDown, 5, 5);  // immediate: starts over the source itself
  EXPECT_EQ(object.Control(), &Source);
  Post(A::pmkMove, 100, 20);
  Post(A::pmkUp, 100, 20);
  EXPECT_EQ(Events,
            (Log{"mousedown", "start", "enter source object 5,5 no",
                 "leave source object 100,20 no", "enter drop object 10,20 yes",
                 "leave drop object 10,20 no", "drop drop object 10,20", "end drop 10,20"}));
  // A threshold of its own; a release before it is the usual release.
  Source.SetOnMouseDown([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    Source.BeginDrag(false, 20);
  });
  Events.clear();
  Post(A::pmkDown, 5, 5);
  Post(A::pmkMove, 24, 5);
  Post(A::pmkUp, 24, 5);
  EXPECT_EQ(Events, (Log{"mouseup", "click"}));
  Post(A::pmkDown, 5, 5);
  Post(A::pmkMove, 25, 5);
  EXPECT_EQ(Events.back(), "enter source object 25,5 no");
  Source.EndDrag(false);
  EXPECT_EQ(Events.back(), "end - 25,5");
}

TEST_F(DragDrop, EscapeOrAnotherButtonCancels) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escape" : "right button");
    Events.clear();
    Post(A::pmkDown, 20, 20);
    Post(A::pmkMove, 120, 20);
    if (escape)
      EXPECT_EQ(Inner.DispatchKeyDown(vkEscape, 0), 0);  // whichever control has the focus
    else
      Post(A::pmkDown, 120, 20, mbRight);
    EXPECT_FALSE(Source.Dragging());
    Post(A::pmkUp, 120, 20);  // the release that belonged to the drag is swallowed
    EXPECT_EQ(Events, (Log{"start", "enter drop source 30,20 yes", "leave drop source 30,20 no",
                           "end - 120,20"}));
  }
  // Without a drag Escape is an ordinary key.
  Log keys;
  Inner.SetOnKeyDown([&](TObject*, TKey& k, TShiftState) { keys.push_back(std::to_string(k)); });
  EXPECT_EQ(Inner.DispatchKeyDown(vkEscape, 0), vkEscape);
  EXPECT_EQ(keys, (Log{"27"}));
}

TEST_F(DragDrop, DirectHandlerCallsDriveTheDragToo) {
  Source.MouseDown(mbLeft, ssLeft, 20, 20);
  Source.MouseMove(ssLeft, 120, 20);
  Source.MouseUp(mbLeft, 0, 120, 20);
  EXPECT_EQ(Events, (Log{"start", "enter drop source 30,20 yes", "leave drop source 30,20 no",
                         "drop drop source 30,20", "end drop 30,20"}));
}

TEST_F(DragDrop, DestroyedControlsLeaveTheDrag) {
  {  // the target goes while the mouse is over it
    TCustomControl gone(nullptr);
    Place(gone, u"gone", &Form, 0, 150, 40, 40);
    gone.SetOnDragDrop([](TObject*, TObject*, int32_t, int32_t) {});
    Post(A::pmkDown, 20, 20);
    Post(A::pmkMove, 0, 160);
    ASSERT_TRUE(Source.Dragging());
  }
  Post(A::pmkUp, 0, 160);
  EXPECT_EQ(Events, (Log{"start", "end - 0,160"}));
  {  // the dragged control goes: the drag ends, a new one can start
    TCustomControl other(nullptr);
    Place(other, u"other", &Form, 0, 100, 20, 20);
    other.BeginDrag(true);
    ASSERT_TRUE(other.Dragging());
    Application->PostMouseEvent(&other, A::pmkMove, mbLeft, ssLeft, 110, 0);
  }
  Events.clear();
  Application->ProcessMessages();  // the move posted for it is dropped
  EXPECT_TRUE(Events.empty());
  Drop.BeginDrag(true);
  EXPECT_TRUE(Drop.Dragging());
  Source.BeginDrag(true);  // takes over: the first drag is cancelled
  EXPECT_FALSE(Drop.Dragging());
  EXPECT_TRUE(Source.Dragging());
  Source.EndDrag(true);
  EXPECT_EQ(Events.back(), "end - 0,160");
}

}  // namespace
}  // namespace zyl
