// Controls with native windows (a QApplication on Qt's offscreen platform):
// real Qt mouse and wheel events reach the handlers, the window shows the
// surface, an application's layout sizes the control, cursors, the
// clipboard and a nested message loop.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <thread>

#include "platform/vcl/zyl_qtwidget.h"
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

class Probe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Created = 0;
  std::vector<std::string> Log;

 protected:
  void CreateWnd() override { ++Created; }
  void Paint() override {
    Canvas()->Brush()->SetColor(clGreen);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
  void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    Log.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) +
                  "," + std::to_string(y));
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    Log.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    TCustomControl::MouseUp(b, s, x, y);
  }
  void MouseMove(TShiftState s, int32_t x, int32_t y) override {
    Log.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { Log.push_back("click"); }
  void DblClick() override { Log.push_back("dblclick"); }
};

void Send(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs,
          Qt::KeyboardModifiers m = Qt::NoModifier) {
  QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, m);
  QApplication::sendEvent(w, &e);
}

// The event as the window system delivers it: to the top-level window,
// which routes it to the widget under the mouse (giving focus on a click).
void SendToWindow(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
  QWindow* top = w->window()->windowHandle();
  const QPointF at = QPointF(w->mapTo(w->window(), p));
  QMouseEvent e(t, at, at, w->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
  QApplication::sendEvent(top, &e);
}

TEST(Native, QtMouseEventsReachTheHandlers) {
  Probe c(nullptr);
  c.SetBounds(0, 0, 80, 60);
  QWidget* w = NativeWidget(&c);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(c.Created, 1);
  EXPECT_EQ(NativeWidget(&c), w);  // created once
  Send(w, QEvent::MouseButtonPress, {10, 12}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  Send(w, QEvent::MouseMove, {11, 13}, Qt::NoButton, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, {11, 13}, Qt::LeftButton, Qt::NoButton);
  Send(w, QEvent::MouseButtonDblClick, {11, 13}, Qt::LeftButton, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, {11, 13}, Qt::LeftButton, Qt::NoButton);
  Send(w, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
  Send(w, QEvent::MouseButtonRelease, {200, 5}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"down 0 9 10,12",  // ssShift | ssLeft
                                             "move 8 11,13", "up 0 11,13", "click", "dblclick",
                                             "down 0 72 11,13",  // ssLeft | ssDouble
                                             "up 0 11,13",       // no click after a double click
                                             "down 1 20 5,5",    // ssCtrl | ssRight
                                             "up 1 200,5"}));
}

// CPU time the calling thread has used, in milliseconds.
double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// HandleMessage must sleep until the event arrives: one call (or very few)
// and almost no CPU time over a 300 ms wait. A HandleMessage that returns at
// once is called thousands of times; one that spins inside burns CPU time
// (a spinning thread still gets well over 40 ms of 300 on a 2-core machine
// with a load of 10).
TEST(Native, HandleMessageSleepsUntilAnEventArrives) {
  struct TCase {
    const char* Name;
    bool FromThread;  // posted input from another thread, else a timer
  };
  for (const TCase& k : {TCase{"timer", false}, TCase{"posted from a thread", true}}) {
    SCOPED_TRACE(k.Name);
    Probe c(nullptr);
    c.SetBounds(0, 0, 50, 50);
    bool woken = false;
    std::thread poster;
    if (k.FromThread)
      poster = std::thread([&c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Application->PostMouseEvent(&c, TApplication::pmkMove, mbLeft, 0, 7, 8);
      });
    else
      QTimer::singleShot(300, [&woken] { woken = true; });
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuMs();
    int calls = 0;
    while (!woken && c.Log.empty() && calls < 100000) {
      ASSERT_TRUE(Application->HandleMessage());
      ++calls;
    }
    const double cpu = ThreadCpuMs() - cpu0;
    const auto waited = std::chrono::steady_clock::now() - t0;
    if (poster.joinable()) poster.join();
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LE(calls, 5);
    EXPECT_LT(cpu, 40.0);  // a sleeping wait costs about 2 ms
    if (k.FromThread) {
      EXPECT_EQ(c.Log, (std::vector<std::string>{"move 0 7,8"}));
    }
  }
}

// Posted input goes the way of real input: in order, a left press and
// release inside give a Click, the position of a release outside does not.
TEST(Native, PostedInputIsDeliveredLikeWindowInput) {
  Probe c(nullptr);
  c.SetBounds(0, 0, 50, 40);
  using A = TApplication;
  Application->PostMouseEvent(&c, A::pmkDown, mbLeft, ssLeft, 3, 4);
  Application->PostMouseEvent(&c, A::pmkMove, mbLeft, ssLeft, 9, 9);
  Application->PostMouseEvent(&c, A::pmkUp, mbLeft, 0, 9, 9);
  Application->PostMouseEvent(&c, A::pmkDown, mbLeft, ssLeft, 3, 4);
  Application->PostMouseEvent(&c, A::pmkUp, mbLeft, 0, 60, 9);
  EXPECT_TRUE(c.Log.empty());  // nothing before the loop runs
  EXPECT_TRUE(Application->HandleMessage());
  EXPECT_EQ(c.Log, (std::vector<std::string>{"down 0 8 3,4", "move 8 9,9", "up 0 9,9", "click",
                                             "down 0 8 3,4", "up 0 60,9"}));
  {  // a control destroyed with input still queued never receives it
    Probe gone(nullptr);
    Application->PostMouseEvent(&gone, A::pmkDown, mbLeft, ssLeft, 1, 1);
  }
  Application->PostMouseEvent(&c, A::pmkMove, mbLeft, 0, 5, 5);
  Application->ProcessMessages();
  EXPECT_EQ(c.Log.back(), "move 0 5,5");
}

class KeyProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;
  void KeyDown(TKey& k, TShiftState s) override {
    Log.push_back("down " + std::to_string(k) + " " + std::to_string(s));
    TCustomControl::KeyDown(k, s);
  }
  void KeyUp(TKey& k, TShiftState s) override {
    Log.push_back("up " + std::to_string(k));
    TCustomControl::KeyUp(k, s);
  }
};

