// The Qt widget of a control: shows the control's surface and turns Qt's
// mouse, wheel and key events into the control's handlers.
#include <QApplication>
#include <QKeyEvent>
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

// qobject_cast yields null both when there is no application object and when it is only a
// QCoreApplication or QGuiApplication, so this is true only for a QApplication.
bool WidgetApplicationExists() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Two catch levels: the inner one hands the handler's exception to Application->HandleException,
// turning a non-std exception into a runtime_error, and the outer one swallows whatever
// HandleException itself throws, so nothing leaves this noexcept function into Qt.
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

// Keyboard modifiers and held mouse buttons merge into one set; Ctrl held while the left button is
// down gives ssCtrl | ssLeft. Meta and the keypad flag are not mapped.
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

// Only the left, right and middle buttons map; for any other button out is left untouched and the
// callers drop the event.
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

// The virtual key code of a Qt key (0: none).
TKey KeyOf(const QKeyEvent& E) {
  // Qt's codes for A..Z and 0..9 are passed on unchanged as virtual keys. Keypad digits are
  // shifted instead: keypad 7 gives vkNumpad0 + 7. F5 gives vkF1 + 4, and keys past F12 fall
  // through to the table.
  const int k = E.key();
  const bool keypad = (E.modifiers() & Qt::KeypadModifier) != 0;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<TKey>(k);
  if (k >= Qt::Key_0 && k <= Qt::Key_9)
    return static_cast<TKey>(keypad ? vkNumpad0 + (k - Qt::Key_0) : k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<TKey>(vkF1 + (k - Qt::Key_F1));
  struct TPair {
    int Qt;
    TKey Vk;
  };
  // Searched linearly. Backtab (Shift+Tab) and Enter share the codes of Tab and Return, and plus,
  // minus and asterisk map to the numeric-pad codes whether or not the keypad flag is set.
  static constexpr TPair kKeys[] = {
      {Qt::Key_Backspace, vkBack},   {Qt::Key_Tab, vkTab},           {Qt::Key_Backtab, vkTab},
      {Qt::Key_Return, vkReturn},    {Qt::Key_Enter, vkReturn},      {Qt::Key_Shift, vkShift},
      {Qt::Key_Control, vkControl},  {Qt::Key_Alt, vkMenu},          {Qt::Key_Pause, vkPause},
      {Qt::Key_CapsLock, vkCapital}, {Qt::Key_Escape, vkEscape},     {Qt::Key_Space, vkSpace},
      {Qt::Key_PageUp, vkPageUp},    {Qt::Key_PageDown, vkPageDown}, {Qt::Key_End, vkEnd},
      {Qt::Key_Home, vkHome},        {Qt::Key_Left, vkLeft},         {Qt::Key_Up, vkUp},
      {Qt::Key_Right, vkRight},      {Qt::Key_Down, vkDown},         {Qt::Key_Insert, vkInsert},
      {Qt::Key_Delete, vkDelete},    {Qt::Key_Menu, vkApps},         {Qt::Key_Asterisk, vkMultiply},
      {Qt::Key_Plus, vkAdd},         {Qt::Key_Minus, vkSubtract},    {Qt::Key_Equal, vkOemPlus},
      {Qt::Key_Comma, vkOemComma},
  };
  for (const TPair& p : kKeys)
    if (p.Qt == k) return p.Vk;
  // Only these two keys depend on the keypad flag. A main-keyboard slash is in no case and yields
  // 0.
  if (k == Qt::Key_Period) return keypad ? vkDecimal : vkOemPeriod;
  if (k == Qt::Key_Slash && keypad) return vkDivide;
  return 0;
}

// The default widget: each Qt event converts its position and modifiers and calls the control
// inside Dispatch, so a handler's exception never reaches Qt.
class TControlWidget : public QWidget {
 public:
  explicit TControlWidget(TWinControl* C) : FControl(C) {
    // Qt does not clear the background before paintEvent. Mouse tracking delivers moves with no
    // button held, and ClickFocus gives keyboard focus on a click but not on Tab.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Right-button releases reach the control, which shows its PopupMenu.
    setContextMenuPolicy(Qt::PreventContextMenu);
  }

 protected:
  // Only a TCustomControl has a surface. PaintIfNeeded brings the surface up to date first, and
  // the surface is drawn even when it throws. The QImage wraps the pixels in place, 4 bytes per
  // pixel, without copying them.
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
    // The user or the application's layout sized the widget: the control
    // follows through SetBounds, so CanResize may adjust or refuse the size;
    // the widget then takes the control's size back.
    if (e->size().width() == FControl->Width() && e->size().height() == FControl->Height()) return;
    Dispatch([this, e] {
      FControl->SetBounds(FControl->Left(), FControl->Top(), e->size().width(), e->size().height());
    });
    // A control that clamps a 500-pixel width to 400 gets the widget resized to 400. The
    // resizeEvent that follows then matches the control and returns early, so the two never loop.
    if (width() != FControl->Width() || height() != FControl->Height())
      resize(FControl->Width(), FControl->Height());
  }
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  // Qt reports the position as floating point, so toPoint rounds it. e->buttons() already includes
  // the pressed button.
  void mousePressEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    const QPoint p = e->position().toPoint();
    Dispatch([&] {
      FControl->DispatchMouseDown(b, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    });
  }
  // Qt sends this in place of the second press. DblClick and the mouse-down with ssDouble run in
  // separate Dispatch calls, so an exception in DblClick does not stop the mouse-down.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    const QPoint p = e->position().toPoint();
    if (b == mbLeft) Dispatch([this] { FControl->DblClick(); });
    Dispatch([&] {
      FControl->DispatchMouseDown(b, ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y(),
                                  true);
    });
  }
  // With tracking on, moves also arrive with no button held; the shift state then has no button
  // flags.
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Dispatch(
        [&] { FControl->DispatchMouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
  }
  // Qt's buttons() no longer contains the released button here.
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!ButtonOf(e->button(), b)) return;
    const QPoint p = e->position().toPoint();
    Dispatch(
        [&] { FControl->DispatchMouseUp(b, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
  }
  // angleDelta is in eighths of a degree, 120 for a usual notch. A purely horizontal scroll, a
  // false result or a thrown handler leaves handled false, and the ignored event goes on to the
  // parent widget.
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
  // Dropping repeated releases makes a held key give several KeyDowns and one KeyUp. A key event
  // carries no mouse buttons, so they are read from QGuiApplication.
  void Key(QKeyEvent* e, bool Down) {
    const TKey key = KeyOf(*e);
    // A held key repeats its KeyDown only (Qt also repeats the release).
    if (!Down && e->isAutoRepeat()) return;
    // Ignored, Qt passes an unmapped key on to the parent widget.
    if (key == 0) {
      e->ignore();
      return;
    }
    const TShiftState shift = ShiftOf(e->modifiers(), QGuiApplication::mouseButtons());
    Dispatch([&] {
      if (Down)
        FControl->DispatchKeyDown(key, shift);
      else
        FControl->DispatchKeyUp(key, shift);
    });
  }

  // Not owned. The control's TNativeWindow owns this widget.
  TWinControl* FControl;
};

}  // namespace

