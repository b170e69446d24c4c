// TControl, TWinControl and TCustomControl: bounds, alignment, painting,
// hints, popup menus and input dispatch. The Qt side of a native window is
// in zyl_nativewindow.cpp, drag and drop in zyl_dragdrop.cpp.
#include "platform/vcl/zyl_controls.h"

#include <algorithm>

#include "platform/vcl/zyl_dragdrop_detail.h"
#include "platform/vcl/zyl_menus.h"
#include "platform/vcl/zyl_nativewindow_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  SetPopupMenu(nullptr);
  detail::TDragSession::Forget(this);
  detail::ForgetPostedInput(this);
  if (FParent != nullptr) SetParent(nullptr);
}

// Example: SetBounds(0, 0, -5, 10) on a 0x0 control clamps the width to 0, so only the height
// counts as a size change and CanResize is asked about 0x10; if it refuses, the old size is kept
// and only the position may still change.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  const bool sized = AWidth != FWidth || AHeight != FHeight;
  if (sized && !CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  // Recomputed because CanResize may have refused, or adjusted the size back to the current one;
  // then no resize work runs.
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  if (!resized && ALeft == FLeft && ATop == FTop) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // BoundsChanged runs before Realign and Resize, so the native window and a TCustomControl's
  // surface already have the new size when children are laid out and OnResize fires.
  BoundsChanged();
  if (resized) {
    // Only windowed controls have children to lay out.
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->Realign();
    Resize();
  }
  // A child that changed size changes the space left to its siblings.
  if (resized && FParent != nullptr && FAlign != alNone) FParent->Realign();
}

// ok starts true, so without a handler every size is accepted; the clamp after the handler turns a
// negative size from it into 0.
bool TControl::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
  bool ok = true;
  if (FOnCanResize) FOnCanResize(this, NewWidth, NewHeight, ok);
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  return ok;
}

void TControl::Resize() {
  if (FOnResize) FOnResize(this);
}

// Setting the current parent again does nothing; otherwise the control leaves the old parent's
// child list before that parent realigns, so the siblings take over its space.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent != nullptr) {
    auto& v = FParent->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    TWinControl* old = FParent;
    FParent = nullptr;
    old->Realign();
  }
  FParent = AParent;
  if (AParent != nullptr) {
    AParent->FControls.push_back(this);
    AParent->Realign();
  }
  // With ParentShowHint, the effective ShowHint now comes from the new parent (or from the
  // control's own value when there is none), so the hint is refreshed.
  if (FParentShowHint) HintChanged();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetCursor(TCursor Value) { FCursor = Value; }

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TControl::SetHint(const String& Value) {
  if (Value == FHint) return;
  FHint = Value;
  HintChanged();
}

// Recurses up the chain while each level has ParentShowHint and a parent; the first control that
// does not follow its parent supplies the value.
bool TControl::ShowHint() const noexcept {
  return FParentShowHint && FParent != nullptr ? FParent->ShowHint() : FShowHint;
}

// Not skipped on an equal value: turning ParentShowHint off can change the effective setting even
// when FShowHint stays the same.
void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  FParentShowHint = false;
  HintChanged();
}

void TControl::SetParentShowHint(bool Value) {
  if (Value == FParentShowHint) return;
  FParentShowHint = Value;
  HintChanged();
}

// The link is kept on both sides: the menu's FControls list holds every control that uses it, and
// a menu still naming this control as PopupComponent is cleared.
void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  if (FPopupMenu != nullptr) {
    auto& v = FPopupMenu->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (FPopupMenu->PopupComponent() == this) FPopupMenu->SetPopupComponent(nullptr);
  }
  FPopupMenu = Value;
  if (Value != nullptr) Value->FControls.push_back(this);
}

void TControl::ShowPopupMenu(int32_t X, int32_t Y) {
  if (FPopupMenu == nullptr) return;
  FPopupMenu->SetPopupComponent(this);
  const TPoint p = ClientToScreen(TPoint{X, Y});
  FPopupMenu->Popup(p.X, p.Y);
}

