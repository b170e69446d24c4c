// Application, Screen and Clipboard on Qt.
#include "platform/vcl/zyl_forms.h"

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/vcl/zyl_nativewindow_detail.h"
#include "platform/vcl/zyl_qtpaint_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

namespace {
// Implements the application services on Qt: a mutex-guarded queue of posted mouse events that any
// thread may fill and that the message loop drains, the cursor table with one override cursor
// shared by drags and Screen, and bitmap transfer to and from the system clipboard.
// ProcessMessages and HandleMessage deliver posted input around Qt's own event processing and
// flush Qt's deferred deletions after it. Posted events run one at a time through
// detail::Dispatch, and ForgetPostedInput drops those queued for a control. The drag session and
// Screen both set the cursor through UpdateOverrideCursor, so the drag cursor wins while it is not
// crDefault.
TApplication gApplication;
TScreen gScreen;
}  // namespace

TApplication* const Application = &gApplication;
TScreen* const Screen = &gScreen;

// A function-local static, built on the first call.
TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

namespace {
struct TPostedMouseEvent {
  TControl* Control;
  TApplication::TPostedMouseKind Kind;
  TMouseButton Button;
  TShiftState Shift;
  int32_t X, Y;
};
// Posted input may come from any thread. Never destroyed: controls that are
// destroyed during static destruction still reach it.
struct TPostedQueue {
  std::mutex Lock;
  std::deque<TPostedMouseEvent> Events;
};
TPostedQueue& PostedQueue() {
  static auto* queue = new TPostedQueue;
  return *queue;
}

// Nothing needs the posted event itself: it only ends a wait in
// HandleMessage.
QEvent::Type WakeEventType() {
  // Registered once; every wake event reuses this type.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
}  // namespace

void TApplication::ProcessMessages() {
  // Delivering both before and after lets input posted by handlers or timers during processEvents
  // be handled in the same call.
  DeliverPostedInput();
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DeliverPostedInput();
}

bool TApplication::HandleMessage() {
  // Queued input counts as the event: returning here avoids sleeping in Qt's wait while input is
  // pending.
  if (DeliverPostedInput()) return true;
  if (!detail::WidgetApplicationExists()) {
    // No user input can arrive: handle what is pending (timers that are due
    // may post input) without waiting.
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return DeliverPostedInput();
  }
  // WaitForMoreEvents sleeps until an event arrives, which includes the wake event posted by
  // PostMouseEvent.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DeliverPostedInput();
  return true;
}

void TApplication::PostMouseEvent(TControl* Control, TPostedMouseKind Kind, TMouseButton Button,
                                  TShiftState Shift, int32_t X, int32_t Y) {
  // A null control is dropped silently and nothing is queued.
  if (Control == nullptr) return;
  TPostedQueue& q = PostedQueue();
  {
    // The lock covers only the push; the wake event is posted after it is released.
    const std::lock_guard<std::mutex> lock(q.Lock);
    q.Events.push_back(TPostedMouseEvent{Control, Kind, Button, Shift, X, Y});
  }
  // Wake a loop that sleeps in HandleMessage (postEvent is thread-safe).
  if (QCoreApplication* app = QCoreApplication::instance())
    QCoreApplication::postEvent(app, new QEvent(WakeEventType()));
}

bool TApplication::DeliverPostedInput() {
  TPostedQueue& q = PostedQueue();
  bool any = false;
  // One at a time: a handler may post more input or run a nested loop
  // (MouseBox), which must see the events queued after this one.
  for (;;) {
    // Each event is copied out under the lock and handled after the lock is released, so a handler
    // can post more input without blocking on the same mutex.
    TPostedMouseEvent e{};
    {
      const std::lock_guard<std::mutex> lock(q.Lock);
      if (q.Events.empty()) return any;
      e = q.Events.front();
      q.Events.pop_front();
    }
    any = true;
    // e is captured by reference, so the lambda uses the copy taken out of the queue above, not
    // the queue entry itself.
    detail::Dispatch([&e] {
      switch (e.Kind) {
        case pmkDown:
          e.Control->DispatchMouseDown(e.Button, e.Shift, e.X, e.Y);
          break;
        case pmkMove:
          e.Control->DispatchMouseMove(e.Shift, e.X, e.Y);
          break;
        case pmkUp:
          e.Control->DispatchMouseUp(e.Button, e.Shift, e.X, e.Y);
          break;
      }
    });
  }
}

namespace detail {
void ForgetPostedInput(const TControl* Control) {
  TPostedQueue& q = PostedQueue();
  const std::lock_guard<std::mutex> lock(q.Lock);
  // Runs under the same lock as posting and delivery, so an event is either removed here or
  // already taken out for delivery.
  std::erase_if(q.Events, [Control](const TPostedMouseEvent& e) { return e.Control == Control; });
}
}  // namespace detail

bool TApplication::HasWindows() const { return detail::WidgetApplicationExists(); }

void TApplication::HandleException(const std::exception& E) {
  if (FOnException)
    FOnException(this, E);
  else
    std::fprintf(stderr, "zylvcl: exception in an event handler: %s\n", E.what());
}

void TScreen::SetCursors(TCursor Index, const TBitmap& Image, TPoint HotSpot,
                         TColor TransparentColor) {
  // Numbers 0 and below belong to the standard cursors and cannot be replaced.
  if (Index <= 0) return;
  TCursorImage c;
  c.Image = std::make_shared<TBitmap>();
  // The picture is copied into a new bitmap, so later changes to Image do not affect the cursor;
  // the const_cast only fits Assign's pointer parameter.
  c.Image->Assign(const_cast<TBitmap*>(&Image));
  c.HotSpot = HotSpot;
  c.TransparentColor = TransparentColor;
  // An existing entry for Index is replaced.
  FCursors[Index] = std::move(c);
}

void TScreen::SetCursors(TCursor Index, const TCursorImage& Cursor) {
  if (Index <= 0 || Cursor.Image == nullptr) return;
  SetCursors(Index, *Cursor.Image, Cursor.HotSpot, Cursor.TransparentColor);
}

const TCursorImage* TScreen::Cursors(TCursor Index) const {
  auto it = FCursors.find(Index);
  // Null for standard cursors and for numbers never registered.
  return it == FCursors.end() ? nullptr : &it->second;
}

namespace {
// At most one override cursor of ours is on Qt's stack: the drag cursor
// while a drag runs, else Screen's cursor.
TCursor gDragCursor = crDefault;
bool gOverrideCursorSet = false;

void UpdateOverrideCursor() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  // For example, with a drag showing crNoDrop and Screen set to crHourGlass, crNoDrop is shown
  // until the drag cursor returns to crDefault.
  const TCursor want = gDragCursor != crDefault ? gDragCursor : Screen->Cursor();
  if (want == crDefault) {
    // Only pops the entry this code pushed, leaving any other override cursors on Qt's stack in
    // place.
    if (gOverrideCursorSet) app->restoreOverrideCursor();
    gOverrideCursorSet = false;
  } else if (gOverrideCursorSet) {
    // Changing the top entry instead of pushing again keeps at most one of our entries on the
    // stack.
    app->changeOverrideCursor(detail::QtCursor(want));
  } else {
    // No widget is needed for the cursor: a plain QGuiApplication (headless
    // rendering) cannot create one.
    app->setOverrideCursor(detail::QtCursor(want));
    gOverrideCursorSet = true;
  }
}
}  // namespace

