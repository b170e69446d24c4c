// The Qt widget of a control: shows the control's surface and turns Qt's
// mouse and wheel events into the control's handlers.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <stdexcept>

#include "platform/vcl/zyl_forms.h"
#include "platform/vcl/zyl_nativewindow_detail.h"
#include "platform/vcl/zyl_qtwidget.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl::detail {

bool WidgetApplicationExists() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

void Dispatch(const std::function<void()>& Handler) noexcept {
  try {
    try {
      Handler();
    } catch (const std::exception& e) {
      Application->HandleException(e);
    } catch (...) {
      Application->HandleException(std::runtime_error("unknown exception"));
    }
  } catch (...) {  // a throwing OnException must not reach Qt either
  }
}

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton:
      out = mbLeft;
      return true;
    case Qt::RightButton:
      out = mbRight;
      return true;
    case Qt::MiddleButton:
      out = mbMiddle;
      return true;
    default:
      return false;
  }
}

class TControlWidget : public QWidget {
 public:
  explicit TControlWidget(TWinControl* C) : FControl(C) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto* cc = dynamic_cast<TCustomControl*>(FControl);
    if (cc == nullptr) return;
    Dispatch([cc] { cc->PaintIfNeeded(); });
    TSurface& s = *cc->Surface()->Surface();
    QPainter p(this);
    if (s.Width > 0 && s.Height > 0)
      p.drawImage(0, 0,
                  QImage(reinterpret_cast<const uchar*>(s.Bits.data()), s.Width, s.Height,
                         s.Width * 4, QImage::Format_RGB32));
  }
  void resizeEvent(QResizeEvent* e) override {
    // The application's layout sized the widget: the control follows.
    if (e->size().width() != FControl->Width() || e->size().height() != FControl->Height())
      Dispatch([this, e] {
        FControl->SetBounds(FControl->Left(), FControl->Top(), e->size().width(),
                            e->size().height());
      });
  }
  void mousePressEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    if (b == mbLeft) FPressed = true;
    const QPoint p = e->position().toPoint();
    Dispatch([&] { FControl->MouseDown(b, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    const QPoint p = e->position().toPoint();
    if (b == mbLeft) Dispatch([this] { FControl->DblClick(); });
    Dispatch([&] {
      FControl->MouseDown(b, ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Dispatch([&] { FControl->MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    const QPoint p = e->position().toPoint();
    // A click is a left press and release both inside the control.
    const bool click = b == mbLeft && FPressed && rect().contains(p);
    if (b == mbLeft) FPressed = false;
    Dispatch([&] { FControl->MouseUp(b, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    if (click) Dispatch([this] { FControl->Click(); });
  }
  void wheelEvent(QWheelEvent* e) override {
    const int32_t delta = e->angleDelta().y();
    const QPoint p = e->position().toPoint();
    bool handled = false;
    if (delta != 0)
      Dispatch([&] {
        handled = FControl->DoMouseWheel(ShiftOf(e->modifiers(), e->buttons()), delta,
                                         TPoint{p.x(), p.y()});
      });
    if (!handled) e->ignore();
  }

 private:
  TWinControl* FControl;
  bool FPressed = false;
};

}  // namespace

struct TNativeWindow::Impl {
  QPointer<QWidget> Widget;
};

TNativeWindow::TNativeWindow(TWinControl* Owner)
    : TNativeWindow(Owner, new TControlWidget(Owner)) {}

TNativeWindow::TNativeWindow(TWinControl* Owner, QWidget* Widget)
    : FOwner(Owner), FImpl(std::make_unique<Impl>()) {
  FImpl->Widget = Widget;
}

TNativeWindow::~TNativeWindow() { delete FImpl->Widget.data(); }

QWidget* TNativeWindow::Widget() const noexcept { return FImpl->Widget.data(); }

void TNativeWindow::SetParentWindow(TNativeWindow* Parent) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  const bool visible = FOwner->Visible();
  w->setParent(Parent != nullptr ? Parent->Widget() : nullptr);
  if (Parent != nullptr) w->setVisible(visible);
}

void TNativeWindow::SetGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  if (w->parentWidget() != nullptr && FOwner->Parent() != nullptr)
    w->setGeometry(Left, Top, Width, Height);
  else if (w->width() != Width || w->height() != Height)
    w->resize(Width, Height);
}

void TNativeWindow::SetVisible(bool Value) {
  if (QWidget* w = Widget()) w->setVisible(Value);
}

void TNativeWindow::SetCursor(TCursor Value) {
  if (QWidget* w = Widget()) ApplyCursor(w, Value);
}

void TNativeWindow::SurfaceChanged() {
  if (QWidget* w = Widget()) w->update();
}

}  // namespace zyl::detail

namespace zyl {

QWidget* NativeWidget(TWinControl* Control) {
  if (Control == nullptr) return nullptr;
  Control->HandleNeeded();
  return Control->NativeWindow() != nullptr ? Control->NativeWindow()->Widget() : nullptr;
}

}  // namespace zyl
