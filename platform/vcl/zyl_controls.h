// Controls: TControl (position, size, alignment, visibility, cursor, mouse
// events), TWinControl (child controls and the native window) and
// TCustomControl (a control that paints itself on a canvas).
//
// A TCustomControl draws into a surface bitmap of its client size. Controls
// work without any window (painting, layout and events called in code), so
// headless programs need no display. When a QApplication exists and the
// native window is asked for (a parent that has one, or the bridge in
// zyl_qtwidget.h), the control gets a Qt widget that shows the surface and
// delivers real mouse and wheel events to the handlers below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_graphics.h"

namespace zyl {

class TWinControl;
namespace detail {
class TNativeWindow;
}

/// Alignment of a control in its parent's client area: alTop and alBottom
/// take the full width and their own height at the top or bottom edge,
/// alLeft and alRight the remaining height and their own width, alClient the
/// rest; aligned controls are laid out in order of insertion.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

/// Modifier keys and mouse buttons held during an event (combine with |).
enum TShiftStateFlag : uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = uint8_t;

/// Cursor numbers: the standard cursors are 0 and below, applications
/// register their own under positive numbers in TScreen's cursor table.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
/// WheelDelta: multiples of 120 per notch, positive away from the user.
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
/// Virtual key codes of KeyDown and KeyUp: letters and digits are their
/// upper-case ASCII codes.
using TKey = uint16_t;
constexpr TKey vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32, vkPageUp = 33,
               vkPageDown = 34, vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39,
               vkDown = 40, vkInsert = 45, vkDelete = 46, vkAdd = 107, vkSubtract = 109;
/// A key went down or up; a handler may set Key to 0 to swallow it.
using TKeyEvent = std::function<void(TObject* Sender, TKey& Key, TShiftState Shift)>;
/// May change the proposed size or refuse it (Resize = false).
using TCanResizeEvent =
    std::function<void(TObject* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Resize)>;

/// A visual element: bounds relative to the parent's client area, alignment,
/// visibility, cursor and mouse handling. The virtual mouse handlers raise
/// the matching events; subclasses override them and call the base to keep
/// the events. The component state flags designing and loading are those of
/// TComponent.
class ZYL_API TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  int32_t Left() const noexcept { return FLeft; }
  int32_t Top() const noexcept { return FTop; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  /// Moves and sizes the control. A size change asks CanResize first (which
  /// may adjust or refuse it), then resizes, raises Resize and realigns the
  /// children. Negative sizes are taken as 0.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  int32_t ClientWidth() const noexcept { return FWidth; }
  int32_t ClientHeight() const noexcept { return FHeight; }

  TWinControl* Parent() const noexcept { return FParent; }
  /// Inserts the control into AParent's children (null removes it).
  virtual void SetParent(TWinControl* AParent);
  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const noexcept { return FVisible; }
  virtual void SetVisible(bool Value);
  TCursor Cursor() const noexcept { return FCursor; }
  virtual void SetCursor(TCursor Value);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);

  /// Asks for a repaint (at the next paint of the window, or by Update).
  virtual void Invalidate() {}
  virtual void Update() {}
  /// Paints at once.
  virtual void Repaint() {}

  const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(TNotifyEvent V) { FOnClick = std::move(V); }
  const TNotifyEvent& OnDblClick() const noexcept { return FOnDblClick; }
  void SetOnDblClick(TNotifyEvent V) { FOnDblClick = std::move(V); }
  const TMouseEvent& OnMouseDown() const noexcept { return FOnMouseDown; }
  void SetOnMouseDown(TMouseEvent V) { FOnMouseDown = std::move(V); }
  const TMouseEvent& OnMouseUp() const noexcept { return FOnMouseUp; }
  void SetOnMouseUp(TMouseEvent V) { FOnMouseUp = std::move(V); }
  const TMouseMoveEvent& OnMouseMove() const noexcept { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent V) { FOnMouseMove = std::move(V); }
  const TMouseWheelEvent& OnMouseWheel() const noexcept { return FOnMouseWheel; }
  void SetOnMouseWheel(TMouseWheelEvent V) { FOnMouseWheel = std::move(V); }
  const TMouseWheelUpDownEvent& OnMouseWheelUp() const noexcept { return FOnMouseWheelUp; }
  void SetOnMouseWheelUp(TMouseWheelUpDownEvent V) { FOnMouseWheelUp = std::move(V); }
  const TMouseWheelUpDownEvent& OnMouseWheelDown() const noexcept { return FOnMouseWheelDown; }
  void SetOnMouseWheelDown(TMouseWheelUpDownEvent V) { FOnMouseWheelDown = std::move(V); }
  const TNotifyEvent& OnResize() const noexcept { return FOnResize; }
  void SetOnResize(TNotifyEvent V) { FOnResize = std::move(V); }
  const TCanResizeEvent& OnCanResize() const noexcept { return FOnCanResize; }
  void SetOnCanResize(TCanResizeEvent V) { FOnCanResize = std::move(V); }
  const TKeyEvent& OnKeyDown() const noexcept { return FOnKeyDown; }
  void SetOnKeyDown(TKeyEvent V) { FOnKeyDown = std::move(V); }
  const TKeyEvent& OnKeyUp() const noexcept { return FOnKeyUp; }
  void SetOnKeyUp(TKeyEvent V) { FOnKeyUp = std::move(V); }

