// TPanel, TSpeedButton and TComboBox. The combo box's native window is a
// QComboBox; the others paint themselves on their surface.
#include "platform/vcl/zyl_stdctrls.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "platform/vcl/zyl_nativewindow_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

namespace {
// A one-pixel bevel: top and left in TopLeft, bottom and right in BottomRight.
void Bevel(TCanvas* c, int32_t w, int32_t h, TColor TopLeft, TColor BottomRight) {
  // Draws with FillRect and the brush, so the brush colour is left at BottomRight; callers set it
  // again before filling. The bottom and right edges are drawn last, so at the two shared corners
  // (or on a 1-pixel side) BottomRight wins.
  if (w <= 0 || h <= 0) return;
  TBrush* b = c->Brush();
  b->SetColor(TopLeft);
  c->FillRect(Rect(0, 0, w, 1));
  c->FillRect(Rect(0, 0, 1, h));
  b->SetColor(BottomRight);
  c->FillRect(Rect(0, h - 1, w, h));
  c->FillRect(Rect(w - 1, 0, w, h));
}
}  // namespace

// ---------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 185, 41); }

// Repaints only on a real change.
void TPanel::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Invalidate();
}

// Sets the mode and colour on every paint, because the canvas keeps what earlier drawing left. The
// caption is centred: a width of 185 and a text width of 40 give x = 72. The clear brush draws the
// text without a background box.
void TPanel::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->SetMode(pmCopy);
  c->Brush()->SetColor(Color());
  c->FillRect(Rect(0, 0, Width(), Height()));
  if (FBevelOuter == bvRaised) Bevel(c, Width(), Height(), clBtnHighlight, clBtnShadow);
  if (FBevelOuter == bvLowered) Bevel(c, Width(), Height(), clBtnShadow, clBtnHighlight);
  if (!FCaption.empty()) {
    c->Brush()->SetStyle(bsClear);
    c->TextOut((Width() - c->TextWidth(FCaption)) / 2, (Height() - c->TextHeight(FCaption)) / 2,
               FCaption);
  }
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

// Leaving every group (index 0) also releases Down, since Down only sticks inside a group.
void TSpeedButton::SetGroupIndex(int32_t Value) {
  FGroupIndex = Value;
  if (FGroupIndex == 0) FDown = false;
  Invalidate();
}

// On going down, siblings under the same parent with the same group index are released. Their
// FDown is written directly, not through SetDown, so the release does not recurse.
void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  FDown = Value;
  if (FDown && Parent() != nullptr) {
    for (int32_t i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
      if (other != nullptr && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
        other->FDown = false;
        other->Invalidate();
      }
    }
  }
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
  FGlyph.Assign(Value);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int32_t Value) {
  FNumGlyphs = std::clamp(Value, 1, 4);
  Invalidate();
}

// FPressed tracks only the left button. It draws the button sunk until MouseUp clears it.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    FPressed = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    FPressed = false;
    Invalidate();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// In a group, an up button goes down; a down button goes up only with AllowAllUp. Down is updated
// before the inherited Click runs.
void TSpeedButton::Click() {
  if (FGroupIndex != 0) SetDown(FDown ? !FAllowAllUp : true);
  TCustomControl::Click();
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  const int32_t w = Width(), h = Height();
  const bool sunk = FDown || FPressed;
  c->Pen()->SetMode(pmCopy);
  // The lighter highlight background marks a latched button; a button that is merely pressed keeps
  // its own colour.
  c->Brush()->SetColor(sunk && FDown ? ColorToRGB(clBtnHighlight) : Color());
  c->FillRect(Rect(0, 0, w, h));
  if (sunk)
    Bevel(c, w, h, clBtnShadow, clBtnHighlight);
  else if (!FFlat)
    Bevel(c, w, h, clBtnHighlight, clBtnShadow);
  if (FGlyph.Empty()) return;
  // Picture: down (3), pressed (2), else up (0); missing pictures use the up one.
  int32_t index = FDown ? 3 : (FPressed ? 2 : 0);
  if (index >= FNumGlyphs) index = 0;
  // A 64-pixel-wide bitmap with 4 pictures gives gw = 16. The picture is centred and shifted by
  // one pixel down and right when sunk.
  const int32_t gw = FGlyph.Width() / FNumGlyphs, gh = FGlyph.Height();
  const int32_t x0 = (w - gw) / 2 + (sunk ? 1 : 0), y0 = (h - gh) / 2 + (sunk ? 1 : 0);
  // The transparent colour comes from the bottom-left pixel of the whole bitmap, which is in
  // picture 0, and it applies to every picture.
  const TColor key = FGlyph.Canvas()->Pixels(0, gh - 1);
  for (int32_t y = 0; y < gh; ++y)
    for (int32_t x = 0; x < gw; ++x) {
      const TColor p = FGlyph.Canvas()->Pixels(index * gw + x, y);
      if (p != key) c->SetPixels(x0 + x, y0 + y, p);
    }
}

