// Smoke test under a real X server (Xvfb, started by xvfb-run): a control in
// a shown top-level window receives mouse input that the X server itself
// generates (XTest), and the screen shows what the control painted. The
// install script provides libXtst; without it the test fails rather than
// passing unseen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include "platform/vcl/zyl_qtwidget.h"
#include "platform/vcl/zyl_vcl.h"
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

// Xlib and XTest are loaded at run time: their headers clash with Qt's and
// only five functions are needed.
struct Display;
using OpenDisplay = Display* (*)(const char*);
using DisplayFn = int (*)(Display*);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);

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
};

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    Application->ProcessMessages();
    QThread::msleep(5);
  }
}

TEST(Xvfb, RealMouseInputReachesAShownControl) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  ASSERT_TRUE(x11 != nullptr && xtst != nullptr) << "libX11 or libXtst not available";
  auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
  auto flush = reinterpret_cast<DisplayFn>(dlsym(x11, "XFlush"));
  auto close = reinterpret_cast<DisplayFn>(dlsym(x11, "XCloseDisplay"));
  auto motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
  ASSERT_TRUE(open && flush && close && motion && button);
  Display* dpy = open(nullptr);
  ASSERT_NE(dpy, nullptr);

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
  const QPoint at = w->mapToGlobal(QPoint(150, 100));
  motion(dpy, -1, at.x(), at.y(), 0);
  button(dpy, 1, 1, 0);
  flush(dpy);
  Pump(300);
  button(dpy, 1, 0, 0);
  flush(dpy);
  Pump(300);
  EXPECT_EQ(t.Log, (std::vector<std::string>{"down 0 150,100", "up 0", "click"}));

  // The screen shows the painted control and the feedback rectangle.
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QPoint inside = w->mapToGlobal(QPoint(20, 20));
  const QPoint edge = w->mapToGlobal(QPoint(140, 100));  // left edge of the rectangle
  EXPECT_EQ(screen.pixelColor(inside), QColor(0, 0, 255));
  EXPECT_EQ(screen.pixelColor(edge), QColor(255, 255, 0));  // blue xor white
  screen.save(QStringLiteral("xvfb_smoke.png"));
  close(dpy);
  dlclose(xtst);
  dlclose(x11);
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
