// Records, enumerations and event types of the map module: the calibration
// record with its lines and points, the landmark record with its symbol and
// caption, the overlay selection, the zoom history entry and the event types.
// No behaviour lives here; the calibration engine (zyl_calibration.h) and the
// map view give the fields their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "geobasics/zyl_geobasics.h"
#include "geomap/zyl_fixedtable.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_shortstring.h"
#include "platform/rtl/zyl_types.h"
#include "support/zyl_geotypes.h"
#include "support/zyl_zylbase.h"

namespace zyl {

class TCanvas;  // of the GUI platform layer; only named by the event types

/// Error of the map module. A component raises it with its message form
/// (Component "Name": text); the free functions with their own prefix.
class ZYL_API EZYLGeoMapError : public EZYLError {
 public:
  using EZYLError::EZYLError;
};

/// A map image refused for its size (a view's MaxMapImagePixels). The
/// message is the view's ("Cannot use map image, maximum of ... pixels
/// exceeded (size of map is W x H)"); the fields let a program say the same
/// in its own words and offer to raise the limit.
class ZYL_API EZYLMapImageTooLarge : public EZYLGeoMapError {
 public:
  EZYLMapImageTooLarge(String Message, int32_t Width, int32_t Height, int64_t Limit,
                       String ImageFile)
      : EZYLGeoMapError(std::move(Message)),
        FWidth(Width),
        FHeight(Height),
        FLimit(Limit),
        FImageFile(std::move(ImageFile)) {}
  /// Size of the refused image in pixels.
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  /// The limit it exceeded (width × height).
  int64_t Limit() const noexcept { return FLimit; }
  /// The file the image was to be read from; empty for a picture from memory.
  const String& ImageFile() const noexcept { return FImageFile; }

