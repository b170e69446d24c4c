// Smoke test under a real X server (Xvfb, started by xvfb-run): controls in
// shown top-level windows receive mouse and key input that the X server
// itself generates (XTest): clicks, keys, hints, popup menus, drag and drop;
// the screen shows what the control painted. The
// install script provides libXtst; without it the test fails rather than
// passing unseen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/vcl/zyl_qtwidget.h"
#include "platform/vcl/zyl_vcl.h"
#include "tests/vcl/vcl_test_util.h"
#include "tests/vcl/xtest_input.h"

namespace zyl {
namespace {

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    Application->ProcessMessages();
    QThread::msleep(5);
  }
}

// X server input followed by time for Qt to handle it.
class XInput {
 public:
  bool Ready() const { return FX.Ready(); }
  void MoveTo(QPoint Global, int WaitMs = 100) {
    FX.MoveTo(Global);
    Pump(WaitMs);
  }
  void Button(unsigned int X11Button, bool Down, int WaitMs = 200) {
    FX.Button(X11Button, Down);
    Pump(WaitMs);
  }
  void Key(unsigned long Keysym) {
    FX.Key(Keysym);
    Pump(100);
  }

 private:
  test::TXTest FX;
};

class Target : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
  void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    Log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    // Exclusive-or feedback drawn outside Paint, as a zoom rectangle is.
    Canvas()->Pen()->SetMode(pmXor);
    Canvas()->Pen()->SetColor(clWhite);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(x - 10, y - 10, x + 10, y + 10);
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    Log.push_back("up " + std::to_string(b));
    TCustomControl::MouseUp(b, s, x, y);
  }
  void Click() override { Log.push_back("click"); }
  void KeyDown(TKey& k, TShiftState s) override {
    Log.push_back("key " + std::to_string(k));
    TCustomControl::KeyDown(k, s);
  }
};

TEST(Xvfb, RealMouseInputReachesAShownControl) {
  XInput x;
  ASSERT_TRUE(x.Ready()) << "libX11, libXtst or the display not available";
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  Target t(nullptr);
  t.SetCursor(crHandPoint);
  layout->addWidget(NativeWidget(&t));
  window.setGeometry(100, 80, 300, 200);
  window.show();
  Pump(500);
  ASSERT_EQ(t.Width(), 300);

  QWidget* w = NativeWidget(&t);
  x.MoveTo(w->mapToGlobal(QPoint(150, 100)));
  x.Button(1, true, 300);
  x.Button(1, false, 300);
  EXPECT_EQ(t.Log, (std::vector<std::string>{"down 0 150,100", "up 0", "click"}));

  // The screen shows the painted control and the feedback rectangle.
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QPoint inside = w->mapToGlobal(QPoint(20, 20));
  const QPoint edge = w->mapToGlobal(QPoint(140, 100));  // left edge of the rectangle
  EXPECT_EQ(screen.pixelColor(inside), QColor(0, 0, 255));
  EXPECT_EQ(screen.pixelColor(edge), QColor(255, 255, 0));  // blue xor white
  screen.save(QStringLiteral("xvfb_smoke.png"));

  // The click gave the control the focus: keys from the server arrive with
  // their virtual key codes (Right, Page Up, keypad +, a).
  t.Log.clear();
  for (unsigned long keysym : {0xff53ul, 0xff55ul, 0xffabul, 0x61ul}) x.Key(keysym);
  EXPECT_EQ(t.Log, (std::vector<std::string>{"key 39", "key 33", "key 107", "key 65"}));

  // Resting the mouse on the control shows its hint.
  t.SetHint(u"Map view");
  t.SetShowHint(true);
  x.MoveTo(w->mapToGlobal(QPoint(60, 60)), 50);
  x.MoveTo(w->mapToGlobal(QPoint(62, 61)), 1500);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Map view"));
}

// A right click opens the popup menu under the mouse; clicking an item
// raises its OnClick.
TEST(Xvfb, PopupMenuItemChosenWithTheMouse) {
  XInput x;
  ASSERT_TRUE(x.Ready());
  Target t(nullptr);
  t.SetBounds(0, 0, 240, 160);
  QWidget* w = NativeWidget(&t);
  w->move(200, 150);
  w->show();
  Pump(500);
  TPopupMenu menu(nullptr);
  std::vector<std::string> chosen;
  for (const char16_t* caption : {u"Zoom in", u"Zoom out"}) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(caption);
    const std::u16string text(caption);
    item->SetOnClick(
        [&chosen, text](TObject*) { chosen.push_back(std::string(text.begin(), text.end())); });
    menu.Items()->Add(item);
  }
  t.SetPopupMenu(&menu);
  QPoint menuAt;
  // While the menu runs its own loop: click its second item once it shows.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (m == nullptr || !m->isVisible()) return;
    poll.stop();
    menuAt = m->pos();
    const QRect r = m->actionGeometry(m->actions().at(1));
    x.MoveTo(m->mapToGlobal(r.center()));
    x.Button(1, true, 100);
    x.Button(1, false, 100);
  });
  poll.start(50);
  // Never hang: a menu still open after 5 s is closed (and the test fails).
  QTimer::singleShot(5000, [] {
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
  });
  x.MoveTo(w->mapToGlobal(QPoint(40, 30)));
  x.Button(3, true, 100);
  x.Button(3, false, 100);  // opens the menu and returns once it closed
  Pump(200);
  EXPECT_EQ(menuAt, w->mapToGlobal(QPoint(40, 30)));
  EXPECT_EQ(chosen, (std::vector<std::string>{"Zoom out"}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Qt keeps the mouse on the pressed window; the drag still finds the
// control under the mouse and drops on it.
TEST(Xvfb, DragAndDropBetweenControls) {
  XInput x;
  ASSERT_TRUE(x.Ready());
  TCustomControl form(nullptr), source(nullptr), target(nullptr);
  form.SetBounds(0, 0, 300, 120);
  source.SetParent(&form);
  target.SetParent(&form);
  source.SetBounds(10, 10, 80, 80);
  target.SetBounds(200, 10, 80, 80);
  source.SetDragMode(dmAutomatic);
  std::vector<std::string> log;
  QCursor during;
  target.SetOnDragOver([&](TObject*, TObject*, int32_t, int32_t, TDragState s, bool&) {
    if (s == dsDragMove && QGuiApplication::overrideCursor() != nullptr)
      during = *QGuiApplication::overrideCursor();
  });
  target.SetOnDragDrop([&](TObject*, TObject* src, int32_t px, int32_t py) {
    log.push_back(std::string(src == &source ? "drop source " : "drop ? ") + std::to_string(px) +
                  "," + std::to_string(py));
  });
  source.SetOnEndDrag([&](TObject*, TObject* tgt, int32_t, int32_t) {
    log.push_back(tgt == &target ? "end on target" : "end elsewhere");
  });
  QWidget* f = NativeWidget(&form);
  f->move(150, 300);
  f->show();
  Pump(500);
  QWidget* s = NativeWidget(&source);
  x.MoveTo(s->mapToGlobal(QPoint(40, 40)));
  x.Button(1, true);
  for (int step = 1; step <= 4; ++step) x.MoveTo(s->mapToGlobal(QPoint(40 + 50 * step, 40)));
  x.MoveTo(s->mapToGlobal(QPoint(231, 42)));
  x.Button(1, false);
  EXPECT_EQ(log, (std::vector<std::string>{"drop source 41,42", "end on target"}));
  EXPECT_EQ(during.shape(), Qt::DragCopyCursor);  // crDrag
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace zyl

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  zyl::test::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
