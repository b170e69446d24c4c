// The atlas module: TGeoAtlas, a control that embeds one map view (TGeoMap)
// and a table of up to 200 registered maps, and switches between them by
// position and resolution.
//
// Each registered map is a calibration file; the atlas keeps only its file
// name, caption, corners and resolution (TMapDefinition) and loads the file
// into the embedded view when the map is selected. A command panel above the
// view holds a pointer button, a zoom button and a map selector. In zoom mode
// a left click switches to the next more detailed map covering the clicked
// position, any other button to the next less detailed one. The outlines of
// the other registered maps are drawn over the current map.
#pragma once

#include <cstdint>

#include "geomap/zyl_fixedtable.h"
#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_vcl.h"

namespace zyl {

/// One registered map.
struct TMapDefinition {
  String MapFName;         ///< calibration file name, as last registered
  String Caption;          ///< caption of the file's first calibration set
  double Resolution = 0;   ///< metres per pixel of that set
  TCornerArray Corners{};  ///< top-left, bottom-left, bottom-right, top-right
  friend bool operator==(const TMapDefinition&, const TMapDefinition&) = default;
};

/// The atlas control.
///
/// Ownership: the atlas owns its command panel, both speed buttons, the map
/// selector and the embedded map view, and frees them with itself.
///
/// The atlas takes over seven events of the embedded view: OnMouseDown,
/// OnMouseUp, OnMouseMove, OnClick, OnDblClick, OnDataRendered and
/// OnMapImageRequest. An application must not replace them on CurrentMap();
/// it uses the atlas's own mouse and click events instead, which fire with
/// the view's button, shift state and position (view client coordinates).
///
/// Zoom mode (zoom button down): after a press on the view has been passed
/// on, the left button calls ZoomIn, any other ZoomOut, with the view's
/// LastClickLatitude, LastClickLongitude and its calibration's Resolution.
/// A press where the view's calibration cannot convert (no map) is not
/// taken as a position (those read 0, 0) and switches nothing.
///
/// Outlines: on every repaint of the view (its OnDataRendered) the corner
/// quadrilaterals of the registered maps, except the one selected in the
/// selector, are drawn in MapOutlineColor from the top-right corner round
/// to it again; a corner the current calibration cannot convert is left
/// out, and the first convertible one starts the path.
///
/// Map images: a calibration loaded into the view asks for its map image
/// in the folder of the calibration file of the map last selected (the
/// file name proper kept). Before any selection, and for an empty name, the
/// request is left as it is.
///
/// The platform has no control styles or style elements: the atlas has no
/// StyleElements property, and design-time child acceptance, frame and
/// opacity are not modelled.
class ZYL_API TGeoAtlas : public TCustomControl {
 public:
  /// Capacity of the map table.
  static constexpr int32_t MaxRegMaps = 200;
  /// Screen cursor numbers registered by the constructor: the zoom cursor
  /// (shown in zoom mode) and the hand cursor.
  static constexpr TCursor crGeoZoom = 1000;
  static constexpr TCursor crGeoHand = 1001;

  /// Bounds (100, 50, 480, 320); the command panel (height 33, aligned to
  /// the top) with the pointer button (down), the zoom button (up) and the
  /// selector; the map view filling the rest. Registers the cursors
  /// "CURGEOZOOM" and "CURGEOHAND" as crGeoZoom and crGeoHand with Screen.
  /// Starts in pointer mode with no map registered.
  explicit TGeoAtlas(TComponent* AOwner);
  ~TGeoAtlas() override;

  // ---- published properties ------------------------------------------------

  /// Visibility of the command panel; the view takes the freed room.
  bool CmdPanelVisible() const noexcept;
  void SetCmdPanelVisible(bool Value);
  /// Colour of the other maps' outlines (0xFF0000, blue). Setting stores it
  /// and repaints the view.
  TColor MapOutlineColor() const noexcept { return FMapOLColor; }
  void SetMapOutlineColor(TColor Value);
  /// Whether the outlines are drawn (true). Setting stores it and repaints
  /// the view.
  bool MapOutlineVisible() const noexcept { return FMapOLVisible; }
  void SetMapOutlineVisible(bool Value);
  /// Percentage by which a map must be more detailed than the current one
  /// for ZoomIn to choose it (10).
  double MinResDiff() const noexcept { return FMinResDiff; }
  void SetMinResDiff(double Value) noexcept { FMinResDiff = Value; }

  /// After either button was clicked and the mode was applied; follows the
  /// atlas's OnClick.
  const TNotifyEvent& OnZoomButClick() const noexcept { return FOnZoomButClick; }
  void SetOnZoomButClick(TNotifyEvent V) { FOnZoomButClick = std::move(V); }
  const TNotifyEvent& OnPointerButClick() const noexcept { return FOnPoiButClick; }
  void SetOnPointerButClick(TNotifyEvent V) { FOnPoiButClick = std::move(V); }
  /// After the user picked a map in the selector and it was loaded.
  const TNotifyEvent& OnCBoxMapsChange() const noexcept { return FOnCBxMapsChg; }
  void SetOnCBoxMapsChange(TNotifyEvent V) { FOnCBxMapsChg = std::move(V); }

  // ---- public properties ---------------------------------------------------

