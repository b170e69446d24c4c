// Popup menus: TMenuItem (a tree of items with captions, check marks and
// click events) and TPopupMenu (shows the tree as a context menu).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_controls.h"

namespace zyl {

namespace detail {
class TMenuAccess;
}

/// A menu item index out of range, or an item that cannot go where asked.
class ZYL_API EMenuError : public Exception {
 public:
  using Exception::Exception;
};

/// One entry of a menu; an item with sub-items opens a sub-menu.
///
/// Ownership: an item holds its sub-items and frees those it still holds
/// when it is destroyed. An item destroyed first (by its owner, for
/// instance) leaves the item that held it, so nothing is freed twice.
class ZYL_API TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  /// The text; '&' marks the next letter as the keyboard accelerator ("&&"
  /// shows a '&'), and "-" makes the item a separator line.
  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  /// A check mark before the caption.
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool Value) noexcept { FChecked = Value; }
  /// A disabled item is shown greyed and cannot be chosen (Click does nothing).
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value) noexcept { FEnabled = Value; }
  /// An invisible item is left out of the menu.
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value) noexcept { FVisible = Value; }
  const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

  /// The sub-items, 0-based; Items raises EMenuError out of range.
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  TMenuItem* Items(int32_t Index) const;
  /// The item that holds this one (null: none).
  TMenuItem* Parent() const noexcept { return FParent; }
  /// Position of Item among the sub-items, or -1.
  int32_t IndexOf(const TMenuItem* Item) const noexcept;
  /// Appends Item (taken from the item that held it before); the item then
  /// belongs to this one. EMenuError for a null item, for this item itself
  /// and for an item that holds this one.
  void Add(TMenuItem* Item);
  /// Inserts Item at Index (0 .. Count; EMenuError otherwise) as Add does.
  void Insert(int32_t Index, TMenuItem* Item);
  /// Removes the sub-item at Index and frees it (EMenuError out of range).
  void Delete(int32_t Index);
  /// Removes Item without freeing it: it goes back to the caller (or its
  /// owner). Does nothing when Item is not a sub-item.
  void Remove(TMenuItem* Item);
  /// Frees every sub-item.
  void Clear();

  /// The user chose the item: raises OnClick when Enabled.
  virtual void Click();

 private:
  friend class detail::TMenuAccess;
  String FCaption;
  bool FChecked = false, FEnabled = true, FVisible = true;
  TNotifyEvent FOnClick;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  uint64_t FSerial;  // identifies the item while a menu is shown
};

/// A context menu. A control shows it after a right-button release inside
/// it (TControl::SetPopupMenu); code may call Popup. With a widget
/// application (QApplication) the menu opens at the given screen position
/// and Popup returns once it closed; a chosen item's Click runs then.
/// Without one, Popup raises OnPopup and shows nothing.
class ZYL_API TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  /// Controls that show this menu forget it.
  ~TPopupMenu() override;

  /// The root item: its sub-items are the menu's entries (owned).
  TMenuItem* Items() noexcept { return &FItems; }
  /// The component that showed the menu last (set before OnPopup); reset
  /// when that control is destroyed or takes another menu.
  TComponent* PopupComponent() const noexcept { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) noexcept { FPopupComponent = Value; }
  /// Raised before the menu opens; the handler may change the items.
  const TNotifyEvent& OnPopup() const noexcept { return FOnPopup; }
  void SetOnPopup(TNotifyEvent Value) { FOnPopup = std::move(Value); }

  /// Raises OnPopup, then shows the visible items with their top-left corner
  /// at screen position (X, Y) until the user chooses one or closes the
  /// menu. Items changed or destroyed while the menu is open are looked up
  /// again, so a destroyed choice is simply dropped.
  virtual void Popup(int32_t X, int32_t Y);

 private:
  friend class TControl;
  TMenuItem FItems;
  TComponent* FPopupComponent = nullptr;
  TNotifyEvent FOnPopup;
  std::vector<TControl*> FControls;  // controls whose PopupMenu this is
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace zyl