void TScreen::SetCursor(TCursor Value) {
  // An unchanged value does no work on Qt's cursor stack.
  if (Value == FCursor) return;
  FCursor = Value;
  UpdateOverrideCursor();
}

void detail::SetDragCursor(TCursor Cursor) {
  if (Cursor == gDragCursor) return;
  gDragCursor = Cursor;
  UpdateOverrideCursor();
}

namespace detail {

namespace {
Qt::CursorShape Shape(TCursor c) {
  switch (c) {
    case crNone:
      return Qt::BlankCursor;
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crSizeNESW:
      return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit:
      // The two cursors share a case and differ only by the check here.
      return c == crVSplit ? Qt::SplitVCursor : Qt::SizeVerCursor;
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crSizeWE:
    case crHSplit:
      return c == crHSplit ? Qt::SplitHCursor : Qt::SizeHorCursor;
    case crUpArrow:
      return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
      return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
      return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
      return Qt::ForbiddenCursor;
    case crAppStart:
      return Qt::BusyCursor;
    case crHelp:
      return Qt::WhatsThisCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

QImage ToQImage(TBitmap& b, TColor transparent) {
  TSurface& s = *b.Surface();
  QImage img(s.Width, s.Height, QImage::Format_ARGB32);
  // With clNone no pixel is keyed out; otherwise every pixel equal to the colour's pixel value
  // becomes fully transparent below.
  const uint32_t key = transparent == clNone ? 0 : ColorToPixel(transparent);
  for (int32_t y = 0; y < s.Height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int32_t x = 0; x < s.Width; ++x) {
      const uint32_t p = s.Row(y)[x];
      out[x] = (key != 0 && p == key) ? 0u : p;
    }
  }
  return img;
}
}  // namespace

QCursor QtCursor(TCursor Cursor) {
  // A registered picture takes precedence over the built-in shape for the same number.
  if (const TCursorImage* c = Screen->Cursors(Cursor))
    return QCursor(QPixmap::fromImage(ToQImage(*c->Image, c->TransparentColor)), c->HotSpot.X,
                   c->HotSpot.Y);
  return QCursor(Shape(Cursor));
}

void ApplyCursor(QWidget* Widget, TCursor Cursor) {
  if (Widget == nullptr) return;
  // Without a cursor of its own a widget shows its parent's.
  if (Cursor == crDefault)
    Widget->unsetCursor();
  else
    Widget->setCursor(QtCursor(Cursor));
}

}  // namespace detail

void TClipboard::Assign(TPersistent* Source) {
  TBitmap pic;
  // Only graphics go to the clipboard; any other source is handled by the base class Assign.
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    pic.Assign(g);
  } else {
    TPersistent::Assign(Source);
    return;
  }
  detail::EnsureGuiApplication();
  const detail::TSurface& s = *pic.Surface();
  // This QImage wraps the local bitmap's bits without copying them, so copy() below is needed
  // before pic is destroyed at return.
  QImage img(reinterpret_cast<const uchar*>(s.Bits.data()), s.Width, s.Height, s.Width * 4,
             QImage::Format_RGB32);
  QGuiApplication::clipboard()->setImage(img.copy());
}

void TClipboard::AssignTo(TPersistent* Dest) {
  auto* b = dynamic_cast<TBitmap*>(Dest);
  if (b == nullptr) return TPersistent::AssignTo(Dest);
  detail::EnsureGuiApplication();
  const QImage img = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  // A null image after conversion means the clipboard holds no picture, and the bitmap is left
  // unchanged.
  if (img.isNull()) throw EConvertError(u"Clipboard holds no picture");
  detail::TSurface s;
  s.Resize(img.width(), img.height(), detail::kOpaque);
  for (int32_t y = 0; y < s.Height; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    // Each pixel is OR-ed with detail::kOpaque, the same value the surface was resized with.
    for (int32_t x = 0; x < s.Width; ++x) s.Row(y)[x] = in[x] | detail::kOpaque;
  }
  *b->Surface() = std::move(s);
}

bool TClipboard::HasBitmap() const {
  detail::EnsureGuiApplication();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m != nullptr && m->hasImage();
}

void TClipboard::Clear() {
  detail::EnsureGuiApplication();
  QGuiApplication::clipboard()->clear();
}

}  // namespace zyl