// A QPointer turns null once the widget is deleted elsewhere, for example with its parent widget,
// which is why every method checks Widget() first.
struct TNativeWindow::Impl {
  QPointer<QWidget> Widget;
};

TNativeWindow::TNativeWindow(TWinControl* Owner)
    : TNativeWindow(Owner, new TControlWidget(Owner)) {}

TNativeWindow::TNativeWindow(TWinControl* Owner, QWidget* Widget)
    : FOwner(Owner), FImpl(std::make_unique<Impl>()) {
  FImpl->Widget = Widget;
}

// When the widget is already gone, data() is null and the delete does nothing.
TNativeWindow::~TNativeWindow() { delete FImpl->Widget.data(); }

QWidget* TNativeWindow::Widget() const noexcept { return FImpl->Widget.data(); }

// Qt hides a widget whenever setParent is called, so a child takes its visibility back from the
// owner. A widget made top-level stays hidden until SetVisible.
void TNativeWindow::SetParentWindow(TNativeWindow* Parent) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  const bool visible = FOwner->Visible();
  w->setParent(Parent != nullptr ? Parent->Widget() : nullptr);
  if (Parent != nullptr) w->setVisible(visible);
}

// A child takes both position and size. A top-level window is only resized, and not at all when
// the size is unchanged, which avoids a needless resizeEvent.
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

// update() only schedules a paint, and several calls before it run into one paintEvent.
void TNativeWindow::SurfaceChanged() {
  if (QWidget* w = Widget()) w->update();
}

// String is UTF-16, so it converts with its length; an empty value clears the tooltip.
void TNativeWindow::SetHint(const String& Value) {
  if (QWidget* w = Widget())
    w->setToolTip(QString::fromUtf16(Value.data(), static_cast<qsizetype>(Value.size())));
}

void TNativeWindow::SetFocus() {
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

bool TNativeWindow::HasFocus() const {
  const QWidget* w = Widget();
  return w != nullptr && w->hasFocus();
}

// Without a widget the point comes back unchanged.
TPoint TNativeWindow::MapToGlobal(TPoint P) const {
  const QWidget* w = Widget();
  if (w == nullptr) return P;
  const QPoint g = w->mapToGlobal(QPoint(P.X, P.Y));
  return TPoint{g.x(), g.y()};
}

}  // namespace zyl::detail

namespace zyl {

QWidget* NativeWidget(TWinControl* Control) {
  if (Control == nullptr) return nullptr;
  // HandleNeeded creates the native window on demand. The result can still be null when the
  // control has no native window or its widget was deleted.
  Control->HandleNeeded();
  return Control->NativeWindow() != nullptr ? Control->NativeWindow()->Widget() : nullptr;
}

}  // namespace zyl