// Walks outward, adding each Left and Top, until a windowed control with a Qt widget maps the
// point in its own coordinates. Example without any widget: P (1, 1) in a control at (10, 20)
// whose top-level parent is at (100, 50) gives (11, 21), then (111, 71).
TPoint TControl::ClientToScreen(TPoint P) const {
  for (const TControl* c = this;; c = c->FParent) {
    const auto* w = dynamic_cast<const TWinControl*>(c);
    if (w != nullptr && w->NativeWindow() != nullptr && w->NativeWindow()->Widget() != nullptr)
      return w->NativeWindow()->MapToGlobal(P);
    P.X += c->FLeft;
    P.Y += c->FTop;
    if (c->FParent == nullptr) return P;
  }
}

// Subtracts the screen position of the client origin, as computed by ClientToScreen.
TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint origin = ClientToScreen(TPoint{0, 0});
  return TPoint{P.X - origin.X, P.Y - origin.Y};
}

// The base handlers take part in drags too, so that code calling them
// directly drives a drag as the native window does.
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The ssDouble check keeps the second press of a double click from starting an automatic drag; a
  // press that starts one returns before OnMouseDown.
  FMousePos = TPoint{X, Y};
  if (Button == mbLeft && (Shift & ssDouble) == 0 && FDragMode == dmAutomatic && !Dragging())
    return detail::TDragSession::Begin(this, false, -1, true);
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  FMousePos = TPoint{X, Y};
  // During a drag, moves feed the drag session instead of OnMouseMove.
  if (Dragging()) return detail::TDragSession::MoveTo(X, Y);
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FMousePos = TPoint{X, Y};
  // OnMouseUp still runs when the drag session reports rlUsual for the release.
  if (Dragging() && detail::TDragSession::Release(X, Y) != detail::TDragSession::rlUsual) return;
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                 bool Double) {
  FMousePos = TPoint{X, Y};
  // Each new press clears the flag.
  FSwallowRelease = false;
  // Any button pressed during a drag cancels it, and the press reaches no handler.
  if (Dragging()) return EndDrag(false);  // another button cancels the drag
  // Only a single left press arms a click, so the release of a double click raises no Click.
  if (Button == mbLeft) FClickPending = !Double;
  if (Button == mbLeft && !Double && FDragMode == dmAutomatic)
    return detail::TDragSession::Begin(this, false, -1, true);
  MouseDown(Button, Shift, X, Y);
}

void TControl::DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  FMousePos = TPoint{X, Y};
  if (Dragging()) return detail::TDragSession::MoveTo(X, Y);
  MouseMove(Shift, X, Y);
}

void TControl::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FMousePos = TPoint{X, Y};
  // Half-open bounds: with a width of 50, X = 49 is inside and X = 50 is not.
  const bool inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
  // Read before the flag is cleared and before the swallow check, so a swallowed release still
  // uses up the pending click.
  const bool click = Button == mbLeft && FClickPending && inside;
  if (Button == mbLeft) FClickPending = false;
  if (FSwallowRelease) return;
  if (Dragging()) {
    const auto result = detail::TDragSession::Release(X, Y);
    // A drop ends the release here; rlClickOnly gives only the Click; any other result falls
    // through to the usual handling below.
    if (result == detail::TDragSession::rlDropped) return;
    if (result == detail::TDragSession::rlClickOnly) {
      if (click) Click();
      return;
    }
  }
  MouseUp(Button, Shift, X, Y);
  if (click) Click();
  // The popup menu comes after MouseUp and Click, and only for a right release inside the bounds.
  if (Button == mbRight && inside) ShowPopupMenu(X, Y);
}

