// TControl, TWinControl and TCustomControl: bounds, alignment, painting and
// mouse dispatch. The Qt side of a native window is in zyl_nativewindow.cpp.
#include "platform/vcl/zyl_controls.h"

#include <algorithm>

#include "platform/vcl/zyl_nativewindow_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  if (FParent != nullptr) SetParent(nullptr);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  const bool sized = AWidth != FWidth || AHeight != FHeight;
  if (sized && !CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  if (!resized && ALeft == FLeft && ATop == FTop) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged();
  if (resized) {
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->Realign();
    Resize();
  }
  // A child that changed size changes the space left to its siblings.
  if (resized && FParent != nullptr && FAlign != alNone) FParent->Realign();
}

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

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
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
  if (FParent != nullptr) SetParent(nullptr);
  FNative.reset();
}

void TWinControl::Realign() {
  if (FAligning) return;
  FAligning = true;
  int32_t l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->Align() != pass || !c->Visible()) continue;
      const int32_t w = std::max(r - l, 0), h = std::max(b - t, 0);
      switch (pass) {
        case alTop:
          c->SetBounds(l, t, w, c->Height());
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

void TWinControl::HandleNeeded() {
  if (FNative != nullptr || !detail::WidgetApplicationExists()) return;
  if (Parent() != nullptr) Parent()->HandleNeeded();
  FNative = CreateNativeWindow();
  if (FNative == nullptr) return;
  if (Parent() != nullptr && Parent()->FNative != nullptr)
    FNative->SetParentWindow(Parent()->FNative.get());
  FNative->SetGeometry(Left(), Top(), Width(), Height());
  FNative->SetCursor(Cursor());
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
  FSurface.Canvas()->SetOnChange([this](TObject*) {
    if (!FPainting && NativeWindow() != nullptr) NativeWindow()->SurfaceChanged();
  });
}

TCustomControl::~TCustomControl() { FSurface.Canvas()->SetOnChange(nullptr); }

void TCustomControl::BoundsChanged() {
  detail::TSurface& s = *FSurface.Surface();
  if (s.Width != Width() || s.Height != Height()) {
    // The surface follows the size before Resize handlers run.
    s.Resize(Width(), Height(), detail::ColorToPixel(Color()));
    FDirty = true;
  }
  TWinControl::BoundsChanged();
  Invalidate();
}

void TCustomControl::Invalidate() {
  FDirty = true;
  if (NativeWindow() != nullptr) NativeWindow()->SurfaceChanged();
}

void TCustomControl::Update() { PaintIfNeeded(); }

void TCustomControl::Repaint() {
  FDirty = true;
  PaintIfNeeded();
  if (NativeWindow() != nullptr) NativeWindow()->SurfaceChanged();
}

void TCustomControl::PaintIfNeeded() {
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

void TCustomControl::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(Rect(0, 0, Width(), Height()));
}

}  // namespace zyl
