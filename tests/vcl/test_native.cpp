// Controls with native windows (a QApplication on Qt's offscreen platform):
// real Qt mouse and wheel events reach the handlers, the window shows the
// surface, an application's layout sizes the control, cursors, the
// clipboard and a nested message loop.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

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