  /// Mouse input as the native window delivers it; public so that code and
  /// tests can feed a control without a window. Positions are client pixels.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void Click();
  virtual void DblClick();
  /// Raises OnMouseWheel, then (unless handled) OnMouseWheelUp for a
  /// positive or OnMouseWheelDown for a negative delta; returns Handled.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  /// Keyboard input of the focused control: raise OnKeyDown / OnKeyUp.
  /// Subclasses override them and call the base to keep the events.
  virtual void KeyDown(TKey& Key, TShiftState Shift);
  virtual void KeyUp(TKey& Key, TShiftState Shift);

 protected:
  /// Proposed size check: raises OnCanResize; false refuses the change.
  virtual bool CanResize(int32_t& NewWidth, int32_t& NewHeight);
  /// After a size change: raises OnResize.
  virtual void Resize();
  /// Moves the native window, if any, to the current bounds.
  virtual void BoundsChanged() {}

 private:
  friend class TWinControl;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TWinControl* FParent = nullptr;
  TAlign FAlign = alNone;
  bool FVisible = true;
  TCursor FCursor = crDefault;
  TColor FColor = clBtnFace;
  TNotifyEvent FOnClick, FOnDblClick, FOnResize;
  TMouseEvent FOnMouseDown, FOnMouseUp;
  TMouseMoveEvent FOnMouseMove;
  TMouseWheelEvent FOnMouseWheel;
  TMouseWheelUpDownEvent FOnMouseWheelUp, FOnMouseWheelDown;
  TCanResizeEvent FOnCanResize;
  TKeyEvent FOnKeyDown, FOnKeyUp;
};

/// A control with children and, when a QApplication exists and a window is
/// needed, a native window. Children are not owned (the owner frees them);
/// a child removes itself from its parent when destroyed.
class ZYL_API TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  int32_t ControlCount() const noexcept { return static_cast<int32_t>(FControls.size()); }
  TControl* Controls(int32_t Index) const { return FControls.at(static_cast<size_t>(Index)); }

  /// Lays out the aligned children in the client area (see TAlign).
  void Realign();

  /// True once the native window exists.
  bool HandleAllocated() const noexcept { return FNative != nullptr; }
  /// Creates the native window (and the parent's first) when a QApplication
  /// exists; does nothing otherwise.
  void HandleNeeded();

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void SetVisible(bool Value) override;
  void SetCursor(TCursor Value) override;

  /// Internal: the native window (null without one).
  detail::TNativeWindow* NativeWindow() const noexcept { return FNative.get(); }

 protected:
  /// Called right after the native window was created (its Qt widget
  /// exists and shows the control): the place for window-dependent set-up.
  virtual void CreateWnd() {}
  /// Creates the Qt widget of this control; the default shows the surface of
  /// a TCustomControl or nothing. Widgets of this layer override it.
  virtual std::unique_ptr<detail::TNativeWindow> CreateNativeWindow();
  void BoundsChanged() override;

 private:
  friend class TControl;
  friend class detail::TNativeWindow;
  std::vector<TControl*> FControls;
  std::unique_ptr<detail::TNativeWindow> FNative;
  bool FAligning = false;
};

/// A windowed control that paints itself: Paint draws on Canvas, which is a
/// surface bitmap of the client size (kept when the control grows: new
/// pixels take Color). Drawing on Canvas outside Paint shows at once in the
/// native window.
class ZYL_API TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  TCanvas* Canvas() noexcept { return FSurface.Canvas(); }
  /// The surface bitmap (what the native window shows).
  TBitmap* Surface() noexcept { return &FSurface; }

  void Invalidate() override;
  void Update() override;
  void Repaint() override;

  /// Internal: paints when invalid (the native window calls it before showing).
  void PaintIfNeeded();

 protected:
  /// Draws the control on Canvas. The default fills it with Color.
  virtual void Paint();
  void BoundsChanged() override;

 private:
  TBitmap FSurface;
  bool FDirty = true;
  bool FPainting = false;
};

}  // namespace zyl
