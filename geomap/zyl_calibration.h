// TGeoCalibration: the calibration of a map image, without any window.
//
// It ties the pixels of a map image (origin top-left, X right, Y down) to
// geographic positions under one of six models (TCalibModel): interpolation
// between the map's printed graticule lines, biquadratic and affine
// least-squares fits, a conic and a Miller cylindrical projection fit, and
// an affine fit to UTM grid coordinates. It keeps the calibration record
// (TCalibData) with its lines and points, refits the model's parameters
// after every change, converts both ways, derives the image corners, the
// ground resolution and quality figures, and reads and writes calibration
// XML files.
//
// The map view (TGeoMap) owns one engine and forwards to it. The owner
// gives the engine its component name (for messages) and hooks: a provider
// the engine asks for the map image's size and file name whenever it needs
// them, a repaint callback, and a callback for when a loaded calibration
// names a map image. Nothing here needs a window, and nothing is shared
// between engines except the progress hooks of the least-squares solver
// (support/zyl_zylbase.h). An engine is not copyable: Assign copies the
// calibration and leaves the owner's hooks and name alone.
//
// Conversions never raise: they report validity through a Boolean.
// Operations that refuse their arguments raise EZYLGeoMapError with the
// message form Component "Name": text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "geomap/zyl_geomaptypes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_textfile.h"
#include "support/zyl_matrix.h"

namespace zyl {

namespace calib_detail {
class TXMLSource;
}

/// How far one calibration point lies from the fitted calibration.
struct TCalibResidual {
  /// Whether the model converted in both directions; when false the other
  /// fields hold what the conversions gave and mean nothing.
  bool Valid = false;
  /// Pixel the calibration computes for the point's position minus the
  /// marked pixel (column, row; whole pixels, as CalcPixelCoords rounds).
  int32_t DX = 0;
  int32_t DY = 0;
  /// Length of (DX, DY) in pixels.
  double Pixels = 0;
  /// Ground distance in metres between the point's position and the
  /// position the calibration gives its marked pixel (exact, not rounded to
  /// pixels): under cmUTM in the zone's grid metres, otherwise along the
  /// great circle of the sphere of 6378000 m that the resolution uses.
  double Metres = 0;
};

class ZYL_API TGeoCalibration {
 public:
  /// Coefficients of a pair of affine maps: [row][term], terms (1, u, v).
  using TAffinePars = std::array<std::array<double, 3>, 2>;
  /// Coefficients of a pair of biquadratic maps: [row][term], terms
  /// (1, u, v, u², u·v, v²).
  using TBiquadPars = std::array<std::array<double, 6>, 2>;
  /// Miller parameters: row 0 (k_y, d_y) vertical, row 1 (k_x, d_x) horizontal.
  using TMillerPars = std::array<std::array<double, 2>, 2>;
  /// Conic parameters: apex column x0, apex row y0, a, b of φ = a·ρ + b, c, d
  /// of λ = c·θ + d (ρ pixels from the apex, θ radians).
  using TConicPars = std::array<double, 6>;

  /// The map image as its owner shows it: size in pixels and file name.
  struct TMapImageInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    String FileName;
  };
  /// Asked for the map image each time the engine needs its size or name.
  using TMapImageProvider = std::function<TMapImageInfo()>;

  /// A calibration of nothing: model cmUndefined, empty record, every
  /// parameter 0, graticule matrix 5 by 1 of zeros, no restorable point,
  /// no name, no hooks (hence no map image).
  TGeoCalibration();

  /// Copies the calibration state of Source: model, record, graticule
  /// matrix, every model parameter, the restore stores with their flags and
  /// the calibration file name. The name and all hooks of this engine stay
  /// (the provider, OnRepaint, OnMapImageRequest); nothing is recomputed and
  /// nothing is repainted. When the copy fails (out of memory) this engine
  /// is unchanged.
  void Assign(const TGeoCalibration& Source);

  // ---- owner's side -----------------------------------------------------

  /// Name of the owning component, used in messages ("Component "Name": ...").
  const String& Name() const noexcept { return FOwner.Name; }
  void SetName(const String& Value) { FOwner.Name = Value; }

