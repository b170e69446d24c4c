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

class TControl;
class TWinControl;
class TPopupMenu;
namespace detail {
class TNativeWindow;
class TDragSession;
}  // namespace detail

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
/// Virtual key codes of KeyDown and KeyUp. Letters and digits of the main
/// keyboard are their upper-case ASCII codes ('A' .. 'Z', '0' .. '9');
/// keypad digits are vkNumpad0 + digit. '+' and '-' are vkAdd and
/// vkSubtract on either keyboard; the '=' key (which carries '+' on many
/// layouts) is vkOemPlus. Keys without a code here are not delivered.
using TKey = uint16_t;
constexpr TKey vkBack = 8, vkTab = 9, vkReturn = 13, vkShift = 16, vkControl = 17, vkMenu = 18,
               vkPause = 19, vkCapital = 20, vkEscape = 27, vkSpace = 32, vkPageUp = 33,
               vkPageDown = 34, vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39,
               vkDown = 40, vkInsert = 45, vkDelete = 46, vkApps = 93, vkNumpad0 = 96,
               vkMultiply = 106, vkAdd = 107, vkSubtract = 109, vkDecimal = 110, vkDivide = 111,
               vkF1 = 112, vkF12 = 123, vkOemPlus = 187, vkOemComma = 188, vkOemPeriod = 190;
/// A key went down or up; a handler may set Key to 0 to swallow it.
using TKeyEvent = std::function<void(TObject* Sender, TKey& Key, TShiftState Shift)>;
/// May change the proposed size or refuse it (Resize = false).
using TCanResizeEvent =
    std::function<void(TObject* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Resize)>;

/// dmAutomatic: a left press on the control starts dragging it (once the
/// mouse has moved 5 pixels) instead of the usual mouse handling;
/// dmManual: only BeginDrag starts a drag.
enum TDragMode : uint8_t { dmManual, dmAutomatic };
/// Why OnDragOver is raised: the mouse entered the control, left it (also
/// right before a drop on it and when the drag is cancelled over it), or
/// moved inside it.
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

/// What a drag carries. OnStartDrag may hand out an object of its own (a
/// subclass holding the data); the targets then get it as Source. The object
/// stays the application's: the drag never frees it, and it must live until
/// OnEndDrag has returned (the place to free it).
class ZYL_API TDragObject : public TObject {
 public:
  /// The control being dragged (set when the drag starts).
  TControl* Control() const noexcept { return FControl; }

 private:
  friend class detail::TDragSession;
  TControl* FControl = nullptr;
};