// ---------------------------------------------------------------------------
// TComboBox

const String& TComboItems::Strings(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds");
  return FItems[static_cast<size_t>(Index)];
}

// Each change of the list calls FChanged, through which TComboBox keeps its index and the native
// box in step.
int32_t TComboItems::Add(const String& S) {
  FItems.push_back(S);
  if (FChanged) FChanged();
  return Count() - 1;
}

void TComboItems::Insert(int32_t Index, const String& S) {
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count()) throw EListError(u"List index out of bounds");
  FItems.insert(FItems.begin() + Index, S);
  if (FChanged) FChanged();
}

void TComboItems::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds");
  FItems.erase(FItems.begin() + Index);
  if (FChanged) FChanged();
}

void TComboItems::Clear() {
  FItems.clear();
  if (FChanged) FChanged();
}

int32_t TComboItems::IndexOf(const String& S) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == S) return static_cast<int32_t>(i);
  return -1;
}

namespace detail {
namespace {
// The user's choice from the Qt box reaches Owner->Select through Dispatch, not directly inside
// the signal handler.
class TComboWindow : public TNativeWindow {
 public:
  TComboWindow(TComboBox* Owner, QComboBox* Box) : TNativeWindow(Owner, Box), FBox(Box) {
    QObject::connect(Box, QOverload<int>::of(&QComboBox::activated),
                     [Owner](int i) { Dispatch([Owner, i] { Owner->Select(i); }); });
  }
  // Rebuilds the whole list and selection with the box's signals blocked, so the rebuilding raises
  // none of them; an index of -1 leaves nothing selected.
  void Sync(const TComboItems& Items, int32_t Index) {
    // Null when the widget has already been deleted, for example by a Qt window.
    if (Widget() == nullptr) return;
    const QSignalBlocker block(FBox);
    FBox->clear();
    for (int32_t i = 0; i < Items.Count(); ++i) {
      const String& s = Items.Strings(i);
      FBox->addItem(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
    }
    FBox->setCurrentIndex(Index);
  }

 private:
  QComboBox* FBox;
};
}  // namespace
}  // namespace detail

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, 23);
  // The callback holds this. The destructor clears it so that it cannot be invoked on a box that
  // is being destroyed.
  FItems.FChanged = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox() { FItems.FChanged = nullptr; }

void TComboBox::ItemsChanged() {
  // The index keeps its position, not its string. With 3 items and index 2, deleting any item
  // leaves Count 2, so the index becomes -1. Inserting at 0 keeps index 2, which now names another
  // string.
  if (FItemIndex >= FItems.Count()) FItemIndex = -1;
  if (auto* w = dynamic_cast<detail::TComboWindow*>(NativeWindow())) w->Sync(FItems, FItemIndex);
}

void TComboBox::SetItemIndex(int32_t Value) {
  // It never raises OnChange; only Select does.
  if (Value < -1 || Value >= FItems.Count()) Value = -1;
  FItemIndex = Value;
  if (auto* w = dynamic_cast<detail::TComboWindow*>(NativeWindow())) w->Sync(FItems, FItemIndex);
}

const String& TComboBox::Text() const {
  // A static empty string, so the returned reference stays valid when nothing is selected.
  static const String empty;
  return FItemIndex < 0 ? empty : FItems.Strings(FItemIndex);
}

// Out-of-range choices are ignored. OnChange is raised even when the chosen index was already
// selected.
void TComboBox::Select(int32_t Index) {
  if (Index < 0 || Index >= FItems.Count()) return;
  SetItemIndex(Index);
  if (FOnChange) FOnChange(this);
}

std::unique_ptr<detail::TNativeWindow> TComboBox::CreateNativeWindow() {
  auto w = std::make_unique<detail::TComboWindow>(this, new QComboBox);
  // Items added before the window existed are pushed into the new QComboBox at once.
  w->Sync(FItems, FItemIndex);
  return w;
}

}  // namespace zyl