TKey TControl::DispatchKeyDown(TKey Key, TShiftState Shift) {
  // Escape ends a running drag whether or not this control is the one dragged, and is reported as
  // swallowed.
  if (Key == vkEscape && detail::TDragSession::Running()) {
    detail::TDragSession::End(false);
    return 0;
  }
  KeyDown(Key, Shift);
  // The context-menu key opens the popup menu in the middle of the control.
  if (Key == vkApps) ShowPopupMenu(FWidth / 2, FHeight / 2);
  return Key;
}

TKey TControl::DispatchKeyUp(TKey Key, TShiftState Shift) {
  KeyUp(Key, Shift);
  return Key;
}
void TControl::Click() {
  if (FOnClick) FOnClick(this);
}
void TControl::DblClick() {
  if (FOnDblClick) FOnDblClick(this);
}

void TControl::KeyDown(TKey& Key, TShiftState Shift) {
  if (FOnKeyDown) FOnKeyDown(this, Key, Shift);
}

void TControl::KeyUp(TKey& Key, TShiftState Shift) {
  if (FOnKeyUp) FOnKeyUp(this, Key, Shift);
}

// handled starts false; a delta of 0 raises only OnMouseWheel. Example: -120 with OnMouseWheel
// leaving Handled false goes on to OnMouseWheelDown.
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (FOnMouseWheel) FOnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (!handled && WheelDelta > 0 && FOnMouseWheelUp)
    FOnMouseWheelUp(this, Shift, MousePos, handled);
  if (!handled && WheelDelta < 0 && FOnMouseWheelDown)
    FOnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Children outlive nothing of ours: detach them without realigning.
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
  // Only after the children were detached, so leaving the parent cannot touch them.
  if (FParent != nullptr) SetParent(nullptr);
  FNative.reset();
}

// FAligning stops the recursion that child SetBounds calls would cause by realigning this parent
// again.
void TWinControl::Realign() {
  if (FAligning) return;
  FAligning = true;
  int32_t l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
  // Every alTop child is placed first, then every alBottom, alLeft, alRight and alClient child.
  // Example: client 200x100 with a top child of height 20, a left child of width 30 and a client
  // child gives (0,0,200,20), (0,20,30,80) and (30,20,170,80).
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->Align() != pass || !c->Visible()) continue;
      // Clamped at 0 when earlier children already use up more than the client area.
      const int32_t w = std::max(r - l, 0), h = std::max(b - t, 0);
      switch (pass) {
        case alTop:
          c->SetBounds(l, t, w, c->Height());
          // Advances by the height after SetBounds, which CanResize may have changed or refused.
          t += c->Height();
          break;
        case alBottom:
          c->SetBounds(l, b - c->Height(), w, c->Height());
          b -= c->Height();
          break;
        case alLeft:
          c->SetBounds(l, t, c->Width(), h);
          l += c->Width();
          break;
        case alRight:
          c->SetBounds(r - c->Width(), t, c->Width(), h);
          r -= c->Width();
          break;
        default:
          c->SetBounds(l, t, w, h);
          break;
      }
    }
  }
  FAligning = false;
}

// Parents get their window first so this one can be placed in it; the children follow and
// CreateWnd comes last, when the whole subtree has windows.
void TWinControl::HandleNeeded() {
  if (FNative != nullptr || !detail::WidgetApplicationExists()) return;
  if (Parent() != nullptr) Parent()->HandleNeeded();
  FNative = CreateNativeWindow();
  if (FNative == nullptr) return;
  if (Parent() != nullptr && Parent()->FNative != nullptr)
    FNative->SetParentWindow(Parent()->FNative.get());
  FNative->SetGeometry(Left(), Top(), Width(), Height());
  FNative->SetCursor(Cursor());
  FNative->SetHint(ShowHint() ? Hint() : String());
  // Only child windows take Visible here; a top-level window's visibility is not set.
  if (Parent() != nullptr) FNative->SetVisible(Visible());
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
  CreateWnd();
}