  TPanel* CmdPanel() const noexcept { return FCPanel; }
  /// The embedded view (see the class comment for the events it keeps).
  TGeoMap* CurrentMap() const noexcept { return FGeoMap; }
  TComboBox* MapSelector() const noexcept { return FCboxMaps; }
  TSpeedButton* PointerButton() const noexcept { return FSBPoint; }
  TSpeedButton* ZoomButton() const noexcept { return FSBZoom; }
  /// Number of registered maps, 0..MaxRegMaps.
  int32_t NumRegMaps() const noexcept { return FNumRegMaps; }
  /// Slot ix of the table (1..MaxRegMaps): registered map ix for
  /// ix <= NumRegMaps; a slot behind them keeps what was last stored or moved
  /// there (an unregistration leaves a copy of the definition that moved
  /// down), or is empty. Any other index gives an empty definition.
  TMapDefinition Maps(int32_t ix) const { return GetMapDef(ix); }
  TMapDefinition GetMapDef(int32_t ix) const;

  // ---- operations ---------------------------------------------------------------

  /// Registers the calibration file MapFName, or refreshes its entry when a
  /// map of the same name is registered: names compare without regard to
  /// ASCII letter case, but the name is stored and opened as given (the
  /// latest spelling wins). Takes the caption, resolution and corners of the
  /// file's first calibration set and refills the selector (captions, or the
  /// file name for an empty caption), which then shows no selection.
  /// @return false, with nothing changed, when the file cannot be opened or
  ///   holds no calibration set, and for a new file when MaxRegMaps maps are
  ///   registered.
  /// @throw EZYLGeoMapError for a malformed set (nothing changed).
  bool RegisterMap(const String& MapFName);
  /// Removes map index (1..NumRegMaps; others are ignored); the maps behind
  /// it move down by one and the selector is refilled without selection.
  /// When the removed map was the one selected in the selector, the map
  /// that moved into its place is selected (nothing happens when there is
  /// none: the view keeps showing the removed map); otherwise the view is
  /// repainted.
  void UnregisterMap(int32_t index);
  /// Loads map Index (1..NumRegMaps) into the view and, when its calibration
  /// set was read, selects it in the selector and repaints the view once.
  /// @return true when the file's first set was read into the view, also
  ///   for sets of the point-based models, which the view's loader reports
  ///   as false; false for an index out of range (nothing changes) and when
  ///   nothing was read (the file is gone or holds no set; the selector
  ///   keeps its state).
  /// @throw EZYLGeoMapError for a malformed set (the view's loader).
  bool SelectMap(int32_t Index);
  /// Switches to the least detailed of the registered maps that cover the
  /// position (degrees, strictly inside their corners) and whose resolution
  /// is more than MinResDiff percent finer than CurrentResolution (metres
  /// per pixel); the first in table order wins a tie. The magnification
  /// stays, but rises to 1 (the new map's own scale) and to where the new
  /// map fills the view where it is below those; the view is then centred
  /// on the position as far as the map reaches (BringLocationToCenter keeps
  /// the view inside the map).
  /// @return true when such a map was selected; false when none qualifies,
  ///   when CurrentResolution is not positive (the relative difference is
  ///   undefined; nothing changes) or when the chosen map could not be read.
  bool ZoomIn(double CurrentLat, double CurrentLong, double CurrentResolution);
  /// As ZoomIn, for the most detailed of the covering maps whose resolution
  /// is coarser than CurrentResolution (no MinResDiff here); the
  /// magnification stays.
  bool ZoomOut(double CurrentLat, double CurrentLong, double CurrentResolution);

 protected:
  /// The view's empty message becomes "TGeoAtlas: Empty" when the atlas's
  /// native window is created (a control without a window keeps the view's
  /// own message).
  void CreateWnd() override;

 private:
  // Fills the selector with the captions (or file names) of maps 1..N.
  void RefillSelector();
  // Index (1..N) of the registered map named FName, ignoring ASCII case; 0.
  int32_t IndexOfMap(const String& FName) const;
  // Loads map Index into the view with one repaint at the end; selects the
  // selector's entry when SelectEntry and the set was read. True when read.
  bool LoadMap(int32_t Index, bool SelectEntry);
  // The buttons' shared click logic.
  void ButtonClicked(TObject* Sender);
  void SelectorChanged();
  // The view's mouse down, passed on, then the zoom click.
  void ViewMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void DrawOutlines(TCanvas* Canvas);
  void RedirectImageRequest(String& FileName) const;

  TGeoMap* FGeoMap = nullptr;
  TPanel* FCPanel = nullptr;
  TSpeedButton* FSBZoom = nullptr;
  TSpeedButton* FSBPoint = nullptr;
  TComboBox* FCboxMaps = nullptr;
  TColor FMapOLColor = 0xFF0000;
  bool FMapOLVisible = true;
  double FMinResDiff = 10;
  int32_t FNumRegMaps = 0;
  TFixedTable<TMapDefinition, MaxRegMaps> FRegMaps;
  int32_t FCurrentMapIdx = 0;
  TNotifyEvent FOnZoomButClick;
  TNotifyEvent FOnPoiButClick;
  TNotifyEvent FOnCBxMapsChg;
};

}  // namespace zyl
