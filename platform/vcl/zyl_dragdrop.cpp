// Drag and drop between controls: the session that follows the dragged
// control's mouse input, finds the control under the mouse, raises the drag
// events and shows the drag cursor; TControl's drag members.
#include <cstdlib>

#include "platform/vcl/zyl_dragdrop_detail.h"
#include "platform/vcl/zyl_nativewindow_detail.h"

namespace zyl {

namespace detail {

namespace {

constexpr int32_t kDefaultThreshold = 5;

struct TSession {
  TControl* Source = nullptr;
  TDragObject* Object = nullptr;  // from OnStartDrag, not owned
  bool Started = false, Automatic = false;
  int32_t Threshold = kDefaultThreshold;
  TPoint Start, Last;  // client coordinates of Source
  TControl* Target = nullptr;
  bool Accepted = false;
  TPoint TargetPos;  // client coordinates of Target
  // Changes whenever a drag begins or ends: a handler that ended or
  // replaced the drag is noticed after it returns.
  uint64_t Serial = 0;
};
TSession gDrag;
uint64_t gSerial = 0;

// A drag whose end events are being raised: its controls may be destroyed
// by those handlers (Forget clears them). Nested ends form a list.
struct TEnding {
  TControl* Source;
  TControl* Target;
  TEnding* Outer;
};
TEnding* gEndings = nullptr;

// Offset of Control's client origin in its outermost parent's client area.
TPoint OriginInRoot(const TControl* Control, const TControl** Root = nullptr) {
  TPoint o{0, 0};
  while (Control->Parent() != nullptr) {
    o.X += Control->Left();
    o.Y += Control->Top();
    Control = Control->Parent();
  }
  if (Root != nullptr) *Root = Control;
  return o;
}

bool Contains(const TControl* C, TPoint P) {
  return P.X >= 0 && P.Y >= 0 && P.X < C->Width() && P.Y < C->Height();
}

// The deepest visible control at P (client coordinates of C): C itself or
// one of its descendants, later children lying on top of earlier ones.
TControl* ControlAt(TControl* C, TPoint P) {
  if (const auto* w = dynamic_cast<const TWinControl*>(C))
    for (int32_t i = w->ControlCount() - 1; i >= 0; --i) {
      TControl* child = w->Controls(i);
      const TPoint inner{P.X - child->Left(), P.Y - child->Top()};
      if (child->Visible() && Contains(child, inner)) return ControlAt(child, inner);
    }
  return C;
}

// The control under position P of the dragged control, and P in its
// client coordinates; null outside the outermost parent.
TControl* TargetAt(const TControl* Source, TPoint P, TPoint& At) {
  const TControl* root = nullptr;
  const TPoint o = OriginInRoot(Source, &root);
  const TPoint inRoot{P.X + o.X, P.Y + o.Y};
  if (!root->Visible() || !Contains(root, inRoot)) return nullptr;
  TControl* target = ControlAt(const_cast<TControl*>(root), inRoot);
  const TPoint t = OriginInRoot(target);
  At = TPoint{inRoot.X - t.X, inRoot.Y - t.Y};
  return target;
}

TObject* SourceObject() {
  return gDrag.Object != nullptr ? static_cast<TObject*>(gDrag.Object) : gDrag.Source;
}

void ShowCursor() { SetDragCursor(gDrag.Accepted ? gDrag.Source->DragCursor() : crNoDrop); }

}  // namespace

void TDragSession::Track(TPoint P) {
  const uint64_t serial = gDrag.Serial;
  gDrag.Last = P;
  TPoint at;
  TControl* target = TargetAt(gDrag.Source, P, at);
  TDragState state = dsDragMove;
  if (target != gDrag.Target) {
    state = dsDragEnter;
    if (TControl* old = gDrag.Target) {
      gDrag.Target = nullptr;
      gDrag.Accepted = false;
      const TPoint o = OriginInRoot(gDrag.Source), t = OriginInRoot(old);
      bool ignored = false;
      old->DragOver(SourceObject(), P.X + o.X - t.X, P.Y + o.Y - t.Y, dsDragLeave, ignored);
      if (gDrag.Serial != serial) return;
    }
  }
  if (target != nullptr) {
    gDrag.Target = target;  // before the handler, so that Forget sees it
    bool accept = static_cast<bool>(target->OnDragDrop());
    target->DragOver(SourceObject(), at.X, at.Y, state, accept);
    if (gDrag.Serial != serial) return;
    gDrag.Accepted = accept && gDrag.Target == target;
    gDrag.TargetPos = at;
  }
  ShowCursor();
}

void TDragSession::StartDragging() {
  const uint64_t serial = gDrag.Serial;
  gDrag.Started = true;
  TControl* source = gDrag.Source;
  TDragObject* object = nullptr;
  source->DoStartDrag(object);
  if (gDrag.Serial != serial) return;
  gDrag.Object = object;
  if (object != nullptr) object->FControl = source;
  Track(gDrag.Last);
}

void TDragSession::Begin(TControl* Source, bool Immediate, int32_t Threshold, bool Automatic) {
  if (gDrag.Source == Source) return;
  if (gDrag.Source != nullptr) End(false);
  gDrag = TSession{};
  gDrag.Source = Source;
  gDrag.Automatic = Automatic;
  gDrag.Threshold = Threshold < 0 ? kDefaultThreshold : Threshold;
  gDrag.Start = gDrag.Last = Source->FMousePos;
  gDrag.Serial = ++gSerial;
  if (Immediate) StartDragging();
}

bool TDragSession::IsSource(const TControl* Control) noexcept {
  return Control != nullptr && gDrag.Source == Control;
}

bool TDragSession::Running() noexcept { return gDrag.Source != nullptr; }

void TDragSession::MoveTo(int32_t X, int32_t Y) {
  if (gDrag.Source == nullptr) return;
  if (gDrag.Started) return Track(TPoint{X, Y});
  gDrag.Last = TPoint{X, Y};
  if (std::abs(X - gDrag.Start.X) >= gDrag.Threshold ||
      std::abs(Y - gDrag.Start.Y) >= gDrag.Threshold)
    StartDragging();
}

TDragSession::TRelease TDragSession::Release(int32_t X, int32_t Y) {
  if (!gDrag.Started) {
    const bool automatic = gDrag.Automatic;
    Finish(false, true);
    return automatic ? rlClickOnly : rlUsual;
  }
  const uint64_t serial = gDrag.Serial;
  if (gDrag.Last != TPoint{X, Y}) Track(TPoint{X, Y});
  if (gDrag.Serial == serial) Finish(true, true);
  return rlDropped;
}

void TDragSession::End(bool Drop) { Finish(Drop, false); }

void TDragSession::Finish(bool Drop, bool FromRelease) {
  if (gDrag.Source == nullptr) return;
  const TSession d = gDrag;
  gDrag = TSession{};
  ++gSerial;
  SetDragCursor(crDefault);
  if (!FromRelease) d.Source->FSwallowRelease = true;
  if (!d.Started) return;
  TObject* source = d.Object != nullptr ? static_cast<TObject*>(d.Object) : d.Source;
  TEnding ending{d.Source, d.Target, gEndings};
  gEndings = &ending;
  try {
    TControl* dropped = nullptr;
    if (ending.Target != nullptr) {
      bool ignored = false;
      ending.Target->DragOver(source, d.TargetPos.X, d.TargetPos.Y, dsDragLeave, ignored);
      if (Drop && d.Accepted && ending.Target != nullptr) {
        dropped = ending.Target;
        dropped->DragDrop(source, d.TargetPos.X, d.TargetPos.Y);
        if (ending.Target == nullptr) dropped = nullptr;  // destroyed by its handler
      }
    }
    if (ending.Source != nullptr) {
      const TPoint at = dropped != nullptr ? d.TargetPos : d.Last;
      ending.Source->DoEndDrag(dropped, at.X, at.Y);
    }
  } catch (...) {
    gEndings = ending.Outer;
    throw;
  }
  gEndings = ending.Outer;
}

void TDragSession::Forget(const TControl* Control) noexcept {
  if (gDrag.Source == Control) {
    // The dragged control is going: the drag ends without further events.
    gDrag = TSession{};
    ++gSerial;
    SetDragCursor(crDefault);
  } else if (gDrag.Target == Control) {
    gDrag.Target = nullptr;
    gDrag.Accepted = false;
    if (gDrag.Started) ShowCursor();
  }
  for (TEnding* e = gEndings; e != nullptr; e = e->Outer) {
    if (e->Source == Control) e->Source = nullptr;
    if (e->Target == Control) e->Target = nullptr;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// TControl's drag members

void TControl::SetDragCursor(TCursor Value) { FDragCursor = Value; }

void TControl::BeginDrag(bool Immediate, int32_t Threshold) {
  detail::TDragSession::Begin(this, Immediate, Threshold, false);
}

void TControl::EndDrag(bool Drop) {
  if (detail::TDragSession::IsSource(this)) detail::TDragSession::End(Drop);
}

bool TControl::Dragging() const noexcept { return detail::TDragSession::IsSource(this); }

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  if (FOnDragOver) FOnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (FOnDragDrop) FOnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (FOnStartDrag) FOnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  if (FOnEndDrag) FOnEndDrag(this, Target, X, Y);
}

}  // namespace zyl
