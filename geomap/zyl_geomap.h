// The map module's chief header: TGeoMap, the map view control, with the
// module's records, enumerations and event types (zyl_geomaptypes.h), the
// calibration engine it owns (zyl_calibration.h) and the free functions on
// calibration data (zyl_caldata.h).
//
// TGeoMap shows one raster map image (Windows bitmap or JPEG) in a control,
// zoomed and panned with the mouse, with the calibration overlay (graticule,
// UTM grid, calibration point markers) drawn over it. Code that needs no
// window (command-line tools, servers, fuzzers) includes zyl_caldata.h and
// zyl_calibration.h instead: this header pulls in the GUI platform layer.
//
// Two coordinate systems: control coordinates (pixels of the client area,
// origin top-left) and map-image coordinates (pixels of the map image,
// origin top-left). Magnification is control pixels per map-image pixel;
// TopLeft is the map-image pixel at the control's top-left corner.
//
// Painting: every change that alters the picture calls Paint at once, which
// rebuilds the whole picture in the composition bitmap (AuxBmp) and copies
// it to the control. SuppressPaint holds repaints back during a series of
// changes.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "geomap/zyl_caldata.h"
#include "geomap/zyl_calibration.h"
#include "geomap/zyl_geomaptypes.h"
#include "geomap/zyl_landmarks.h"
#include "geomap/zyl_symbols.h"
#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_vcl.h"
#include "support/zyl_zylbase.h"

namespace zyl {

namespace geomap_detail {
// One class per concern of the view, each defined in that concern's source
// file, with access to the view's fields.
class TViewRender;
class TViewMouse;
class TViewExport;
class TViewSynth;
class TViewExtras;
class TViewLandmarks;
}  // namespace geomap_detail

/// Draws one landmark symbol of kind Element centred at pixel (X, Y) of
/// Canvas: foreground ColorFG, background ColorBG (the halo of the plus and
/// the cross, the fill of the filled kinds) unless Transparent; Size in
/// pixels, Direction in degrees clockwise from up (triangle, arrows),
/// Length the arrows' shaft in pixels. lmUserDef draws nothing; an unknown
/// kind draws a small plus. The canvas keeps the pen colour, brush colour
/// and brush style last set (a transparent circle leaves a clear brush). A
/// null canvas draws nothing; positions and sizes near the 32-bit limits
/// draw what lies on the canvas without overflowing.
ZYL_API void DrawLandMarkSymbolOnCanvas(TCanvas* Canvas, int32_t X, int32_t Y,
                                        TLandMarkElement Element, TColor ColorFG, TColor ColorBG,
                                        int32_t Size, int32_t Direction, int32_t Length,
                                        bool Transparent);

/// The map view control.
///
/// Ownership: the control owns its bitmaps (the map image GrafBmp, the
/// scaled-image cache, and the composition bitmap, which is its surface) and
/// its calibration engine. MapBitmap() hands out the map image itself; it stays
/// the control's.
class ZYL_API TGeoMap : public TCustomControl {
 public:
  /// Default of MaxMapImagePixels: the largest image (width × height) the
  /// control takes.
  static constexpr int64_t DefaultMaxMapImagePixels = 3000000;

  /// A 500 by 400 control showing the empty message: Magnification 1,
  /// TopLeft (0, 0), MouseAction maPan, AntiAlias true, no overlay,
  /// CalibModel cmUndefined, CacheMagLimit 2/3. Nothing is painted.
  explicit TGeoMap(TComponent* AOwner);
  ~TGeoMap() override;

  /// From another TGeoMap: copies its whole state (map image, both working
  /// bitmaps and the cache state, colours and frame style, messages, view,
  /// zoom history, mouse states, overlay settings, the calibration with its
  /// parameters and file name). No event handler, none of the inherited
  /// control properties (position, size, parent, visibility) and no repaint.
  /// Any other source: TCustomControl's assignment (EConvertError).
  void Assign(TPersistent* Source) override;
  /// Dest->Assign(this) when this control is an instance of Dest's class:
  /// Dest is a plain TGeoMap, or of this control's own class. Otherwise
  /// TCustomControl's behaviour (EConvertError): a plain TGeoMap does not
  /// assign itself into a subclass, whose Assign may expect more.
  void AssignTo(TPersistent* Dest) override;
  /// The name also names the calibration engine in its messages.
  void SetName(const String& Value) override;

  /// Forgets the map: clears the calibration, sets CalibModel cmUndefined,
  /// empties the record's map name and caption and MapImgFile, image size
  /// 0 by 0, repaints (the empty message). Keeps GrafBmp, the view and every
  /// setting.
  void Clear();

  // ---- published properties ------------------------------------------------