TEST(Native, KeysReachTheClickedControlWithVirtualKeyCodes) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  KeyProbe a(nullptr), b(nullptr);
  layout->addWidget(NativeWidget(&a));
  layout->addWidget(NativeWidget(&b));
  window.resize(200, 100);
  window.show();
  QApplication::setActiveWindow(&window);  // what the window manager does
  Application->ProcessMessages();
  // A click gives the focus; key events then go to the focused widget.
  for (KeyProbe* target : {&b, &a}) {
    QWidget* w = NativeWidget(target);
    SendToWindow(w, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    SendToWindow(w, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(QApplication::focusWidget(), w);
    EXPECT_TRUE(static_cast<TWinControl*>(target)->Focused());
  }
  struct TCase {
    int QtKey;
    Qt::KeyboardModifiers Mods;
    TKey Vk;
  };
  const TCase cases[] = {
      {Qt::Key_Left, Qt::NoModifier, vkLeft},
      {Qt::Key_Up, Qt::NoModifier, vkUp},
      {Qt::Key_Right, Qt::NoModifier, vkRight},
      {Qt::Key_Down, Qt::NoModifier, vkDown},
      {Qt::Key_PageUp, Qt::NoModifier, vkPageUp},
      {Qt::Key_PageDown, Qt::NoModifier, vkPageDown},
      {Qt::Key_Home, Qt::NoModifier, vkHome},
      {Qt::Key_End, Qt::NoModifier, vkEnd},
      {Qt::Key_Plus, Qt::ShiftModifier, vkAdd},
      {Qt::Key_Plus, Qt::KeypadModifier, vkAdd},
      {Qt::Key_Minus, Qt::NoModifier, vkSubtract},
      {Qt::Key_Equal, Qt::NoModifier, vkOemPlus},
      {Qt::Key_Q, Qt::ControlModifier, 'Q'},
      {Qt::Key_7, Qt::NoModifier, '7'},
      {Qt::Key_7, Qt::KeypadModifier, vkNumpad0 + 7},
      {Qt::Key_F5, Qt::NoModifier, vkF1 + 4},
      {Qt::Key_Escape, Qt::NoModifier, vkEscape},
      {Qt::Key_Return, Qt::NoModifier, vkReturn},
  };
  QWidget* w = NativeWidget(&a);
  for (const TCase& k : cases) {
    a.Log.clear();
    QKeyEvent press(QEvent::KeyPress, k.QtKey, k.Mods);
    QKeyEvent release(QEvent::KeyRelease, k.QtKey, k.Mods);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    const TShiftState shift =
        (k.Mods & Qt::ShiftModifier ? ssShift : 0) | (k.Mods & Qt::ControlModifier ? ssCtrl : 0);
    EXPECT_EQ(a.Log, (std::vector<std::string>{
                         "down " + std::to_string(k.Vk) + " " + std::to_string(shift),
                         "up " + std::to_string(k.Vk)}))
        << "Qt key " << k.QtKey;
  }
  EXPECT_TRUE(b.Log.empty());
  // A key without a code is not delivered; a handler may swallow a key.
  a.Log.clear();
  QKeyEvent unknown(QEvent::KeyPress, Qt::Key_Launch0, Qt::NoModifier);
  QApplication::sendEvent(w, &unknown);
  EXPECT_TRUE(a.Log.empty());
  a.SetOnKeyDown([](TObject*, TKey& k, TShiftState) { k = 0; });
  EXPECT_EQ(a.DispatchKeyDown(vkHome, 0), 0);
}

// A right-button release opens the control's popup menu at the cursor; the
// user's choice raises the item's OnClick after the menu closed.
TEST(Native, PopupMenuOpensAtTheCursorAndRaisesTheChosenItem) {
  QWidget window;
  window.setGeometry(50, 40, 200, 150);
  Probe c(nullptr);
  c.SetBounds(0, 0, 200, 150);
  NativeWidget(&c)->setParent(&window);
  window.show();
  TPopupMenu menu(nullptr);
  std::vector<std::string> log;
  auto add = [&](const char16_t* caption, TMenuItem* parent) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(caption);
    const std::u16string text(caption);
    item->SetOnClick([&log, text](TObject*) {
      log.push_back("click " + std::string(text.begin(), text.end()));
    });
    parent->Add(item);
    return item;
  };
  add(u"&Open", menu.Items());
  add(u"-", menu.Items());
  add(u"Off", menu.Items())->SetEnabled(false);
  add(u"Hidden", menu.Items())->SetVisible(false);
  add(u"Grid", menu.Items())->SetChecked(true);
  add(u"Deep", add(u"More", menu.Items()));
  menu.SetOnPopup([&](TObject*) {
    log.push_back(menu.PopupComponent() == &c ? "popup from c" : "popup");
    add(u"Added", menu.Items());  // changes made here show
  });
  c.SetPopupMenu(&menu);
  struct TSeen {
    QStringList Texts;
    QPoint Pos;
  } seen;
  // Inspects the open menu, then chooses Action as the keyboard would.
  auto choose = [&](const QString& action) {
    QTimer::singleShot(0, [&, action] {
      auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(m, nullptr);
      seen.Pos = m->pos();
      seen.Texts.clear();
      for (QAction* a : m->actions())
        seen.Texts << (a->isSeparator() ? QStringLiteral("|") : a->text()) +
                          (a->isEnabled() ? "" : "(off)") + (a->isChecked() ? "(x)" : "") +
                          (a->menu() != nullptr ? ">" : "");
      for (QAction* a : m->actions())
        if (a->text() == action) m->setActiveAction(a);
      QKeyEvent enter(QEvent::KeyPress, action.isEmpty() ? Qt::Key_Escape : Qt::Key_Return,
                      Qt::NoModifier);
      QApplication::sendEvent(m, &enter);
    });
  };
  QWidget* w = NativeWidget(&c);
  choose(QStringLiteral("Grid"));
  Send(w, QEvent::MouseButtonPress, {30, 20}, Qt::RightButton, Qt::RightButton);
  Send(w, QEvent::MouseButtonRelease, {30, 20}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(seen.Texts, (QStringList{"&Open", "|", "Off(off)", "Grid(x)", "More>", "Added"}));
  EXPECT_EQ(seen.Pos, w->mapToGlobal(QPoint(30, 20)));
  EXPECT_EQ(log, (std::vector<std::string>{"popup from c", "click Grid"}));
  EXPECT_EQ(c.Log.back(), "up 1 30,20");  // the control saw its release first
  // Closing the menu chooses nothing; an item destroyed while the menu is
  // open is not clicked.
  log.clear();
  choose(QString());
  menu.Popup(0, 0);
  menu.SetOnPopup(nullptr);
  TMenuItem* open = menu.Items()->Items(0);
  QTimer::singleShot(0, [open] { delete open; });
  choose(QStringLiteral("&Open"));
  menu.Popup(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"popup from c"}));
}