  /// The provider of the map image, consulted at the moment of use (by the
  /// extents, the conic fit and the writers), so its answers never go stale.
  /// Without a provider there is no map image: size 0 by 0, empty name.
  /// What the provider raises propagates.
  const TMapImageProvider& MapImageProvider() const noexcept { return FOwner.ImageProvider; }
  void SetMapImageProvider(TMapImageProvider Provider) {
    FOwner.ImageProvider = std::move(Provider);
  }
  /// The provider's current answer, negative sizes taken as 0.
  TMapImageInfo MapImage() const;
  int32_t MapImgWidth() const { return MapImage().Width; }
  int32_t MapImgHeight() const { return MapImage().Height; }
  /// Name of the map image file the owner shows; written into the record
  /// (MapFName) when a calibration is saved.
  String MapImgFile() const { return MapImage().FileName; }

  /// Called whenever the picture must be repainted.
  const std::function<void()>& OnRepaint() const noexcept { return FOwner.OnRepaint; }
  void SetOnRepaint(std::function<void()> Handler) { FOwner.OnRepaint = std::move(Handler); }

  /// Called when the owner must load a map image: with the map name a
  /// loaded calibration gives, or with an empty name when CalibDataFile
  /// names no file (the owner then shows no map). When no file of exactly
  /// that name exists but one whose name differs in ASCII letter case only
  /// does (FindFileIgnoringCase), the handler gets that file's name; the
  /// record keeps the name as written. The owner loads the image, and its
  /// provider reports it from then on. Without a handler nothing is loaded.
  const std::function<void(const String& FileName)>& OnMapImageRequest() const noexcept {
    return FOwner.OnMapImageRequest;
  }
  void SetOnMapImageRequest(std::function<void(const String& FileName)> Handler) {
    FOwner.OnMapImageRequest = std::move(Handler);
  }

  // ---- properties ----------------------------------------------------------

  TCalibModel CalibModel() const noexcept { return FCalibModel; }
  /// Stores the model (no check) and recomputes everything (RecalcCalibration).
  void SetCalibModel(TCalibModel Value);

  const TCalibData& CalibData() const noexcept { return FCalibData; }
  /// Replaces the whole record; recomputes nothing, repaints nothing. Counts
  /// beyond the capacities are limited to them (0..25 lines, 0..10 points per
  /// line, 0..200 calibration points).
  void SetCalibData(const TCalibData& Value);

  /// Name of the calibration file last assigned through SetCalibDataFile.
  const String& CalibDataFile() const noexcept { return FCalDatName; }
  /// When the file exists: remembers the name and loads its first data set
  /// (LoadCalDataFromXML with an empty identifier). Otherwise the name stays
  /// as it was and the owner is asked to show no map (OnMapImageRequest with
  /// an empty name). Repaints in both cases.
  void SetCalibDataFile(const String& Value);
  /// Same as SetCalibDataFile.
  void SetCalDatName(const String& Value) { SetCalibDataFile(Value); }

  /// UTM zone of the record; setting accepts 1..60 and ignores any other
  /// value. No recomputation, no repaint.
  int32_t UTMZone() const noexcept { return FCalibData.UTMZone; }
  void SetUTMZone(int32_t Value);
  /// Hemisphere of the record's UTM points. No recomputation, no repaint.
  THemisphere UTMHemisphere() const noexcept { return FCalibData.UTMSouth ? hemiSouth : hemiNorth; }
  void SetUTMHemisphere(THemisphere Value) { FCalibData.UTMSouth = Value == hemiSouth; }

  /// Caption of the record (no repaint).
  const String& Caption() const noexcept { return FCalibData.Caption; }
  void SetCaption(const String& Value) { FCalibData.Caption = Value; }

  // ---- calibration points and lines ----------------------------------------