/// DragObject is null on entry; a handler may set it to an object of its own.
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
/// Source: the drag object of OnStartDrag, or else the dragged control.
/// X, Y: client coordinates of Sender. Accept enters as whether Sender has
/// OnDragDrop; the handler decides whether a drop here would be taken.
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
/// Target: the control dropped on, null when the drag was cancelled or
/// released where no control accepted it. X, Y: client coordinates of
/// Target, or of the dragged control when Target is null.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;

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

  const TStartDragEvent& OnStartDrag() const noexcept { return FOnStartDrag; }
  void SetOnStartDrag(TStartDragEvent V) { FOnStartDrag = std::move(V); }
  const TDragOverEvent& OnDragOver() const noexcept { return FOnDragOver; }
  void SetOnDragOver(TDragOverEvent V) { FOnDragOver = std::move(V); }
  const TDragDropEvent& OnDragDrop() const noexcept { return FOnDragDrop; }
  void SetOnDragDrop(TDragDropEvent V) { FOnDragDrop = std::move(V); }
  const TEndDragEvent& OnEndDrag() const noexcept { return FOnEndDrag; }
  void SetOnEndDrag(TEndDragEvent V) { FOnEndDrag = std::move(V); }

  /// The tooltip text. The native window shows it while ShowHint is true
  /// (windowed controls; an empty hint shows no tooltip).
  const String& Hint() const noexcept { return FHint; }
  void SetHint(const String& Value);
  /// The effective setting: the parent's ShowHint while ParentShowHint is
  /// true and a parent exists, else the control's own (default false).
  bool ShowHint() const noexcept;
  /// Sets the control's own value and turns ParentShowHint off.
  void SetShowHint(bool Value);
  /// Default true: ShowHint follows the parent's (children included).
  bool ParentShowHint() const noexcept { return FParentShowHint; }
  void SetParentShowHint(bool Value);

  /// The menu shown by a right-button release inside the control (not
  /// owned; a menu that is destroyed first is forgotten). The control sets
  /// the menu's PopupComponent to itself and calls Popup at the cursor.
  TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  /// Client coordinates to screen coordinates and back. A control whose
  /// chain of parents ends in a native window uses the window's position on
  /// the screen; without one, the outermost parent's Left and Top stand for
  /// it.
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  /// Drag and drop between controls of this library (see TDragMode). Only
  /// one drag runs at a time; it follows the mouse input the dragged control
  /// receives (a native window keeps it while a button is held). The control
  /// under the mouse, among the controls of the same outermost parent, gets
  /// OnDragOver; the cursor is DragCursor while that control accepts and
  /// crNoDrop otherwise. A button release drops on an accepting control
  /// (dsDragLeave, then OnDragDrop on it) or else cancels, and OnEndDrag
  /// follows on the dragged control. Another button press or Escape cancels.
  TDragMode DragMode() const noexcept { return FDragMode; }
  void SetDragMode(TDragMode Value) noexcept { FDragMode = Value; }
  /// Default crDrag; a change shows from the next mouse move of a drag.
  TCursor DragCursor() const noexcept { return FDragCursor; }
  void SetDragCursor(TCursor Value);
  /// Starts dragging this control from the last mouse position it received
  /// (cancelling another control's drag). Immediate: OnStartDrag at once;
  /// else once the mouse has moved Threshold pixels (negative: 5) on either
  /// axis; a release before that ends the drag without any drag event.
  void BeginDrag(bool Immediate, int32_t Threshold = -1);
  /// Ends this control's drag: Drop drops where the mouse is when the
  /// control there accepts; otherwise, or without Drop, the drag is
  /// cancelled. Does nothing when the control is not dragging.
  void EndDrag(bool Drop);
  /// True from BeginDrag (or an automatic press) until the drag ended.
  bool Dragging() const noexcept;
  /// Drag handling of a control under the dragged mouse: raises OnDragOver
  /// (Accept comes in as described there) and OnDragDrop. Subclasses
  /// override them and call the base to keep the events.
  virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);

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

  /// Input as a native window or posted input (TApplication::PostMouseEvent)
  /// delivers it: an automatic or running drag takes the mouse first (the
  /// virtual handlers then see nothing of it); otherwise the virtual
  /// handlers run, followed by Click after a left press and release inside
  /// the control (not after a double click) and by the PopupMenu after a
  /// right release inside it. Double: the press is the second of a double
  /// click (DblClick has been called; Shift then includes ssDouble).
  void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                         bool Double = false);
  void DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  /// A key as the focused native window delivers it: Escape cancels a
  /// running drag (and goes no further); other keys reach KeyDown / KeyUp,
  /// and vkApps (the context-menu key), unless a handler swallowed it, then
  /// opens the PopupMenu in the middle of the control. Returns the key after
  /// the handlers (0: swallowed).
  TKey DispatchKeyDown(TKey Key, TShiftState Shift);
  TKey DispatchKeyUp(TKey Key, TShiftState Shift);

 protected:
  /// Proposed size check: raises OnCanResize; false refuses the change.
  virtual bool CanResize(int32_t& NewWidth, int32_t& NewHeight);
  /// After a size change: raises OnResize.
  virtual void Resize();
  /// Moves the native window, if any, to the current bounds.
  virtual void BoundsChanged() {}
  /// Start and end of this control's drag: raise OnStartDrag and OnEndDrag.
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);
  /// The effective ShowHint or Hint changed: the native window follows
  /// (windowed controls pass it on to their children).
  virtual void HintChanged() {}

 private:
  friend class TWinControl;
  friend class TPopupMenu;
  friend class detail::TDragSession;
  // The PopupMenu after a right release at (X, Y).
  void ShowPopupMenu(int32_t X, int32_t Y);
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
  TStartDragEvent FOnStartDrag;
  TDragOverEvent FOnDragOver;
  TDragDropEvent FOnDragDrop;
  TEndDragEvent FOnEndDrag;
  String FHint;
  bool FShowHint = false, FParentShowHint = true;
  TPopupMenu* FPopupMenu = nullptr;
  TDragMode FDragMode = dmManual;
  TCursor FDragCursor = crDrag;
  // Last mouse position received (where BeginDrag starts), and whether a
  // left press inside is waiting for its release (a click).
  TPoint FMousePos{0, 0};
  bool FClickPending = false;
  // A drag of this control was cancelled while its button may still be
  // held: releases until the next press belong to it.
  bool FSwallowRelease = false;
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

  /// Gives the native window the keyboard focus (does nothing without
  /// one). The default native window also takes the focus when clicked.
  void SetFocus();
  /// True while the native window has the keyboard focus.
  bool Focused() const;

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
  void HintChanged() override;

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
  /// The surface bitmap (what the native window shows), always of the
  /// control's client size.
  TBitmap* Surface() noexcept { return &FSurface; }
  const TBitmap* Surface() const noexcept { return &FSurface; }

  void Invalidate() override;
  void Update() override;
  void Repaint() override;

  /// Internal: paints when invalid (the native window calls it before showing).
  void PaintIfNeeded();

 protected:
  /// Draws the control on Canvas. The default fills it with Color.
  virtual void Paint();
  void BoundsChanged() override;

  /// For the lifetime of the object, drawing on Canvas() does not tell the
  /// native window after each operation; it is told once at the end (unless
  /// the batch runs inside a paint the window asked for, which shows the
  /// surface afterwards anyway). For painting called in code, outside the
  /// window's paint: many operations, one screen update. Batches nest.
  class ZYL_API TDrawBatch {
   public:
    explicit TDrawBatch(TCustomControl& Control) noexcept;
    ~TDrawBatch();
    TDrawBatch(const TDrawBatch&) = delete;
    TDrawBatch& operator=(const TDrawBatch&) = delete;

   private:
    TCustomControl& FControl;
    bool FWasPainting;
  };

 private:
  TBitmap FSurface;
  bool FDirty = true;
  bool FPainting = false;
};

}  // namespace zyl
