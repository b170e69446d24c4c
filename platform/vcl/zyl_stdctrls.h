// Standard widgets: TPanel, TSpeedButton and TComboBox.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_controls.h"

namespace zyl {

/// A list index out of range.
class ZYL_API EListError : public Exception {
 public:
  using Exception::Exception;
};

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };

/// A container with a background colour, a one-pixel bevel and a centred
/// caption. Defaults: 185 × 41, raised bevel, button-face colour.
class ZYL_API TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* AOwner);
  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(const String& Value);
  TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);

 protected:
  void Paint() override;

 private:
  String FCaption;
  TBevelCut FBevelOuter = bvRaised;
};

/// A tool button with a glyph. Buttons with the same non-zero GroupIndex and
/// the same parent form a group in which at most one is Down: pressing one
/// (by a click or SetDown(true)) releases the others. A click on the Down
/// button of a group keeps it down unless AllowAllUp. OnClick follows every
/// click. The glyph bitmap holds NumGlyphs pictures side by side (up,
/// disabled, pressed, down; missing ones fall back to the up picture); its
/// bottom-left pixel's colour is drawn transparent. Defaults: 23 × 22.
class ZYL_API TSpeedButton : public TCustomControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);

  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool Value);
  int32_t GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool Down() const noexcept { return FDown; }
  /// Down only sticks in a group (GroupIndex ≠ 0).
  void SetDown(bool Value);
  bool AllowAllUp() const noexcept { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  /// The glyph bitmap (owned by the button; assign into it).
  TBitmap* Glyph() noexcept { return &FGlyph; }
  void SetGlyph(TBitmap* Value);
  int32_t NumGlyphs() const noexcept { return FNumGlyphs; }
  /// 1 to 4; other values are clamped.
  void SetNumGlyphs(int32_t Value);

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Click() override;

 protected:
  void Paint() override;

 private:
  bool FFlat = false, FDown = false, FAllowAllUp = false, FPressed = false;
  int32_t FGroupIndex = 0, FNumGlyphs = 1;
  TBitmap FGlyph;
};

/// The item list of a combo box.
class ZYL_API TComboItems {
 public:
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  /// The item at 0-based Index (EListError when out of range).
  const String& Strings(int32_t Index) const;
  /// Appends; returns the new item's index.
  int32_t Add(const String& S);
  void Insert(int32_t Index, const String& S);
  void Delete(int32_t Index);
  void Clear();
  /// 0-based index of the first item equal to S, or -1.
  int32_t IndexOf(const String& S) const;

 private:
  friend class TComboBox;
  std::vector<String> FItems;
  std::function<void()> FChanged;
};

/// A drop-down list: Items, the selected ItemIndex (-1: none) and OnChange,
/// which is raised only when the user picks an item (in the native window,
/// or through Select), never when code sets ItemIndex. Changing the items
/// keeps ItemIndex on the same position when it still exists, else -1.
/// Out-of-range positions of Items raise EListError.
class ZYL_API TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TComboItems* Items() noexcept { return &FItems; }
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  /// Values outside -1 .. Count − 1 become -1.
  void SetItemIndex(int32_t Value);
  const String& Text() const;

  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

  /// A user's choice of item Index: selects it and raises OnChange.
  void Select(int32_t Index);

 protected:
  std::unique_ptr<detail::TNativeWindow> CreateNativeWindow() override;

 private:
  void ItemsChanged();
  TComboItems FItems;
  int32_t FItemIndex = -1;
  TNotifyEvent FOnChange;
};

}  // namespace zyl