// The tooltip is the hint while the effective ShowHint is true.
TEST(Native, HintIsTheTooltipWhileShowHintHolds) {
  TCustomControl form(nullptr), child(nullptr);
  child.SetParent(&form);
  QWidget* f = NativeWidget(&form);
  QWidget* w = NativeWidget(&child);
  ASSERT_EQ(w->parentWidget(), f);
  child.SetHint(u"Zoom in");
  EXPECT_EQ(w->toolTip(), QString());  // ShowHint follows the form: false
  form.SetShowHint(true);
  EXPECT_EQ(w->toolTip(), QStringLiteral("Zoom in"));
  form.SetHint(u"Map");
  EXPECT_EQ(f->toolTip(), QStringLiteral("Map"));
  child.SetShowHint(false);
  EXPECT_EQ(w->toolTip(), QString());
  child.SetParentShowHint(true);
  EXPECT_EQ(w->toolTip(), QStringLiteral("Zoom in"));
  // A window created later takes the current hint.
  TCustomControl late(nullptr);
  late.SetHint(u"Late");
  late.SetParent(&form);
  EXPECT_EQ(NativeWidget(&late)->toolTip(), QStringLiteral("Late"));
}

// Sizes that come from the native window (the user, a layout) go through
// OnCanResize, which may adjust or refuse them; the window follows.
TEST(Native, WindowResizesGoThroughOnCanResize) {
  TCustomControl c(nullptr);
  c.SetBounds(0, 0, 100, 80);
  c.SetOnCanResize([](TObject*, int32_t& w, int32_t& h, bool& ok) {
    if (w > 400) ok = false;
    h = std::max(h, 50);
  });
  QWidget* w = NativeWidget(&c);  // a top-level window
  w->show();
  struct TCase {
    QSize Asked, Expected;
  };
  for (const TCase& k :
       {TCase{{300, 20}, {300, 50}}, TCase{{500, 90}, {300, 50}}, TCase{{200, 120}, {200, 120}}}) {
    w->resize(k.Asked);
    Application->ProcessMessages();
    EXPECT_EQ(QSize(c.Width(), c.Height()), k.Expected);
    EXPECT_EQ(w->size(), k.Expected);
  }
  // The same for a window that an application's layout sizes.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(w);
  window.resize(600, 60);
  window.show();
  Application->ProcessMessages();
  EXPECT_EQ(QSize(c.Width(), c.Height()), QSize(200, 120));
  EXPECT_EQ(w->size(), QSize(200, 120));
}