 private:
  int32_t FWidth, FHeight;
  int64_t FLimit;
  String FImageFile;
};

// ---------------------------------------------------------------------------
// Calibration
// ---------------------------------------------------------------------------

/// Calibration models, ordinals 0..6 (stored by name in calibration files).
enum TCalibModel : uint8_t {
  cmParabolicIp,        ///< interpolation between the map's own graticule lines
  cmBiquadraticPn,      ///< biquadratic least-squares fit of calibration points
  cmConicConformal,     ///< conic projection: apex, radial and angular linear laws
  cmMillerCylindrical,  ///< Miller cylindrical projection, separate axis scales
  cmEquiRect,           ///< affine least-squares fit of calibration points
  cmUTM,                ///< affine fit between pixels and UTM northing/easting
  cmUndefined           ///< no calibration: every conversion is not valid
};

/// Whether Model fits calibration points (positions with their pixels):
/// every model but cmParabolicIp, which fits graticule lines, and
/// cmUndefined.
constexpr bool UsesCalibPoints(TCalibModel Model) noexcept {
  return Model >= cmBiquadraticPn && Model <= cmUTM;
}

/// Kind of a calibration line: a meridian (constant longitude) or a parallel.
enum TGratLineKind : uint8_t { gtlMeridian, gtlParallel };

/// The four corners of a map image, in the order of TCornerArray.
enum TCorners : uint8_t { gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight };

/// Geographic positions of the four image corners, indexed by TCorners.
using TCornerArray = std::array<TCoords, 4>;

/// Capacities of the calibration record.
inline constexpr int32_t MaxCalLines = 25;
inline constexpr int32_t MaxPointsPerCalLine = 10;
inline constexpr int32_t MaxCalQuads = 200;

/// One calibration line: marked pixels of a meridian or parallel of the map's
/// printed graticule.
struct TCalibLine {
  TGratLineKind LineType = gtlMeridian;
  double LineValue = 0;   ///< longitude of the meridian or latitude of the parallel, degrees
  int32_t NumPoints = 0;  ///< points in use, 0..MaxPointsPerCalLine
  TFixedTable<TPoint, MaxPointsPerCalLine> CalPoints;  ///< map-image pixels, 1..NumPoints
  friend bool operator==(const TCalibLine&, const TCalibLine&) = default;
};

/// One calibration point: a map-image pixel and its geographic position
/// (under cmUTM: its UTM northing and easting in metres).
struct TCalQuad {
  double Latitude = 0;   ///< degrees; under cmUTM the northing, metres
  double Longitude = 0;  ///< degrees; under cmUTM the easting, metres
  int32_t MapX = 0;      ///< pixel column
  int32_t MapY = 0;      ///< pixel row
  friend bool operator==(const TCalQuad&, const TCalQuad&) = default;
};

/// The calibration record: a plain value (the two strings are owned, all
/// tables inline). The counts are kept within the capacities by every
/// operation and reader of the library.
struct TCalibData {
  String MapFName;          ///< map image file the calibration belongs to
  String Caption;           ///< caption of the map
  TCornerArray Corners{};   ///< computed positions of the image corners
  double Resolution = 0;    ///< metres per pixel along the middle line; 0 when not computed
  int32_t NumCalLines = 0;  ///< lines in use, 0..MaxCalLines
  TFixedTable<TCalibLine, MaxCalLines> CalLines;
  int32_t NumCalQuads = 0;  ///< points in use, 0..MaxCalQuads
  TFixedTable<TCalQuad, MaxCalQuads> CalQuads;
  int32_t UTMZone = 0;                 ///< zone of the cmUTM points, 1..60; -1 after clearing
  bool UTMSouth = false;               ///< the cmUTM points carry the southern false northing
  TGeoEllipsoid Ellipsoid = gelWGS84;  ///< ellipsoid of the UTM conversions
  friend bool operator==(const TCalibData&, const TCalibData&) = default;
};

/// Names of the models in calibration files, indexed by TCalibModel
/// ("parabolicip", ..., "utm", "undefined").
ZYL_API extern const String CalibModelNames[7];

// ---------------------------------------------------------------------------
// Landmarks and view
// ---------------------------------------------------------------------------

/// Symbol kinds of landmarks, ordinals 0..9.
enum TLandMarkElement : uint8_t {
  lmPlus,
  lmSquare,
  lmTriangle,
  lmCircle,
  lmArrowFrom,
  lmArrowTo,
  lmCrossBox,
  lmSpade,
  lmCross,
  lmUserDef
};

/// Display names of the symbol kinds ("Plus", ..., "User-Defined").
ZYL_API extern const String LMTypeNames[10];

/// What a landmark action event asks for.
enum TLandMarkAction : uint8_t { lmaAdd, lmaRemove };

/// Caption text of a landmark: up to 80 characters, longer text is cut.
using TLMText = ShortString<80>;
/// Identifier of a landmark: up to 15 characters, longer text is cut.
using TLMIdentifier = ShortString<15>;

/// How a landmark symbol is drawn.
struct TSymbolProperties {
  TLandMarkElement Kind = lmPlus;
  int32_t Size = 0;  ///< half the symbol's extent, pixels
  TColor FGColor = 0;
  TColor BGColor = 0;
  bool Transparent = false;  ///< no background fill or halo
  int32_t Direction = 0;     ///< degrees clockwise from up (triangles, arrows)
  int32_t Length = 0;        ///< arrow shaft, pixels
  friend bool operator==(const TSymbolProperties&, const TSymbolProperties&) = default;
};

/// How a landmark caption is drawn.
struct TLMTextProperties {
  TLMText Text;      ///< caption; empty means no caption
  int32_t Size = 0;  ///< font size, points
  TFontName FontName;
  TFontStyles FontStyles = 0;
  TColor FGColor = 0;        ///< text colour
  TColor BGColor = 0;        ///< text background
  bool Transparent = false;  ///< no text background
  int32_t dx = 0;            ///< offset of the caption from the landmark, pixels
  int32_t dy = 0;
  int32_t Direction = 0;  ///< counter-clockwise text rotation, degrees
  TAlignment HAlignment = taLeftJustify;
  TVerticalAlignment VAlignment = vaTop;
  friend bool operator==(const TLMTextProperties&, const TLMTextProperties&) = default;
};

/// One landmark.
struct TLandMark {
  double Latitude = 0;   ///< degrees
  double Longitude = 0;  ///< degrees
  double Altitude = 0;   ///< carried, never interpreted
  uint8_t ClassFlag = 0;
  int32_t Tag = 0;  ///< application value
  TSymbolProperties SymbolProps;
  TLMTextProperties Caption;
  TLMIdentifier Identifier;
  TDateTime Time = 0;
  friend bool operator==(const TLandMark&, const TLandMark&) = default;
};

/// Overlay of the map view: calibration markers, graticule lines, UTM grid.
enum TShowGrat : uint8_t {
  sgNone,
  sgPoints,
  sgLines,
  sgPointsAndLines,
  sgUTMGrid,
  sgPointsAndUTMGrid
};

/// One saved view of the zoom history: TopLeft and Magnification.
struct TgmZoomStackEntry {
  int32_t Left = 0;
  int32_t Top = 0;
  double MagF = 0;
};

/// A layer of the picture is being drawn on Canvas.
using TRenderEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
/// A map image file is about to be opened; the handler may replace FileName.
using TMapImgRequestEvent = std::function<void(TObject* Sender, String& FileName)>;
/// A landmark is about to be added or removed; the handler may forbid it.
using TLandMarkActionEvent = std::function<void(
    TObject* Sender, bool& Allowed, TLandMarkAction Action, const TLandMark& LandMarkData)>;
/// A landmark is about to be drawn at APoint (control pixels); a handler
/// that draws it itself sets Handled.
using TDrawLandMarkEvent = std::function<void(TObject* Sender, bool& Handled, TCanvas* Canvas,
                                              const TPoint& APoint, const TLandMark& LandMarkData)>;
/// Draws on the bitmap of a synthetic map before the map view takes it
/// over: Sender is the map view, MapCanvas the bitmap's canvas; the latitude
/// and longitude range (degrees, LatLow <= LatHigh, LongLow <= LongHigh) and
/// the size in pixels (Wid, Hgt >= 100) are the map's, as normalised by the
/// view. A plain function (no bound object); a null pointer draws nothing.
using TOnDrawMapDataEvent = void (*)(TObject* Sender, TCanvas* MapCanvas, double LatLow,
                                     double LongLow, double LatHigh, double LongHigh, int32_t Wid,
                                     int32_t Hgt);

}  // namespace zyl
