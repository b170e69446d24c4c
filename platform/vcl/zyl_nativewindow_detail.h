// The native (Qt) window of a TWinControl, declared without Qt headers.
#pragma once

#include <functional>
#include <memory>

#include "platform/vcl/zyl_controls.h"

class QCursor;
class QWidget;

namespace zyl::detail {

/// True when a QApplication (a widget application) exists.
bool WidgetApplicationExists();

/// Owns the Qt widget of a control. The default widget shows the surface of
/// a TCustomControl and forwards mouse and wheel events; subclasses wrap
/// other widgets. If an application's window deletes the widget first, this
/// object simply has none any more.
class TNativeWindow {
 public:
  /// The default widget for Owner.
  explicit TNativeWindow(TWinControl* Owner);
  virtual ~TNativeWindow();
  QWidget* Widget() const noexcept;
  TWinControl* Owner() const noexcept { return FOwner; }

  void SetParentWindow(TNativeWindow* Parent);
  void SetGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height);
  void SetVisible(bool Value);
  void SetCursor(TCursor Value);
  /// Shows the current surface at the next paint of the widget.
  void SurfaceChanged();
  /// The tooltip (empty: none).
  void SetHint(const String& Value);
  void SetFocus();
  bool HasFocus() const;
  /// Widget coordinates to screen coordinates.
  TPoint MapToGlobal(TPoint P) const;

 protected:
  /// Wraps an existing widget (taken over).
  TNativeWindow(TWinControl* Owner, QWidget* Widget);

 private:
  struct Impl;
  TWinControl* FOwner;
  std::unique_ptr<Impl> FImpl;
};

/// Runs a control's handler for a Qt event; an exception it raises goes to
/// Application->HandleException instead of into Qt's event loop.
void Dispatch(const std::function<void()>& Handler) noexcept;

/// The cursor shown over every window while a drag runs (crDefault: none);
/// it takes precedence over Screen->Cursor, which returns when it ends.
void SetDragCursor(TCursor Cursor);

/// Drops the posted input still queued for a control being destroyed.
void ForgetPostedInput(const TControl* Control);

/// The Qt cursor of a cursor number (standard or from the screen's table),
/// and the same set on a widget (crDefault: the widget shows its parent's).
QCursor QtCursor(TCursor Cursor);
void ApplyCursor(QWidget* Widget, TCursor Cursor);

}  // namespace zyl::detail