TEST(Native, DefaultCursorShowsTheParentsCursor) {
  TCustomControl parent(nullptr), child(nullptr);
  child.SetParent(&parent);
  QWidget* w = NativeWidget(&child);
  parent.SetCursor(crHandPoint);
  EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  child.SetCursor(crCross);
  EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
  child.SetCursor(crDefault);
  EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
}

// Qt keeps the mouse on the pressed widget: a drag maps the positions to the
// control under the mouse itself. The cursor shows whether a drop is taken
// there, and Screen's cursor comes back after the drag.
TEST(Native, DragBetweenWindowsShowsTheDragCursor) {
  TCustomControl form(nullptr), source(nullptr), target(nullptr), other(nullptr);
  form.SetBounds(0, 0, 300, 100);
  for (TCustomControl* c : {&source, &target, &other}) c->SetParent(&form);
  source.SetBounds(0, 0, 50, 50);
  target.SetBounds(100, 0, 50, 50);
  other.SetBounds(200, 0, 50, 50);
  source.SetDragMode(dmAutomatic);
  source.SetDragCursor(crHandPoint);
  std::vector<std::string> log;
  target.SetOnDragDrop([&](TObject*, TObject* src, int32_t x, int32_t y) {
    log.push_back(std::string(src == &source ? "source" : "?") + " at " + std::to_string(x) + "," +
                  std::to_string(y));
  });
  NativeWidget(&form)->show();
  Screen->SetCursor(crHourGlass);
  auto shape = [] {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c == nullptr ? -1 : static_cast<int>(c->shape());
  };
  EXPECT_EQ(shape(), Qt::WaitCursor);
  QWidget* w = NativeWidget(&source);
  Send(w, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  Send(w, QEvent::MouseMove, {120, 10}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(shape(), Qt::PointingHandCursor);  // over the target: its DragCursor
  Send(w, QEvent::MouseMove, {220, 10}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(shape(), Qt::ForbiddenCursor);  // crNoDrop
  Send(w, QEvent::MouseMove, {125, 12}, Qt::NoButton, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, {125, 12}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(log, (std::vector<std::string>{"source at 25,12"}));
  EXPECT_EQ(shape(), Qt::WaitCursor);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(shape(), -1);
}

// Qt cannot carry an exception through its event loop: one raised by a
// handler during a Qt event reaches Application's OnException, and the next
// events are delivered as usual.
TEST(Native, ExceptionsFromHandlersGoToTheApplication) {
  Probe c(nullptr);
  c.SetBounds(0, 0, 40, 30);
  QWidget* w = NativeWidget(&c);
  c.SetOnMouseDown([](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    throw EConvertError(u"bad position");
  });
  c.SetOnMouseWheel(
      [](TObject*, TShiftState, int32_t, TPoint, bool&) { throw std::runtime_error("wheel"); });
  std::vector<std::string> caught;
  Application->SetOnException([&](TObject* sender, const std::exception& e) {
    EXPECT_EQ(sender, Application);
    caught.push_back(e.what());
  });
  Send(w, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton);
  QWheelEvent e(QPointF(7, 9), w->mapToGlobal(QPointF(7, 9)), QPoint(), QPoint(0, 120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
  Send(w, QEvent::MouseButtonRelease, {3, 4}, Qt::LeftButton, Qt::NoButton);
  Application->SetOnException(nullptr);
  EXPECT_EQ(caught, (std::vector<std::string>{"bad position", "wheel"}));
  EXPECT_EQ(c.Log, (std::vector<std::string>{"down 0 8 3,4", "up 0 3,4", "click"}));
}

TEST(Native, WheelEventsGiveDeltaAndPosition) {
  TCustomControl c(nullptr);
  c.SetBounds(0, 0, 50, 50);
  QWidget* w = NativeWidget(&c);
  std::vector<int> seen;
  c.SetOnMouseWheel([&](TObject*, TShiftState s, int32_t d, TPoint p, bool& h) {
    seen.insert(seen.end(), {d, p.X, p.Y, s});
    h = true;
  });
  QWheelEvent e(QPointF(7, 9), w->mapToGlobal(QPointF(7, 9)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::AltModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
  EXPECT_EQ(seen, (std::vector<int>{-120, 7, 9, ssAlt}));
}

TEST(Native, WindowShowsTheSurfaceAndDrawingOutsidePaint) {
  Probe c(nullptr);
  c.SetBounds(0, 0, 40, 30);
  QWidget* w = NativeWidget(&c);
  QImage shot = w->grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(0, 128, 0));
  c.Canvas()->Pen()->SetMode(pmXor);
  c.Canvas()->Pen()->SetColor(clWhite);
  c.Canvas()->MoveTo(0, 15);
  c.Canvas()->LineTo(40, 15);  // feedback drawing, not a repaint
  shot = w->grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(255, 127, 255));
  EXPECT_EQ(shot.pixelColor(20, 14), QColor(0, 128, 0));
}

TEST(Native, ApplicationLayoutSizesTheControlAndChildrenGetWindows) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  TCustomControl c(nullptr);
  TCustomControl child(nullptr);
  child.SetParent(&c);
  child.SetAlign(alClient);
  std::vector<int> sizes;
  c.SetOnResize([&](TObject*) { sizes.push_back(c.Width()); });
  layout->addWidget(NativeWidget(&c));
  window.resize(321, 123);
  window.show();
  Application->ProcessMessages();
  EXPECT_EQ(c.Width(), 321);
  EXPECT_EQ(c.Height(), 123);
  EXPECT_FALSE(sizes.empty());
  EXPECT_TRUE(child.HandleAllocated());
  EXPECT_EQ(NativeWidget(&child)->parentWidget(), NativeWidget(&c));
  EXPECT_EQ(NativeWidget(&child)->width(), 321);
}

TEST(Native, CursorsComeFromTheScreenTable) {
  TCustomControl c(nullptr);
  QWidget* w = NativeWidget(&c);
  c.SetCursor(crHandPoint);
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  TBitmap pic;
  pic.SetSize(32, 32);
  Screen->SetCursors(1000, pic, {6, 6}, clWhite);
  ASSERT_NE(Screen->Cursors(1000), nullptr);
  EXPECT_EQ(Screen->Cursors(1000)->HotSpot, (TPoint{6, 6}));
  EXPECT_EQ(Screen->Cursors(crHandPoint), nullptr);
  c.SetCursor(1000);
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w->cursor().hotSpot(), QPoint(6, 6));
}

TEST(Native, ClipboardTakesAndGivesBitmaps) {
  TBitmap in;
  in.SetSize(9, 7);
  test::FillNoise(in, 5);
  Clipboard()->Assign(&in);
  EXPECT_TRUE(Clipboard()->HasBitmap());
  TBitmap out;
  out.Assign(Clipboard());
  EXPECT_EQ(out.Width(), 9);
  EXPECT_EQ(test::PixelsOf(out), test::PixelsOf(in));
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasBitmap());
  EXPECT_THROW(out.Assign(Clipboard()), EConvertError);
}

TEST(Native, ProcessMessagesRunsANestedLoopWithDeferredDeletions) {
  // Inside a running event loop (as a modal mouse box is), ProcessMessages
  // must deliver timers and carry out deletions that Qt defers.
  bool fired = false, destroyed = false, done = false;
  QTimer::singleShot(0, [&] {
    auto* doomed = new QObject;
    QObject::connect(doomed, &QObject::destroyed, [&] { destroyed = true; });
    doomed->deleteLater();
    QTimer::singleShot(5, [&] { fired = true; });
    for (int i = 0; i < 1000 && !(fired && destroyed); ++i) {
      Application->ProcessMessages();
      QThread::msleep(1);
    }
    done = true;
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  EXPECT_TRUE(done);
  EXPECT_TRUE(fired);
  EXPECT_TRUE(destroyed);
}

TEST(Native, ComboBoxRaisesOnChangeForTheUsersChoiceOnly) {
  TCustomControl host(nullptr);
  TComboBox c(nullptr);
  c.SetParent(&host);
  for (const char16_t* s : {u"World", u"Europe", u"Hamburg"}) c.Items()->Add(s);
  auto* box = qobject_cast<QComboBox*>(NativeWidget(&c));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count(), 3);
  std::vector<int32_t> changes;
  c.SetOnChange([&](TObject*) { changes.push_back(c.ItemIndex()); });
  c.SetItemIndex(0);  // code: no event, but the window follows
  EXPECT_EQ(box->currentIndex(), 0);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(box, &down);  // the user picks the next item
  EXPECT_EQ(c.ItemIndex(), 1);
  EXPECT_EQ(changes, (std::vector<int32_t>{1}));
  c.Items()->Add(u"Berlin");
  EXPECT_EQ(box->count(), 4);
  EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
}  // namespace zyl

int main(int argc, char** argv) {
  zyl::test::UseHeadlessQt();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