  /// Adds pixel (PixPosX, PixPosY) to the graticule line of this kind and
  /// exactly this value (degrees), appending the line when it is new. A 26th
  /// line or an 11th point on a line is not stored. Then rebuilds the
  /// graticule matrix, refits, recomputes the extents and repaints.
  /// @return true when the point was stored.
  /// @throw EZYLGeoMapError under any model but cmParabolicIp.
  bool AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                     int32_t PixPosY);
  /// Adds a calibration point: pixel and latitude, longitude (degrees).
  /// @return false when the table already holds 200 points (nothing stored;
  ///   the picture is still repainted).
  /// @throw EZYLGeoMapError unless the model is cmBiquadraticPn,
  ///   cmConicConformal, cmMillerCylindrical or cmEquiRect.
  bool AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY);
  /// Adds a UTM calibration point: pixel and northing, easting (metres) of
  /// Zone (1..60) and Hemisphere, which must equal the record's UTMZone and
  /// UTMHemisphere (set them first).
  /// @return false when the table already holds 200 points.
  /// @throw EZYLGeoMapError under any model but cmUTM ("current calibration
  ///   model does not support this version of AddCalibPoint"), and for a zone
  ///   or hemisphere other than the record's ("UTM zone parameter changed").
  bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere,
                     int32_t PixPosX, int32_t PixPosY);

  /// Removes the first point equal to (PixPosX, PixPosY) from the first line
  /// of this kind and exactly this value; a line left without points is
  /// dropped (the last line moves into its slot). Recomputes and repaints,
  /// also when nothing was removed. Nothing is kept for restoring.
  /// @return true when a point was removed.
  /// @throw EZYLGeoMapError under any model but cmParabolicIp.
  bool RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                        int32_t PixPosY);
  /// Removes the point nearest to pixel (PixPosX, PixPosY): a graticule-line
  /// point under cmParabolicIp, a calibration point under the point-based
  /// models (the last point moves into its slot), nothing under
  /// cmUndefined. Of equally near points the first in table order goes. The
  /// point is remembered for RestoreLastDeletedCalPoint. Recomputes and
  /// repaints in every case.
  /// @return true when a point was removed.
  bool RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY);
  /// Adds the point removed last by position back (at the end of its table)
  /// through the AddCalibPoint overload of the current model (a UTM point
  /// with the record's zone and hemisphere, and only while that zone is
  /// 1..60); only once per removal. Nothing happens under cmUndefined or
  /// when there is nothing to restore.
  void RestoreLastDeletedCalPoint();

  /// Empties the calibration: no lines or points, corners (0, 0), resolution
  /// 0, UTMZone -1, north, WGS84, graticule matrix 5 by 1 of zeros, the
  /// affine and biquadratic parameters 0. Keeps the model, map name, caption,
  /// the Miller and conic parameters, the restore stores and the file name.
  /// Repaints.
  void ClearCalibData();

  /// Rebuilds the graticule matrix, refits the current model, recomputes
  /// corners and resolution, repaints.
  void RecalcCalibration();

  // ---- conversions -------------------------------------------------------------

  /// Latitude (degrees) of map-image pixel (x, y) under the current model.
  /// @param[out] valid whether the model could convert; when false the
  ///   result is 0. Not valid: under cmUndefined; under cmParabolicIp without
  ///   two fitted lines of each kind, or where the two nearest lines meet;
  ///   under cmMillerCylindrical with a zero scale of that axis; for the
  ///   conic longitude, in the apex row (no angle).
  double CalcLatitude(int32_t x, int32_t y, bool& valid) const;
  double CalcLatitude(const TPoint& APoint, bool& valid) const {
    return CalcLatitude(APoint.X, APoint.Y, valid);
  }
  /// Longitude (degrees) of map-image pixel (x, y); as CalcLatitude.
  double CalcLongitude(int32_t x, int32_t y, bool& valid) const;
  double CalcLongitude(const TPoint& APoint, bool& valid) const {
    return CalcLongitude(APoint.X, APoint.Y, valid);
  }
  /// Map-image pixel of latitude Lat and longitude Long (degrees), rounded
  /// half to even and limited to the 32-bit range.
  /// @return false when the model cannot convert: under cmUndefined and with
  ///   an unusable graticule x and y stay unchanged; a degenerate conic
  ///   calibration gives (0, 0); a diverging graticule intersection gives
  ///   the last iterate.
  bool CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const;
  /// Map-image pixel of a UTM position (metres) of the record's zone.
  /// @return true under cmUTM; otherwise false with x = y = 0.
  bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x, int32_t& y) const;
  /// Pixel row where the line of constant Northing (metres) crosses pixel
  /// column x (affine UTM fit; no model check). 0 when the fit cannot tell.
  int32_t CalcUTMyFromNorthingX(double Northing, int32_t x) const;
  /// Pixel column where the line of constant Easting (metres) crosses pixel
  /// row y (affine UTM fit; no model check). 0 when the fit cannot tell.
  int32_t CalcUTMxFromEastingY(double Easting, int32_t y) const;

  // ---- models ----------------------------------------------------------------

  /// Rebuilds the graticule matrix from the calibration lines (a parabola
  /// per line of at least three points).
  /// @return true when it holds at least two fitted meridians and two fitted
  ///   parallels; otherwise it is reset to 5 by 1 of zeros.
  bool RecalcGratMat();
  /// Refits the biquadratic maps (both directions) by least squares.
  void CalcBiquadraticCalibration();
  /// Refits the affine maps (both directions) by least squares; under cmUTM
  /// the points hold northing and easting.
  void CalcEquiRectCalibration();
  /// Searches the conic apex on a shrinking 5 by 5 grid of candidates and
  /// fits the radial and angular laws. Needs three calibration points;
  /// otherwise, and when no candidate fits, the parameters stay.
  void CalcConicCalibration();
  /// Fits the Miller axis scales; needs three points, else nothing changes.
  void CalcMillerCylCalibration();

  // ---- extents and quality ------------------------------------------------

  /// Fills CalibData().Corners from the pixels (0,0), (0,H), (W,H), (W,0) and
  /// CalibData().Resolution (metres per pixel, 0 when W < 1) from the
  /// great-circle distance between the middles of the left and right edges
  /// (sphere of 6378000 m), W and H the map image size.
  void CalcExtentsAndResolution();
  /// Root-mean-square difference in pixels between the calibration points'
  /// marked pixels and the pixels the calibration computes for their
  /// positions, per axis (UTM points through CalcPixelCoordsUTM). Both 0
  /// under cmParabolicIp and cmUndefined or without points.
  void CalibQuality(double& QualX, double& QualY) const;
  /// Residual of calibration point Index (1..CalibData().NumCalQuads) under
  /// the current fit, for showing each point's error while a map is
  /// calibrated. Not valid under cmParabolicIp and cmUndefined, whose
  /// points are not position-based.
  /// @throw EZYLGeoMapError for an index outside 1..NumCalQuads
  ///   ("calibration point index out of range").
  TCalibResidual CalibPointResidual(int32_t Index) const;
  /// Whether a position (degrees) lies strictly inside the quadrilateral of
  /// the record's corners (PositionInMap).
  bool IsPositionWithinMap(double Latit, double Longit) const;

  // ---- files -------------------------------------------------------------------

  /// Reads the data set DataID (ASCII case and blanks at either end
  /// ignored; empty: the first set) from file FName into this calibration,
  /// then asks the owner to load the map image it names (OnMapImageRequest)
  /// and refits. The record's MapFName keeps the name's letter case.
  /// @return true only when the graticule model is usable after reading;
  ///   false also for sets of the point-based models although they were
  ///   read, when the file cannot be opened or holds no such set.
  /// @throw EZYLGeoMapError for a malformed set ("invalid type of graticule
  ///   line: type="..."", "specified number of calibration points and actual
  ///   number does not match", also for counts beyond the record's
  ///   capacities); the record then holds what was read so far.
  bool LoadCalDataFromXML(const String& FName, const String& DataID);
  /// As above, reading InStream from its position; false for a null stream.
  bool LoadCalDataFromXML(TStream* InStream, const String& DataID);
  /// As above, reading an open text file from its current line.
  bool ReadCalDataFromOpenXMLFile(TTextFile& File, const String& DataID);
  /// Whether the last of the three readers above found its data set and
  /// read it into this calibration: true also when it returned false for a
  /// set of a point-based model, false when the file could not be opened or
  /// held no such set (the calibration then unchanged). A set that raised
  /// counts as read.
  bool LastReadFoundSet() const noexcept { return FSetRead; }

  // The writers store the map name MapImgFile() in the record (MapFName)
  // when a provider is set; without one the record's MapFName is written as
  // it is. The identifier, map name and caption are written as they are;
  // the readers give them back, blanks at either end trimmed. A text the
  // readers could not give back (a double quote, a line break, another
  // control character but the tab, an unpaired surrogate:
  // UnwritableAttributeReason) is refused before anything is written or
  // changed: EZYLGeoMapError "cannot write the calibration: the caption
  // holds a double quote" (likewise "identifier", "map name").

  /// Writes one data set to file FileName, with the XML declaration. The
  /// file is created or overwritten; a refused text leaves an existing file
  /// untouched. Errors of the file raise EInOutError.
  void SaveCalDataAsXML(const String& FileName, const String& DataID);
  /// Recomputes corners and resolution, stores the map name, and writes one
  /// data set to OutStream at its position (stream form: always the
  /// declaration, the resolution and the calquads element; no UTM and
  /// ellipsoid lines). A null stream raises EZYLError.
  void SaveCalDataAsXML(TStream* OutStream, const String& DataID);
  /// Recomputes corners and resolution, stores the map name, then
  /// WriteRawCalDataToOpenXMLFile.
  void WriteCalDataToOpenXMLFile(TTextFile& File, bool WriteHeader, const String& DataID);

  // ---- parameters (read only) ----------------------------------------------

  /// Graticule matrix: 5 columns (1 for a parallel, line value, k0, k1, k2)
  /// by one row per line, or 5 by 1 of zeros.
  const TMatrix& GratMat() const noexcept { return FGratMat; }
  const TAffinePars& EquRectPLSP() const noexcept { return FEquRectPLSP; }
  const TAffinePars& EquRectSPPL() const noexcept { return FEquRectSPPL; }
  const TBiquadPars& CalParsPLSP() const noexcept { return FCalParsPLSP; }
  const TBiquadPars& CalParsSPPL() const noexcept { return FCalParsSPPL; }
  const TMillerPars& MillercylPar() const noexcept { return FMillercylPar; }
  const TConicPars& ConicPars() const noexcept { return FConicPars; }
  /// The restore stores and whether they hold a point.
  const TCalQuad& BiQuadOops() const noexcept { return FBiQuadOops; }
  const TCalibLine& ParaIpOops() const noexcept { return FParaIpOops; }
  bool RestoreBiQuadOK() const noexcept { return FRestoreBiQuadOK; }
  bool RestoreParaIpOK() const noexcept { return FRestoreParaIpOK; }

 private:
  // What belongs to the owner and stays with an engine under Assign.
  struct TOwnerLinks {
    String Name;
    TMapImageProvider ImageProvider;
    std::function<void()> OnRepaint;
    std::function<void(const String&)> OnMapImageRequest;
  };

  // Memberwise copies, for Assign only: a public copy would carry the
  // owner's hooks (which capture the owner) into another engine.
  TGeoCalibration(const TGeoCalibration&) = default;
  TGeoCalibration& operator=(TGeoCalibration&&) = default;

  [[noreturn]] void Error(const String& Text) const;
  void Repaint() const;
  void ModelRefit();
  void AfterLineChange();
  // Removes point PointIx of line LineIx, dropping the line when emptied.
  void RemoveLinePoint(int32_t LineIx, int32_t PointIx);
  void RequestMapImage(const String& FileName);
  // The reader proper, on a text file or a stream.
  bool ReadCalSet(calib_detail::TXMLSource& Source, const String& DataID);
  // The map name a writer stores (MapImgFile() with a provider, else the
  // record's); raises the writers' refusal for texts that cannot be read back.
  String MapNameToWrite(const String& DataID) const;

  // Latitude (Row 0) or longitude (Row 1) of a pixel; false when not valid.
  bool PixelToGeo(int32_t x, int32_t y, int Row, double& Result) const;
  bool ParabolicPixel(double Lat, double Long, int32_t& x, int32_t& y) const;
  bool ConicPixel(double Lat, double Long, int32_t& x, int32_t& y) const;
  // The pixel the fit computes for calibration point Index's position.
  bool ComputedPixel(int32_t Index, int32_t& x, int32_t& y) const;

  TOwnerLinks FOwner;
  // Everything below is the calibration state that Assign copies.
  TCalibModel FCalibModel = cmUndefined;
  TCalQuad FBiQuadOops;
  TCalibLine FParaIpOops;
  bool FSetRead = false;  // see LastReadFoundSet
  bool FRestoreBiQuadOK = false;
  bool FRestoreParaIpOK = false;
  TCalibData FCalibData;
  TMatrix FGratMat;
  // Per row of FGratMat: the line had three or more points and was fitted.
  // Rows of unfitted lines take no part in the nearest-line searches.
  std::vector<uint8_t> FGratRowFitted;
  TAffinePars FEquRectSPPL{};
  TAffinePars FEquRectPLSP{};
  TBiquadPars FCalParsPLSP{};
  TBiquadPars FCalParsSPPL{};
  TMillerPars FMillercylPar{};
  TConicPars FConicPars{};
  String FCalDatName;
};

}  // namespace zyl