std::unique_ptr<detail::TNativeWindow> TWinControl::CreateNativeWindow() {
  return std::make_unique<detail::TNativeWindow>(this);
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::SetFocus() {
  if (FNative != nullptr) FNative->SetFocus();
}

bool TWinControl::Focused() const { return FNative != nullptr && FNative->HasFocus(); }

// The change goes down only to children that follow their parent's ShowHint; windowed ones pass it
// further.
void TWinControl::HintChanged() {
  if (FNative != nullptr) FNative->SetHint(ShowHint() ? Hint() : String());
  for (TControl* c : FControls)
    if (c->ParentShowHint()) c->HintChanged();
}

void TWinControl::BoundsChanged() {
  if (FNative != nullptr) FNative->SetGeometry(Left(), Top(), Width(), Height());
}

void TWinControl::SetParent(TWinControl* AParent) {
  TControl::SetParent(AParent);
  if (FNative != nullptr) {
    FNative->SetParentWindow(AParent != nullptr ? AParent->FNative.get() : nullptr);
    FNative->SetGeometry(Left(), Top(), Width(), Height());
    if (AParent != nullptr) FNative->SetVisible(Visible());
  } else if (AParent != nullptr && AParent->HandleAllocated()) {
    HandleNeeded();
  }
}

void TWinControl::SetVisible(bool Value) {
  TControl::SetVisible(Value);
  if (FNative != nullptr && Parent() != nullptr) FNative->SetVisible(Value);
}

void TWinControl::SetCursor(TCursor Value) {
  TControl::SetCursor(Value);
  if (FNative != nullptr) FNative->SetCursor(Value);
}

// ---------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  FSurface.SetPixelFormat(pf32bit);
  // Drawing outside Paint and outside a TDrawBatch tells the native window at once; FPainting
  // suppresses this for batched drawing.
  FSurface.Canvas()->SetOnChange([this](TObject*) {
    if (!FPainting && NativeWindow() != nullptr) NativeWindow()->SurfaceChanged();
  });
}

// The handler captures this, so it is cleared before the control is gone.
TCustomControl::~TCustomControl() { FSurface.Canvas()->SetOnChange(nullptr); }

void TCustomControl::BoundsChanged() {
  // The surface is resized only when the size changed; a move keeps its pixels but still
  // invalidates.
  detail::TSurface& s = *FSurface.Surface();
  if (s.Width != Width() || s.Height != Height()) {
    // The surface follows the size before Resize handlers run.
    s.Resize(Width(), Height(), detail::ColorToPixel(Color()));
    FDirty = true;
  }
  TWinControl::BoundsChanged();
  Invalidate();
}

// Only marks the control dirty; painting happens in PaintIfNeeded, through Update, Repaint or the
// native window.
void TCustomControl::Invalidate() {
  FDirty = true;
  if (NativeWindow() != nullptr) NativeWindow()->SurfaceChanged();
}

void TCustomControl::Update() { PaintIfNeeded(); }

// The window is told after painting, since Paint's canvas changes were not reported while
// FPainting was set.
void TCustomControl::Repaint() {
  FDirty = true;
  PaintIfNeeded();
  if (NativeWindow() != nullptr) NativeWindow()->SurfaceChanged();
}

void TCustomControl::PaintIfNeeded() {
  // Re-entry is ignored, so Paint calling Update or Repaint does nothing. FDirty is cleared before
  // Paint, so an Invalidate during Paint marks the control dirty again.
  if (!FDirty || FPainting) return;
  FDirty = false;
  FPainting = true;
  try {
    Paint();
  } catch (...) {
    FPainting = false;
    throw;
  }
  FPainting = false;
}

TCustomControl::TDrawBatch::TDrawBatch(TCustomControl& Control) noexcept
    : FControl(Control), FWasPainting(Control.FPainting) {
  Control.FPainting = true;
}

TCustomControl::TDrawBatch::~TDrawBatch() {
  FControl.FPainting = FWasPainting;
  if (!FWasPainting && FControl.NativeWindow() != nullptr)
    FControl.NativeWindow()->SurfaceChanged();
}

void TCustomControl::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(Rect(0, 0, Width(), Height()));
}

}  // namespace zyl
