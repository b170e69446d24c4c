// TMenuItem and TPopupMenu; the menu is a QMenu built afresh for each popup.
#include "platform/vcl/zyl_menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <string>

#include "platform/rtl/zyl_encoding.h"
#include "platform/vcl/zyl_nativewindow_detail.h"

namespace zyl {

namespace detail {
// Gives this file's helpers read access to an item's private serial number.
class TMenuAccess {
 public:
  static uint64_t Serial(const TMenuItem& Item) noexcept { return Item.FSerial; }
};
}  // namespace detail

namespace {
// Each TMenuItem takes the next value at construction; popup actions carry these serials instead
// of item pointers.
uint64_t gNextSerial = 1;

String IndexError(const TMenuItem& Item, int32_t Index) {
  return u"Menu item \"" + Item.Name() + u"\": index " + Utf8ToString(std::to_string(Index)) +
         u" out of range";
}

QString QtText(const String& S) {
  return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size()));
}

// Fills Menu with the visible sub-items of Item; each action carries its
// item's serial number.
void Build(QMenu& Menu, const TMenuItem& Item) {
  // A "-" caption becomes a separator even with sub-items; items with sub-items become submenus,
  // whose own OnClick the popup never reaches; only checked leaves are checkable.
  for (int32_t i = 0; i < Item.Count(); ++i) {
    const TMenuItem* it = Item.Items(i);
    if (!it->Visible()) continue;
    if (it->Caption() == u"-") {
      Menu.addSeparator();
      continue;
    }
    if (it->Count() > 0) {
      QMenu* sub = Menu.addMenu(QtText(it->Caption()));
      sub->setEnabled(it->Enabled());
      Build(*sub, *it);
      continue;
    }
    QAction* a = Menu.addAction(QtText(it->Caption()));
    a->setEnabled(it->Enabled());
    a->setCheckable(it->Checked());
    a->setChecked(it->Checked());
    a->setData(QVariant::fromValue<qulonglong>(detail::TMenuAccess::Serial(*it)));
  }
}

// Depth-first search that also tests Item itself; null when no item with that serial is left.
TMenuItem* FindSerial(TMenuItem& Item, uint64_t Serial) {
  if (detail::TMenuAccess::Serial(Item) == Serial) return &Item;
  for (int32_t i = 0; i < Item.Count(); ++i)
    if (TMenuItem* found = FindSerial(*Item.Items(i), Serial)) return found;
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FSerial(gNextSerial++) {}

TMenuItem::~TMenuItem() {
  // Sub-items go first, then this item leaves its parent's list so no dangling pointer stays
  // there.
  Clear();
  if (FParent != nullptr) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError(IndexError(*this, Index));
  return FItems[static_cast<size_t>(Index)];
}

int32_t TMenuItem::IndexOf(const TMenuItem* Item) const noexcept {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int32_t Index, TMenuItem* Item) {
  if (Index < 0 || Index > Count()) throw EMenuError(IndexError(*this, Index));
  if (Item == nullptr) throw EMenuError(u"Menu item \"" + Name() + u"\": no item to insert");
  // Walks up from this item: inserting itself or an ancestor would make a cycle.
  for (const TMenuItem* p = this; p != nullptr; p = p->FParent)
    if (p == Item)
      throw EMenuError(u"Menu item \"" + Name() + u"\": cannot hold itself or an item above it");
  // Removal shifts later entries left: with [A, B, C], Insert(3, A) gives Index 2, [B, C] after
  // Remove, then [B, C, A].
  if (Item->FParent == this && IndexOf(Item) < Index) --Index;
  if (Item->FParent != nullptr) Item->FParent->Remove(Item);
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Delete(int32_t Index) {
  TMenuItem* item = Items(Index);
  // Remove clears the parent first, so the destructor does not search this list again.
  Remove(item);
  delete item;
}

void TMenuItem::Remove(TMenuItem* Item) {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

// Deleting from the back makes each destructor's Remove erase the last entry until none is left.
void TMenuItem::Clear() {
  // Each sub-item's destructor takes it out of FItems.
  while (!FItems.empty()) delete FItems.back();
}

void TMenuItem::Click() {
  // A disabled item or one without a handler does nothing, also when called directly.
  if (FEnabled && FOnClick) FOnClick(this);
}

// ---------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(nullptr) {}

// Clears the flag a running Popup checks after its nested loop, and unhooks controls still
// pointing here.
TPopupMenu::~TPopupMenu() {
  *FAlive = false;
  for (TControl* c : FControls) c->FPopupMenu = nullptr;
}

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  // The local copy outlives this object if OnPopup or the event loop destroys it.
  const std::shared_ptr<bool> alive = FAlive;
  if (FOnPopup) FOnPopup(this);
  if (!*alive || !detail::WidgetApplicationExists()) return;
  QMenu menu;
  Build(menu, FItems);
  if (menu.isEmpty()) return;
  const QAction* chosen = menu.exec(QPoint(X, Y));
  // The menu ran a nested event loop: this menu or the chosen item may be
  // gone by now.
  if (chosen == nullptr || !*alive || !chosen->data().isValid()) return;
  // The item is found again by serial, so one deleted while the menu was open is not clicked.
  if (TMenuItem* item = FindSerial(FItems, chosen->data().toULongLong())) item->Click();
}

}  // namespace zyl