  /// True exactly when MouseAction is maPan; setting true selects maPan,
  /// false maNone. No repaint.
  bool AllowPan() const noexcept { return FMouseAction == maPan; }
  void SetAllowPan(bool Value) noexcept { FMouseAction = Value ? maPan : maNone; }
  /// Smooth (area-averaging) scaling of the map image; false: nearest colour.
  /// Setting repaints, also when unchanged.
  bool AntiAlias() const noexcept { return FAntiAlias; }
  void SetAntiAlias(bool Value);
  /// The calibration model; setting refits and repaints.
  TCalibModel CalibModel() const noexcept { return FCalib.CalibModel(); }
  void SetCalibModel(TCalibModel Value) { FCalib.SetCalibModel(Value); }
  /// Magnifications below this use the cache of the whole image scaled
  /// once. Clamped to 0 .. 2/3 (0.6666666666666666); repaints only when
  /// Magnification is below 2/3.
  double CacheMagLimit() const noexcept { return FCacheMagLimit; }
  void SetCacheMagLimit(double Value);
  /// Colours (0x00BBGGRR) of the background where no map is shown, of the
  /// graticule and grid lines, of the calibration point markers, and of the
  /// empty message's text. Setting repaints, also when unchanged.
  TColor ColorBackGnd() const noexcept { return FColorBakGnd; }
  void SetColorBackGnd(TColor Value);
  TColor ColorGraticule() const noexcept { return FColorGratLine; }
  void SetColorGraticule(TColor Value);
  TColor ColorCalibPoints() const noexcept { return FColorGratPoints; }
  void SetColorCalibPoints(TColor Value);
  TColor ColorFrame() const noexcept { return FFrameColor; }
  void SetColorFrame(TColor Value);
  /// Mouse panning keeps the map filling the window. Setting true calls
  /// PanMapToFillWindow; no repaint.
  bool ConfinePanToMapImage() const noexcept { return FConfinePan; }
  void SetConfinePanToMapImage(bool Value);
  /// Text shown while no map is loaded ("GeoMap: empty"). Setting repaints.
  const String& EmptyMsg() const noexcept { return FEmptyMsg; }
  void SetEmptyMsg(const String& Value);
  /// Frame drawn around the control (fsSimple). Repaints when changed.
  TFrameStyle FrameStyle() const noexcept { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  /// Graticule spacing in degrees, 0 = automatic; clamped to 0..60; repaints.
  double GratLineDist() const noexcept { return FGratLineDist; }
  void SetGratLineDist(double Value);
  /// UTM grid spacing in metres, 0 = automatic; clamped to 0..10000000;
  /// repaints.
  int32_t UTMGridDist() const noexcept { return FUTMGridDist; }
  void SetUTMGridDist(int32_t Value);
  /// UTM zone (1..60; other values ignored) and hemisphere of the
  /// calibration record. No refit, no repaint.
  int32_t UTMZone() const noexcept { return FCalib.UTMZone(); }
  void SetUTMZone(int32_t Value) { FCalib.SetUTMZone(Value); }
  THemisphere UTMHemisphere() const noexcept { return FCalib.UTMHemisphere(); }
  void SetUTMHemisphere(THemisphere Value) { FCalib.SetUTMHemisphere(Value); }
  /// What dragging with the mouse does (maPan). Ordinals without a meaning
  /// here make the mouse do nothing.
  TMouseActMode MouseAction() const noexcept { return FMouseAction; }
  void SetMouseAction(TMouseActMode Value) noexcept { FMouseAction = Value; }
  /// Which overlay is drawn (sgNone). Repaints when changed.
  TShowGrat ShowGraticule() const noexcept { return FShowGrat; }
  void SetShowGraticule(TShowGrat Value);

  // ---- public properties -------------------------------------------------

  /// The calibration record; setting replaces it (no refit, no repaint).
  const TCalibData& CalibData() const noexcept { return FCalib.CalibData(); }
  void SetCalibData(const TCalibData& Value) { FCalib.SetCalibData(Value); }
  /// The calibration file: setting loads its first data set and the map
  /// image it names (see TGeoCalibration::SetCalibDataFile).
  const String& CalibDataFile() const noexcept { return FCalib.CalibDataFile(); }
  void SetCalibDataFile(const String& Value) { FCalib.SetCalibDataFile(Value); }
  /// Caption of the calibration record; no repaint.
  const String& Caption() const noexcept { return FCalib.Caption(); }
  void SetCaption(const String& Value) { FCalib.SetCaption(Value); }
  /// Map-image position of the last mouse-button press and of the last
  /// mouse move.
  int32_t LastClickPosX() const noexcept { return FLastMClickPosX; }
  int32_t LastClickPosY() const noexcept { return FLastMClickPosY; }
  int32_t LastMousePosX() const noexcept { return FLastMMousePosX; }
  int32_t LastMousePosY() const noexcept { return FLastMMousePosY; }
  /// Latitude and longitude (degrees) of the last press; 0 where the
  /// calibration cannot convert.
  double LastClickLatitude() const;
  double LastClickLongitude() const;
  /// Control pixels per map-image pixel (1.0). Setting stores and repaints;
  /// TopLeft stays, so the view zooms about the control's top-left corner.
  /// Values that are not positive and finite are ignored: every conversion
  /// divides by the magnification.
  double Magnification() const noexcept { return FMagnify; }
  void SetMagnification(double Value);
  /// Name of the map image; empty: no map. Setting loads the file (BMP or
  /// JPEG by extension, ASCII case ignored), see the source file for the
  /// details; a missing file empties the map without an error.
  /// @throw EZYLGeoMapError for an image above MaxMapImagePixels, judged
  ///   from the file's header before any pixel is decoded (the view keeps
  ///   its previous picture, name, size and TopLeft); the readers'
  ///   EInvalidGraphic and EInOutError pass unchanged.
  const String& MapImgFile() const noexcept { return FMapImgName; }
  void SetMapImgFile(const String& Value);
  /// Size of the map image in pixels (0 by 0 without a map).
  int32_t MapImgWidth() const noexcept { return FMapImgWidth; }
  int32_t MapImgHeight() const noexcept { return FMapImgHeight; }
  /// The map image itself (owned by the control). Setting copies Value in
  /// (null: an empty image), names it "$unknown$", sets TopLeft (0, 0) and
  /// repaints; the pixel limit applies as for MapImgFile.
  TBitmap* MapBitmap() noexcept { return GrafBmp.get(); }
  void SetMapBitmap(TBitmap* Value);
  /// The largest map image in pixels (width × height) the control takes;
  /// default 3,000,000. Values below 1 are taken as 1. Images already
  /// loaded stay.
  int64_t MaxMapImagePixels() const noexcept { return FMaxMapImagePixels; }
  void SetMaxMapImagePixels(int64_t Value) noexcept { FMaxMapImagePixels = Value < 1 ? 1 : Value; }
  /// While true, Paint does nothing. Setting false repaints (when changed).
  bool SuppressPaint() const noexcept { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);
  /// Map-image pixel at the control's top-left corner. Setting stores and
  /// repaints (no clamping, no event, no history entry).
  TPoint TopLeft() const noexcept { return FTopLeft; }
  void SetTopLeft(TPoint Value);
  /// zsDragging while a zoom rectangle is dragged.
  TZoomState ZoomState() const noexcept { return FZoomState; }
  /// The saved view StackIx steps back from the newest (-15..0); any other
  /// index gives an empty entry.
  TgmZoomStackEntry ZoomStack(int32_t StackIx) const noexcept;

  /// The calibration engine the control forwards to (for its parameters and
  /// operations not repeated here). Its hooks belong to the control.
  TGeoCalibration& Calibration() noexcept { return FCalib; }
  const TGeoCalibration& Calibration() const noexcept { return FCalib; }

  /// For inspection: the composition bitmap as the last repaint left it,
  /// the cache of the scaled image and its magnification (0: not valid).
  ///
  /// The composition bitmap is the control's own surface (Surface()), so a
  /// repaint composes the picture where the window shows it, with no second
  /// copy, and it always has the control's size. Both bitmaps record the
  /// 15-bit pixel format (what they write when saved) but keep 4 bytes per
  /// pixel in memory like every bitmap of the platform layer: every canvas
  /// operation works on that one layout, and packing 5-5-5 would cost a
  /// conversion on every repaint. For a 1920 by 1080 control over a 2000 by
  /// 1500 map at magnification 0.5: composition 8,294,400 bytes (the
  /// surface), cache 3,000,000 bytes (bench_geomap reports both).
  const TBitmap* AuxBmp() const noexcept { return Surface(); }
  const TBitmap* ImgCache() const noexcept { return FImgCache.get(); }
  double CacheMag() const noexcept { return FCacheMag; }

  // ---- events ---------------------------------------------------------------

  /// Progress of reading a map image (and of the JPEG writer in SaveMap).
  /// Sender: for a BMP file the map bitmap (MapBitmap()), for a JPEG file
  /// the JPEG reader (a TJPEGImage that lives only while the file is read);
  /// in SaveMap the JPEG writer. A picture refused by the size limit is not
  /// read, so no progress is reported for it.
  const TProgressEvent& OnDataLoading() const noexcept { return FOnDataLoading; }
  void SetOnDataLoading(TProgressEvent V) { FOnDataLoading = std::move(V); }
  /// Before a map image file is opened; the handler may replace the name.
  const TMapImgRequestEvent& OnMapImageRequest() const noexcept { return FOnMapImageRequest; }
  void SetOnMapImageRequest(TMapImgRequestEvent V) { FOnMapImageRequest = std::move(V); }
  /// On every rebuild of the picture, after the map image and before any
  /// overlay, with the composition bitmap's canvas. The handler may draw and
  /// change the canvas's pen, brush, font, copy mode and stretch mode as it
  /// likes: they are given back when it returns (or throws), so the view's
  /// own drawing never inherits them. The same holds for OnDataRendered and
  /// OnDrawLandmark.
  const TRenderEvent& OnBeforeRenderData() const noexcept { return FOnBeforeRenderData; }
  void SetOnBeforeRenderData(TRenderEvent V) { FOnBeforeRenderData = std::move(V); }
  /// After the overlays and landmarks, before the frame; the canvas's
  /// drawing state is given back afterwards (see OnBeforeRenderData).
  const TRenderEvent& OnDataRendered() const noexcept { return FOnDataRendered; }
  void SetOnDataRendered(TRenderEvent V) { FOnDataRendered = std::move(V); }
  /// After a pan or zoom made with the mouse.
  const TZoomPanEvent& OnZoomPan() const noexcept { return FOnZoomPan; }
  void SetOnZoomPan(TZoomPanEvent V) { FOnZoomPan = std::move(V); }
  /// Rubber-band line and select rectangle, with the map-image position of
  /// the press.
  const TOnRubberBandActionEvent& OnBeginRubberBand() const noexcept { return FOnBeginRubberBand; }
  void SetOnBeginRubberBand(TOnRubberBandActionEvent V) { FOnBeginRubberBand = std::move(V); }
  const TOnRubberBandActionEvent& OnContinueRubberBand() const noexcept {
    return FOnContinueRubberBand;
  }
  void SetOnContinueRubberBand(TOnRubberBandActionEvent V) { FOnContinueRubberBand = std::move(V); }
  const TOnRubberBandActionEvent& OnEndRubberBand() const noexcept { return FOnEndRubberBand; }
  void SetOnEndRubberBand(TOnRubberBandActionEvent V) { FOnEndRubberBand = std::move(V); }
  /// End of a select rectangle: kind 1 with longitude, latitude of the
  /// anchor and of the release point; kind 0 with their map-image pixels
  /// when the calibration cannot convert.
  const TSelectRectEvent& OnSelectRect() const noexcept { return FOnSelectRect; }
  void SetOnSelectRect(TSelectRectEvent V) { FOnSelectRect = std::move(V); }

  // ---- calibration (forwarded to the engine; see zyl_calibration.h) --------

  bool AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                     int32_t PixPosY) {
    return FCalib.AddCalibPoint(GratLineKind, LineValue, PixPosX, PixPosY);
  }
  bool AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY) {
    return FCalib.AddCalibPoint(Latit, Longit, PixPosX, PixPosY);
  }
  bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere,
                     int32_t PixPosX, int32_t PixPosY) {
    return FCalib.AddCalibPoint(Northing, Easting, Zone, Hemisphere, PixPosX, PixPosY);
  }
  bool RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                        int32_t PixPosY) {
    return FCalib.RemoveCalibPoint(GratLineKind, LineValue, PixPosX, PixPosY);
  }
  bool RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY) {
    return FCalib.RemoveCalibPoint(PixPosX, PixPosY);
  }
  void RestoreLastDeletedCalPoint() { FCalib.RestoreLastDeletedCalPoint(); }
  void ClearCalibData() { FCalib.ClearCalibData(); }
  void RecalcCalibration() { FCalib.RecalcCalibration(); }
  double CalcLatitude(int32_t x, int32_t y, bool& valid) const {
    return FCalib.CalcLatitude(x, y, valid);
  }
  double CalcLatitude(const TPoint& APoint, bool& valid) const {
    return FCalib.CalcLatitude(APoint, valid);
  }
  double CalcLongitude(int32_t x, int32_t y, bool& valid) const {
    return FCalib.CalcLongitude(x, y, valid);
  }
  double CalcLongitude(const TPoint& APoint, bool& valid) const {
    return FCalib.CalcLongitude(APoint, valid);
  }
  bool CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const {
    return FCalib.CalcPixelCoords(Lat, Long, x, y);
  }
  bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x, int32_t& y) const {
    return FCalib.CalcPixelCoordsUTM(Northing, Easting, x, y);
  }
  bool IsPositionWithinMap(double Latit, double Longit) const {
    return FCalib.IsPositionWithinMap(Latit, Longit);
  }
  void CalcExtentsAndResolution() { FCalib.CalcExtentsAndResolution(); }
  void CalibQuality(double& QualX, double& QualY) const { FCalib.CalibQuality(QualX, QualY); }
  bool LoadCalDataFromXML(const String& FName, const String& DataID) {
    return FCalib.LoadCalDataFromXML(FName, DataID);
  }
  bool LoadCalDataFromXML(TStream* InStream, const String& DataID) {
    return FCalib.LoadCalDataFromXML(InStream, DataID);
  }
  void SaveCalDataAsXML(const String& FileName, const String& DataID) {
    FCalib.SaveCalDataAsXML(FileName, DataID);
  }
  void SaveCalDataAsXML(TStream* OutStream, const String& DataID) {
    FCalib.SaveCalDataAsXML(OutStream, DataID);
  }
  bool ReadCalDataFromOpenXMLFile(TTextFile& File, const String& DataID) {
    return FCalib.ReadCalDataFromOpenXMLFile(File, DataID);
  }
  /// Whether the last calibration read found its set (also a set of a
  /// point-based model, for which the readers return false).
  bool LastReadFoundSet() const noexcept { return FCalib.LastReadFoundSet(); }
  void WriteCalDataToOpenXMLFile(TTextFile& File, bool WriteHeader, const String& DataID) {
    FCalib.WriteCalDataToOpenXMLFile(File, WriteHeader, DataID);
  }

  // ---- landmarks (forwarded to the list; see zyl_landmarks.h) ------------------

  /// The landmark list the control forwards to. Its hooks belong to the
  /// control.
  TLandMarkList& LandMarks() noexcept { return FLandMarkList; }
  const TLandMarkList& LandMarks() const noexcept { return FLandMarkList; }
  int32_t NumLandMarks() const noexcept { return FLandMarkList.NumLandMarks(); }
  TLandMark LandMarkData(int32_t i) const { return FLandMarkList.LandMarkData(i); }
  /// The same as LandMarkData.
  TLandMark GetLandMarkData(int32_t i) const { return FLandMarkList.LandMarkData(i); }
  void SetLandMarkData(int32_t i, const TLandMark& Value) {
    FLandMarkList.SetLandMarkData(i, Value);
  }
  const TLandMark& LandMarkDefault() const noexcept { return FLandMarkList.LandMarkDefault(); }
  void SetLandMarkDefault(const TLandMark& Value) { FLandMarkList.SetLandMarkDefault(Value); }
  bool LMClassVisible(int32_t Class) const noexcept { return FLandMarkList.LMClassVisible(Class); }
  void SetLMClassVisible(int32_t Class, bool Visible) {
    FLandMarkList.SetLMClassVisible(Class, Visible);
  }
  /// The same as LMClassVisible and SetLMClassVisible.
  bool GetClassVisibility(int32_t Class) const noexcept {
    return FLandMarkList.LMClassVisible(Class);
  }
  void SetClassVisibility(int32_t Class, bool Visible) {
    FLandMarkList.SetLMClassVisible(Class, Visible);
  }
  int32_t LMRandomDisplayThreshold() const noexcept {
    return FLandMarkList.LMRandomDisplayThreshold();
  }
  void SetLMRandomDisplayThreshold(int32_t Value) {
    FLandMarkList.SetLMRandomDisplayThreshold(Value);
  }
  int32_t HighLightLandMark() const noexcept { return FLandMarkList.HighLightLandMark(); }
  void SetHighLightLandMark(int32_t Value) { FLandMarkList.SetHighLightLandMark(Value); }
  void SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent) {
    FLandMarkList.SetHighLightProperties(ColorFG, ColorBG, Transparent);
  }
  void AddLandMark(double Lat, double Long, double Altitude) {
    FLandMarkList.AddLandMark(Lat, Long, Altitude);
  }
  void AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier,
                   TDateTime Time) {
    FLandMarkList.AddLandMark(Lat, Long, Altitude, Identifier, Time);
  }
  /// Refused: a text in place of the identifier is a caption with its
  /// colour forgotten more often than an identifier (see TLandMarkList).
  template <class NotAnIdentifier>
  requires(!std::same_as<std::remove_cvref_t<NotAnIdentifier>, TLMIdentifier>) void AddLandMark(
      double Lat, double Long, double Altitude, const NotAnIdentifier& Identifier,
      TDateTime Time) = delete;
  void AddLandMark(double Lat, double Long, double Altitude, const String& CaptionText,
                   int32_t CaptionSize, TColor CaptionColor) {
    FLandMarkList.AddLandMark(Lat, Long, Altitude, CaptionText, CaptionSize, CaptionColor);
  }
  void AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier,
                   TDateTime Time, const String& CaptionText, int32_t CaptionSize,
                   TColor CaptionColor) {
    FLandMarkList.AddLandMark(Lat, Long, Altitude, Identifier, Time, CaptionText, CaptionSize,
                              CaptionColor);
  }
  void AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element,
                   int32_t ClassFlag, const TLMIdentifier& Identifier, TDateTime Time, int32_t Tag,
                   TColor ColorFG, TColor ColorBG, int32_t Size, bool Transparent,
                   int32_t Direction, int32_t Length) {
    FLandMarkList.AddLandMark(Lat, Long, Altitude, Element, ClassFlag, Identifier, Time, Tag,
                              ColorFG, ColorBG, Size, Transparent, Direction, Length);
  }
  void AddLandMark(const TLandMark& LandMark) { FLandMarkList.AddLandMark(LandMark); }
  int32_t FindLandMark(double Lat, double Long, int32_t ClassFlag) const {
    return FLandMarkList.FindLandMark(Lat, Long, ClassFlag);
  }
  int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius) {
    return FLandMarkList.RemoveLandMark(Lat, Long, ClassFlag, Radius);
  }
  int32_t RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag) {
    return FLandMarkList.RemoveLandMark(Rect, ClassFlag);
  }
  int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag) {
    return FLandMarkList.RemoveLandMark(Lat, Long, ClassFlag);
  }
  int32_t RemoveLandMark(int32_t LmIndex) { return FLandMarkList.RemoveLandMark(LmIndex); }
  void RemoveLastLandMark() { FLandMarkList.RemoveLastLandMark(); }
  int32_t RemoveAllLandMarks(uint8_t ClassFlag) {
    return FLandMarkList.RemoveAllLandMarks(ClassFlag);
  }
  void RemoveAllLandMarks() { FLandMarkList.RemoveAllLandMarks(); }
  bool LoadLandMarks(const String& FName, const String& DataID) {
    return FLandMarkList.LoadLandMarks(FName, DataID);
  }
  bool ReadLandMarksFromOpenXMLFile(TTextFile& File, const String& DataID) {
    return FLandMarkList.ReadLandMarksFromOpenXMLFile(File, DataID);
  }
  void SaveLandmarks(const String& FileName, const String& DataID) {
    FLandMarkList.SaveLandmarks(FileName, DataID);
  }
  void WriteLandMarksToOpenXMLFile(TTextFile& File, bool WriteHeader, const String& DataID) const {
    FLandMarkList.WriteLandMarksToOpenXMLFile(File, WriteHeader, DataID);
  }
  /// Before a landmark is added or removed; Sender is the control.
  const TLandMarkActionEvent& OnLandMarkAction() const noexcept {
    return FLandMarkList.OnLandMarkAction();
  }
  void SetOnLandMarkAction(TLandMarkActionEvent V) {
    FLandMarkList.SetOnLandMarkAction(std::move(V));
  }
  /// Once per landmark about to be drawn (also outside the control); a
  /// handler that draws it itself sets Handled. The canvas's drawing state
  /// is given back after each call (see OnBeforeRenderData).
  const TDrawLandMarkEvent& OnDrawLandmark() const noexcept { return FOnDrawLandmark; }
  void SetOnDrawLandmark(TDrawLandMarkEvent V) { FOnDrawLandmark = std::move(V); }

  // ---- map image ------------------------------------------------------------

  /// Saves the map as FileName without folder and extension + ".jpg" in
  /// FileName's folder, with its calibration file (same name + ".xml",
  /// data set DataID) beside it; MapImgFile becomes the bare JPEG name. No
  /// repaint. The image is encoded before anything is written (an image
  /// that cannot be encoded writes nothing); when a write fails, MapImgFile
  /// keeps its old name and the error propagates.
  void SaveMap(const String& FileName, const String& DataID);
  /// Renames the map image file on disk to Name, reduced to the characters of
  /// short file names, keeping the folder and extension of MapImgFile.
  /// @return false (nothing changed) without a map, for an empty reduced
  ///   name, when the file does not exist (a name that differs in ASCII
  ///   letter case only is found), when another file already has the new
  ///   name, or when the system refuses the rename.
  bool RenameMapImg(const String& Name);
  /// Rescales the map image in memory by Magnification (smooth when
  /// AntiAlias), with every calibration pixel position; refits, TopLeft
  /// (0, 0), repaints. The file is not changed. Does nothing without a map,
  /// for a factor that is not positive and finite, or when an edge would
  /// become shorter than one pixel.
  /// @throw EZYLGeoMapError when the result would exceed MaxMapImagePixels
  ///   (nothing changed).
  void ResizeMap(double Magnification);
  /// Rescales so that the longer edge is LongerEdgeLength pixels. Does
  /// nothing without a map.
  void ResizeMap(int32_t LongerEdgeLength);

  // ---- rendering --------------------------------------------------------------

  /// Rebuilds the picture (ConstructInternalMapImg) and copies it to the
  /// control; does nothing while SuppressPaint.
  void Paint() override;
  /// Rebuilds the composition bitmap: empty display or background, map
  /// image (from the cache below CacheMagLimit), OnBeforeRenderData, the
  /// calibration overlay, the landmark layer, OnDataRendered, the frame.
  void ConstructInternalMapImg();

  // ---- navigation ------------------------------------------------------------

  /// Control point → map-image point and back (rounded half to even). The
  /// picture follows the same formula at every magnification: map-image
  /// pixel i covers the control pixels from MapImageToControl(i) up to
  /// MapImageToControl(i + 1), so overlays drawn through it sit on the
  /// pixels they belong to.
  TPoint ControlToMapImage(TPoint APoint) const noexcept;
  TPoint MapImageToControl(TPoint APoint) const noexcept;
  /// Fits the whole map into the control, TopLeft (0, 0). No map: nothing.
  void ZoomFitPage();
  /// Centres the view on a map-image pixel, kept inside the map; repaints.
  void BringMapPixelToCenter(TPoint APoint);
  /// Centres the view on a position (degrees) where the calibration can
  /// convert it; repaints.
  void BringLocationToCenter(double Latitude, double Longitude);
  /// Moves TopLeft so that the view stays inside the map (a map smaller than
  /// the control goes to the top-left corner). No repaint.
  void PanMapToFillWindow();
  /// Returns to the saved view Index steps back (-15..0; 0 the newest).
  /// Other indexes and empty entries do nothing. The history is kept.
  void ZoomHistory(int32_t Index);
  /// Empties the zoom history and records the current view.
  void ClearZoomHistory();

  // ---- mouse --------------------------------------------------------------------

  /// The mouse handlers of MouseAction's modes (pan, pan on one axis,
  /// zoom rectangle, drag zoom, rubber band, select rectangle), with
  /// exclusive-or feedback on the control. A zoom rectangle fills the
  /// window with the whole selection (the smaller of the two axis scales);
  /// a drag-zoom step scales by at least 0.1, so the magnification stays
  /// positive.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  /// Lets the user drag a rectangle (any button but the right one) and
  /// returns it in control coordinates, sorted (xLo <= xHi, yLo <= yHi).
  /// Runs a nested event loop that sleeps between events; MouseAction reads
  /// maNone meanwhile and is restored afterwards. Must not be called while
  /// it runs (such a call returns false at once), and the control must not
  /// be destroyed while it runs.
  /// @return false (arguments unchanged) when the user pressed or released
  ///   the right button, MouseBoxAbort was called, or no input can arrive
  ///   (no window system and no posted input).
  bool MouseBox(int32_t& xLo, int32_t& yLo, int32_t& xHi, int32_t& yHi);
  /// Ends a running MouseBox with false.
  void MouseBoxAbort() noexcept { FMouseBoxState = mbsIdle; }

  // ---- synthetic maps -------------------------------------------------------

  /// A blank 24-bit map of the latitude/longitude rectangle in memory, with
  /// an optional labelled graticule (spacings dLat, dLong in degrees),
  /// calibrated by nine points under cmEquiRect. OnDrawMapData (may be null)
  /// draws on the bitmap before the view takes it over. Arguments are
  /// normalised (bounds exchanged, spacings <= 0 become 1, sizes below 100
  /// become 100). The new bitmap starts white; labels are written black in
  /// the canvas's default font. A graticule with more lines than the frame
  /// has pixels is left out.
  /// @throw EZYLGeoMapError when Wid × Hgt exceeds MaxMapImagePixels, before
  ///   anything is drawn or changed.
  void CreateEmptyMapInMemory(double LatLow, double LongLow, double LatHigh, double LongHigh,
                              double dLat, double dLong, int32_t Wid, int32_t Hgt, bool ShowGrid,
                              TOnDrawMapDataEvent OnDrawMapData);
  /// As above, with the graticule always, written as a 4-bit bitmap
  /// (FName's folder and name + ".bmp") with a biquadratic calibration file
  /// (+ ".xml", data set "ZYL_geomap_caldata"), which is then loaded. The
  /// view's calibration changes only after both files were written; write
  /// errors raise EInOutError and leave what was written on disk.
  void CreateAndLoadEmptyMap(const String& FName, double LatLow, double LongLow, double LatHigh,
                             double LongHigh, double dLat, double dLong, int32_t Wid, int32_t Hgt,
                             TOnDrawMapDataEvent OnDrawMapData);

  // ---- clipboard and printing -------------------------------------------------

  /// Puts the picture of the last repaint on the clipboard, its frame
  /// replaced by a one-pixel black outline one pixel inside.
  void CopyToClipboard();
  /// Puts the whole map at magnification 1 with its overlays on the clipboard.
  void CopyEntireMapToClipboard();
  /// Renders the map with its overlays into DestBmp: the view whose top-left
  /// map-image pixel is TopLeft at magnification MagFact, placed at
  /// (PosHoriz, PosVert) of DestBmp, Width by Height pixels of it. DestBmp
  /// grows (never shrinks) to hold the picture, before anything is
  /// rendered; a part of the picture at negative coordinates is not
  /// rendered.
  /// @throw EZYLGeoMapError for a null DestBmp, a MagFact that is not
  ///   positive and finite, or a bitmap that would have to grow beyond
  ///   32-bit sides or beyond MaxImagePixels() pixels (the message gives
  ///   the size; nothing is rendered and DestBmp stays as it was).
  void CopyToBMP(TBitmap* DestBmp, TPoint TopLeft, double MagFact, int32_t PosHoriz,
                 int32_t PosVert, int32_t Width, int32_t Height);
  /// Prints the current view as one page, ScaleF printer pixels per control
  /// pixel (<= 0: as large as fits within half-inch margins), centred
  /// horizontally, its top half an inch below the sheet's top edge. Without
  /// a printer, to the PDF file the printer names (TPrinter). A failed print
  /// aborts the document.
  ///
  /// Every export (CopyEntireMapToClipboard, CopyToBMP, the printing
  /// operations) renders in a scratch copy of this view: the control's
  /// size, view, picture and cache stay as they were. Only the part of the
  /// picture that lands on the destination (the bitmap, the printer's page)
  /// is rendered, in bands of a few million pixels, so memory follows the
  /// destination, not the extent printed. OnBeforeRenderData and
  /// OnDataRendered are raised once per band, with the band's canvas;
  /// OnDrawLandmark once per landmark per band it is drawn in (landmarks
  /// inside the picture whose symbol or caption reaches into the band).
  /// Sender is this control, its TopLeft and Magnification reading as the
  /// exported view and MapImageToControl giving positions on the band's
  /// canvas during the call. Nothing on the destination: no event.
  /// Exported pictures carry no frame.
  void PrintIt(double ScaleF);
  /// Draws on the open printer (between BeginDoc and EndDoc): the current
  /// view with its top-left at printer pixel (x, y), ScaleF printer pixels
  /// per control pixel, cut by the page; x and y come back as the printer
  /// pixel just below and right of the picture.
  void CopyToOpenPrinter(int32_t& x, int32_t& y, double ScaleF);
  /// The map-image rectangle MapWindow at scale 1:Scale (from the
  /// calibration's resolution and the printer's; without a resolution,
  /// Scale printer pixels per 100 map-image pixels), its top-left at printer
  /// pixel (PosHoriz, PosVert). Only what lands on the page is rendered, so
  /// a large window at a large scale costs what the page holds.
  void CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz, int32_t PosVert);
  /// As above for the rectangle of Width by Height map-image pixels at TopLeft.
  void CopyToOpenPrinter(TPoint TopLeft, int32_t Scale, int32_t PosHoriz, int32_t PosVert,
                         int32_t Width, int32_t Height);
  /// Printer pixels that CopyToOpenPrinter(MapWindow, Scale, ...) covers.
  void CalcExtentsOfPrint(const TRect& MapWindow, int32_t Scale, int32_t& Width, int32_t& Height);

  // ---- opt-in navigation aids (off by default) ---------------------------------

  /// The wheel zooms by 1.25 per notch about the map pixel under the cursor
  /// (records the view, raises OnZoomPan), after OnMouseWheel, unless a
  /// handler set Handled. Zooming stops at magnifications 1/1024 and 1024;
  /// without a map nothing happens.
  bool WheelZoom() const noexcept { return FWheelZoom; }
  void SetWheelZoom(bool Value) noexcept { FWheelZoom = Value; }
  /// Arrow keys pan by a tenth of the view (confined like mouse panning),
  /// Page Up/Down and +/- zoom by 1.25 about the centre, Home fits the map;
  /// a used key is set to 0, the view recorded and OnZoomPan raised when it
  /// changed. Keys held with Ctrl or Alt are left to the application.
  bool KeyboardNavigation() const noexcept { return FKeyboardNavigation; }
  void SetKeyboardNavigation(bool Value) noexcept { FKeyboardNavigation = Value; }
  /// A scale bar from the calibration's resolution in the bottom-left
  /// corner; repaints.
  bool ShowScaleBar() const noexcept { return FShowScaleBar; }
  void SetShowScaleBar(bool Value);

  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void KeyDown(TKey& Key, TShiftState Shift) override;

 protected:
  /// Records the current view in the zoom history (not while loading).
  void ZoomStateOnStack();
  /// Raises OnZoomPan.
  void DoZoomPanEvent();

 private:
  friend class geomap_detail::TViewRender;
  friend class geomap_detail::TViewMouse;
  friend class geomap_detail::TViewExport;
  friend class geomap_detail::TViewSynth;
  friend class geomap_detail::TViewExtras;
  friend class geomap_detail::TViewLandmarks;

  // Marks the cache invalid, takes the image size from GrafBmp, resizes
  // AuxBmp to it and sets TopLeft (0, 0): the common end of every operation
  // that replaces or rescales the image.
  void ImageReplaced();
  // Raises the pixel-limit error (EZYLMapImageTooLarge) for a Width by
  // Height image, read from ImageFile unless that is empty.
  [[noreturn]] void PixelLimitError(int32_t Width, int32_t Height,
                                    const String& ImageFile = String()) const;
  // Text in the component's message form: Component "Name": Text, or Text
  // alone without a name.
  String ComponentMessage(const String& Text) const;
  [[noreturn]] void Error(const String& Text) const;
  // Step 9.2 of the picture: the landmark layer, then OnDataRendered, then
  // the highlighted landmark (the landmark list joins here).
  void DrawLandmarkLayer(TCanvas* Canvas);
  void DrawScaleBar(TCanvas* Canvas);

  // Field order and names follow the component's documented state; the
  // composition bitmap is the control's surface (AuxBmp()).
  std::unique_ptr<TBitmap> FImgCache;
  double FCacheMag = 0;
  bool FCacheAA = true;
  double FCacheMagLimit = 2.0 / 3.0;
  TColor FColorBakGnd = 0xC0C0C0;
  TFrameStyle FFrameStyle = fsSimple;
  TColor FFrameColor = 0x000000;
  TColor FColorGratLine = 0xFF0000;
  TColor FColorGratPoints = 0x0000FF;
  TColor FColBlackLine = 0x000000;
  TColor FColGrayLine = 0x808080;
  TColor FColWhiteLine = 0xFFFFFF;
  String FEmptyMsg = u"GeoMap: empty";
  bool FLButtonWasDown = false;
  String FMapImgName;
  int32_t FMapImgWidth = 0, FMapImgHeight = 0;
  double FMagnify = 1.0;
  TZoomState FZoomState = zsIdle;
  TMouseBoxState FMouseBoxState = mbsIdle;
  int32_t FMouseBoxX1 = 0, FMouseBoxX2 = 0, FMouseBoxY1 = 0, FMouseBoxY2 = 0;
  int32_t FWindOldCornerX = 0, FWindOldCornerY = 0;
  int32_t FWindAnchorX = 0, FWindAnchorY = 0;
  TShowGrat FShowGrat = sgNone;
  TPoint FTopLeft;
  bool FSuppressPaint = false;
  bool FConfinePan = true;
  TMouseActMode FMouseAction = maPan;
  bool FRubberBandOn = false;
  bool FSelectRectOn = false;
  int32_t FRubberBAnchorX = 0, FRubberBAnchorY = 0;
  int32_t FRubberBandOldX = 0, FRubberBandOldY = 0;
  bool FAntiAlias = true;
  double FGratLineDist = 0;
  int32_t FUTMGridDist = 0;
  int32_t FTopLeftXAnchor = 0, FTopLeftYAnchor = 0;
  TProgressEvent FOnDataLoading;
  TMapImgRequestEvent FOnMapImageRequest;
  TRenderEvent FOnBeforeRenderData;
  TRenderEvent FOnDataRendered;
  TZoomPanEvent FOnZoomPan;
  TOnRubberBandActionEvent FOnBeginRubberBand;
  TOnRubberBandActionEvent FOnContinueRubberBand;
  TOnRubberBandActionEvent FOnEndRubberBand;
  TSelectRectEvent FOnSelectRect;
  std::array<TgmZoomStackEntry, 16> FZoomStack{};  // slots 1..16 at [0..15]
  int32_t FZStackPoi = 1;
  int32_t MouseAnchorX = 0, MouseAnchorY = 0;
  int32_t FLastMClickPosX = 0, FLastMClickPosY = 0;
  int32_t FLastMMousePosX = 0, FLastMMousePosY = 0;
  std::unique_ptr<TBitmap> GrafBmp;
  // The calibration record, model, parameters, graticule matrix, restore
  // stores and file name live in the engine.
  TGeoCalibration FCalib;
  // The landmark list with its default, class visibilities, threshold and
  // highlight settings.
  TLandMarkList FLandMarkList;
  TDrawLandMarkEvent FOnDrawLandmark;
  int64_t FMaxMapImagePixels = DefaultMaxMapImagePixels;
  bool FWheelZoom = false;
  bool FKeyboardNavigation = false;
  bool FShowScaleBar = false;
  // Control pixel of the whole picture at the top-left of the canvas being
  // drawn: (0, 0) on screen; an export drawn in bands sets it to each band's
  // position, so that every layer lands where it would in one picture.
  TPoint FRenderOffset;
  // Width and height of that whole picture while an export draws a band of
  // it; (0, 0) when the canvas is the whole picture.
  TPoint FRenderPicture;
};

}  // namespace zyl
