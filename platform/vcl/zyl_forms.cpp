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

#include "platform/vcl/zyl_nativewindow_detail.h"
#include "platform/vcl/zyl_qtpaint_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

namespace {
TApplication gApplication;
TScreen gScreen;
}  // namespace

TApplication* const Application = &gApplication;
TScreen* const Screen = &gScreen;

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

void TApplication::ProcessMessages() {
  DeliverPostedInput();
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TApplication::HandleMessage() {
  if (DeliverPostedInput()) return true;
  if (QCoreApplication::instance() == nullptr) return false;
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DeliverPostedInput();
  return true;
}

void TApplication::PostMouseEvent(TControl* Control, TPostedMouseKind Kind, TMouseButton Button,
                                  TShiftState Shift, int32_t X, int32_t Y) {
  FPostedInput.push_back(TPostedMouseEvent{Control, Kind, Button, Shift, X, Y});
  // Wake a loop that sleeps in HandleMessage.
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
}

bool TApplication::DeliverPostedInput() {
  if (FPostedInput.empty()) return false;
  // One at a time: a handler may post more input or run a nested loop
  // (MouseBox), which must see the events queued after this one.
  while (!FPostedInput.empty()) {
    const TPostedMouseEvent e = FPostedInput.front();
    FPostedInput.erase(FPostedInput.begin());
    switch (e.Kind) {
      case pmkDown:
        e.Control->MouseDown(e.Button, e.Shift, e.X, e.Y);
        break;
      case pmkMove:
        e.Control->MouseMove(e.Shift, e.X, e.Y);
        break;
      case pmkUp:
        e.Control->MouseUp(e.Button, e.Shift, e.X, e.Y);
        break;
    }
  }
  return true;
}

bool TApplication::HasWindows() const { return detail::WidgetApplicationExists(); }

void TApplication::HandleException(const std::exception& E) {
  if (FOnException)
    FOnException(this, E);
  else
    std::fprintf(stderr, "zylvcl: exception in an event handler: %s\n", E.what());
}

void TScreen::SetCursors(TCursor Index, const TBitmap& Image, TPoint HotSpot,
                         TColor TransparentColor) {
  if (Index <= 0) return;
  TCursorImage c;
  c.Image = std::make_shared<TBitmap>();
  c.Image->Assign(const_cast<TBitmap*>(&Image));
  c.HotSpot = HotSpot;
  c.TransparentColor = TransparentColor;
  FCursors[Index] = std::move(c);
}

void TScreen::SetCursors(TCursor Index, const TCursorImage& Cursor) {
  if (Index <= 0 || Cursor.Image == nullptr) return;
  SetCursors(Index, *Cursor.Image, Cursor.HotSpot, Cursor.TransparentColor);
}

const TCursorImage* TScreen::Cursors(TCursor Index) const {
  auto it = FCursors.find(Index);
  return it == FCursors.end() ? nullptr : &it->second;
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  if (QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (FCursor != crDefault) app->restoreOverrideCursor();
    FCursor = Value;
    // No widget is needed for the cursor: a plain QGuiApplication (headless
    // rendering) cannot create one.
    if (Value != crDefault) app->setOverrideCursor(detail::QtCursor(Value));
    return;
  }
  FCursor = Value;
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
  if (const TCursorImage* c = Screen->Cursors(Cursor))
    return QCursor(QPixmap::fromImage(ToQImage(*c->Image, c->TransparentColor)), c->HotSpot.X,
                   c->HotSpot.Y);
  return QCursor(Shape(Cursor));
}

void ApplyCursor(QWidget* Widget, TCursor Cursor) {
  if (Widget != nullptr) Widget->setCursor(QtCursor(Cursor));
}

}  // namespace detail

void TClipboard::Assign(TPersistent* Source) {
  TBitmap pic;
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    pic.Assign(g);
  } else {
    TPersistent::Assign(Source);
    return;
  }
  detail::EnsureGuiApplication();
  const detail::TSurface& s = *pic.Surface();
  QImage img(reinterpret_cast<const uchar*>(s.Bits.data()), s.Width, s.Height, s.Width * 4,
             QImage::Format_RGB32);
  QGuiApplication::clipboard()->setImage(img.copy());
}

void TClipboard::AssignTo(TPersistent* Dest) {
  auto* b = dynamic_cast<TBitmap*>(Dest);
  if (b == nullptr) return TPersistent::AssignTo(Dest);
  detail::EnsureGuiApplication();
  const QImage img = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) throw EConvertError(u"Clipboard holds no picture");
  detail::TSurface s;
  s.Resize(img.width(), img.height(), detail::kOpaque);
  for (int32_t y = 0; y < s.Height; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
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
