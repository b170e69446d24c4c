// TGeoCalibration: state, calibration points and lines, and the dispatch of
// the conversions by model (graticule interpolation included). The fits are
// in zyl_calfit.cpp, extents and quality in zyl_calextents.cpp, the files in
// zyl_calfile.cpp.
#include "geomap/zyl_calibration.h"

#include <cmath>
#include <numbers>

#include "geomap/zyl_caldata.h"
#include "geomap/zyl_calpixel_detail.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "support/zyl_math2.h"

namespace zyl {

using calib_detail::Affine;
using calib_detail::RoundPix;

// Builds the message from the index and the capacity and raises it as EZYLError. The text is ASCII
// only (a fixed prefix and decimal digits), so copying its chars one by one into a String keeps it
// intact.
void FixedTableRangeError(int32_t Index, int32_t Capacity) {
  const std::string text =
      "TFixedTable: index " + std::to_string(Index) + " outside 1.." + std::to_string(Capacity);
  throw EZYLError(String(text.begin(), text.end()));
}

const String CalibModelNames[7] = {u"parabolicip",       u"biquadraticpn", u"conicconformal",
                                   u"millercylindrical", u"equirect",      u"utm",
                                   u"undefined"};

const String LMTypeNames[10] = {u"Plus",    u"Square",   u"Triangle", u"Circle", u"ArrowFrom",
                                u"ArrowTo", u"CrossBox", u"Spade",    u"Cross",  u"User-Defined"};

namespace {

constexpr char16_t kAddNotSupported[] =
    u"current calibration model does not support this version of AddCalibPoint";

// These are the models whose points are latitude and longitude pairs in CalQuads. cmUTM is left
// out because its points hold northing and easting and go through the six-argument AddCalibPoint.
bool IsPointModel(TCalibModel m) {
  return m == cmBiquadraticPn || m == cmConicConformal || m == cmMillerCylindrical ||
         m == cmEquiRect;
}

// Both coordinates are widened to double before subtracting, so the difference of two extreme
// int32 values cannot overflow.
double SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double dx = static_cast<double>(x1) - x2;
  const double dy = static_cast<double>(y1) - y2;
  return dx * dx + dy * dy;
}

}  // namespace

// Starts in the same state that RecalcGratMat leaves on failure: one zero row, flagged as
// unfitted. Every lookup by row therefore has a flag entry to read.
TGeoCalibration::TGeoCalibration() : FGratMat(5, 1), FGratRowFitted(1, 0) {}

// Works copy-then-swap. The new owner links are moved into the finished copy, so the final
// move-assignment brings back this engine's own name and hooks. A copy that throws changes nothing
// here.
void TGeoCalibration::Assign(const TGeoCalibration& Source) {
  if (&Source == this) return;
  TGeoCalibration copy(Source);  // the only step that can fail
  copy.FOwner = std::move(FOwner);
  *this = std::move(copy);
}

// Every refusal carries the owner's component name as a prefix. Error never returns.
void TGeoCalibration::Error(const String& Text) const {
  throw EZYLGeoMapError(ComponentPrefix(FOwner.Name) + Text);
}

void TGeoCalibration::Repaint() const {
  if (FOwner.OnRepaint) FOwner.OnRepaint();
}

// Sizes are clamped to 0 because callers use them as loop bounds and as extent corners.
TGeoCalibration::TMapImageInfo TGeoCalibration::MapImage() const {
  if (!FOwner.ImageProvider) return TMapImageInfo{};
  TMapImageInfo image = FOwner.ImageProvider();
  image.Width = std::max(image.Width, 0);
  image.Height = std::max(image.Height, 0);
  return image;
}

// An empty name is passed on unchanged, which tells the owner to show no map. A non-empty name is
// replaced only when a case-insensitive match is found; otherwise the name goes out exactly as
// given.
void TGeoCalibration::RequestMapImage(const String& FileName) {
  if (!FOwner.OnMapImageRequest) return;
  String name = FileName;
  if (!name.empty()) {
    const String found = FindFileIgnoringCase(name);
    if (!found.empty()) name = found;
  }
  FOwner.OnMapImageRequest(name);
}

void TGeoCalibration::SetCalibModel(TCalibModel Value) {
  FCalibModel = Value;
  RecalcCalibration();
}

// The counts are clamped because every later 1-based loop indexes the fixed tables with them.
// NumPoints is limited on every line slot, including slots beyond NumCalLines.
void TGeoCalibration::SetCalibData(const TCalibData& Value) {
  FCalibData = Value;
  FCalibData.NumCalLines = std::clamp(FCalibData.NumCalLines, 0, MaxCalLines);
  FCalibData.NumCalQuads = std::clamp(FCalibData.NumCalQuads, 0, MaxCalQuads);
  for (TCalibLine& line : FCalibData.CalLines) {
    line.NumPoints = std::clamp(line.NumPoints, 0, MaxPointsPerCalLine);
  }
}

void TGeoCalibration::SetCalibDataFile(const String& Value) {
  if (FileExists(Value)) {
    FCalDatName = Value;
    LoadCalDataFromXML(Value, String());
  } else {
    RequestMapImage(String());
  }
  Repaint();
}

void TGeoCalibration::SetUTMZone(int32_t Value) {
  if (Value >= 1 && Value <= 60) FCalibData.UTMZone = Value;
}

// cmUTM uses the same affine fit as cmEquiRect; its Latitude and Longitude fields hold northing
// and easting. cmParabolicIp has no fit here, because its model is the graticule matrix that
// RecalcGratMat builds.
void TGeoCalibration::ModelRefit() {
  switch (FCalibModel) {
    case cmBiquadraticPn:
      CalcBiquadraticCalibration();
      break;
    case cmConicConformal:
      CalcConicCalibration();
      break;
    case cmMillerCylindrical:
      CalcMillerCylCalibration();
      break;
    case cmEquiRect:
    case cmUTM:
      CalcEquiRectCalibration();
      break;
    default:
      break;
  }
}

// The order matters. The extents convert corner pixels with the parameters that were just fitted,
// so they must come after the refit, and the repaint comes last.
void TGeoCalibration::AfterLineChange() {
  RecalcGratMat();
  ModelRefit();
  CalcExtentsAndResolution();
  Repaint();
}

void TGeoCalibration::RecalcCalibration() { AfterLineChange(); }

// A line matches only when its kind is the same and its value is exactly equal as a double, so
// 10.0 and 10.0000001 make two different lines. When the line is new and the table is full, found
// stays 0 and nothing is stored, but the recalculation still runs.
bool TGeoCalibration::AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX,
                                    int32_t PixPosY) {
  if (FCalibModel != cmParabolicIp) Error(kAddNotSupported);
  TCalibData& d = FCalibData;
  int32_t found = 0;
  for (int32_t k = 1; k <= d.NumCalLines; ++k) {
    if (d.CalLines[k].LineType == GratLineKind && d.CalLines[k].LineValue == LineValue) {
      found = k;
      break;
    }
  }
  if (found == 0 && d.NumCalLines < MaxCalLines) {
    found = ++d.NumCalLines;
    // The slot is reset before reuse. After a RemoveLinePoint, a slot beyond NumCalLines can still
    // hold the points of a line that was moved out of it.
    d.CalLines[found] = TCalibLine{};
    d.CalLines[found].LineType = GratLineKind;
    d.CalLines[found].LineValue = LineValue;
  }
  bool stored = false;
  if (found != 0 && d.CalLines[found].NumPoints < MaxPointsPerCalLine) {
    TCalibLine& line = d.CalLines[found];
    // The tables are 1-based, so incrementing first gives the new point index
    // 1..MaxPointsPerCalLine.
    line.CalPoints[++line.NumPoints] = TPoint{PixPosX, PixPosY};
    stored = true;
  }
  AfterLineChange();
  return stored;
}

// Unlike the line overload, this one leaves the graticule matrix alone; it only refits and
// recomputes the extents.
bool TGeoCalibration::AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY) {
  if (!IsPointModel(FCalibModel)) Error(kAddNotSupported);
  bool stored = false;
  if (FCalibData.NumCalQuads < MaxCalQuads) {
    FCalibData.CalQuads[++FCalibData.NumCalQuads] = TCalQuad{Latit, Longit, PixPosX, PixPosY};
    ModelRefit();
    CalcExtentsAndResolution();
    stored = true;
  }
  Repaint();
  return stored;
}

bool TGeoCalibration::AddCalibPoint(double Northing, double Easting, int32_t Zone,
                                    THemisphere Hemisphere, int32_t PixPosX, int32_t PixPosY) {
  if (FCalibModel != cmUTM) Error(kAddNotSupported);
  // Comparing Hemisphere == hemiSouth against the stored bool catches a change of hemisphere the
  // same way as a change of zone.
  if (Zone != FCalibData.UTMZone || (Hemisphere == hemiSouth) != FCalibData.UTMSouth) {
    Error(u"UTM zone parameter changed");
  }
  bool stored = false;
  if (FCalibData.NumCalQuads < MaxCalQuads) {
    // The northing goes into the Latitude field and the easting into the Longitude field; the
    // affine fit and the conversions read them from there.
    FCalibData.CalQuads[++FCalibData.NumCalQuads] = TCalQuad{Northing, Easting, PixPosX, PixPosY};
    FCalibData.UTMZone = Zone;
    FCalibData.UTMSouth = Hemisphere == hemiSouth;
    ModelRefit();
    CalcExtentsAndResolution();
    stored = true;
  }
  Repaint();
  return stored;
}

// Removes by moving the last entry into the freed slot, so the order of points and lines is not
// kept. When the removed entry is itself the last, this is a self-assignment followed by the
// decrement. The indices are not checked; callers pass valid ones.
void TGeoCalibration::RemoveLinePoint(int32_t LineIx, int32_t PointIx) {
  TCalibData& d = FCalibData;
  TCalibLine& line = d.CalLines[LineIx];
  line.CalPoints[PointIx] = line.CalPoints[line.NumPoints];
  --line.NumPoints;
  if (line.NumPoints <= 0) {
    line.NumPoints = 0;
    d.CalLines[LineIx] = d.CalLines[d.NumCalLines];
    --d.NumCalLines;
  }
}

bool TGeoCalibration::RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue,
                                       int32_t PixPosX, int32_t PixPosY) {
  if (FCalibModel != cmParabolicIp) {
    Error(u"current calibration model does not support this version of RemoveCalibPoint");
  }
  bool removed = false;
  TCalibData& d = FCalibData;
  for (int32_t k = 1; k <= d.NumCalLines; ++k) {
    const TCalibLine& line = d.CalLines[k];
    if (line.LineType != GratLineKind || line.LineValue != LineValue) continue;
    for (int32_t i = 1; i <= line.NumPoints; ++i) {
      if (line.CalPoints[i].X == PixPosX && line.CalPoints[i].Y == PixPosY) {
        RemoveLinePoint(k, i);
        removed = true;
        break;
      }
    }
    break;  // only the first line of this kind and value is searched
  }
  AfterLineChange();
  return removed;
}

// For both tables, the index 0 stands for "no candidate yet", so the first point is always taken.
// After that only a strictly smaller distance replaces it, so of equal distances the earliest
// point wins.
bool TGeoCalibration::RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY) {
  bool removed = false;
  TCalibData& d = FCalibData;
  if (FCalibModel == cmParabolicIp) {
    int32_t bestLine = 0;
    int32_t bestPoint = 0;
    double best = 0;
    for (int32_t k = 1; k <= d.NumCalLines; ++k) {
      const TCalibLine& line = d.CalLines[k];
      for (int32_t i = 1; i <= line.NumPoints; ++i) {
        const double dist =
            SquaredDistance(line.CalPoints[i].X, line.CalPoints[i].Y, PixPosX, PixPosY);
        if (bestLine == 0 || dist < best) {
          best = dist;
          bestLine = k;
          bestPoint = i;
        }
      }
    }
    if (bestLine != 0) {
      const TCalibLine& line = d.CalLines[bestLine];
      // The restore store keeps the line's kind and value with the point in slot 1, which is
      // enough to rebuild it through the line overload of AddCalibPoint.
      FParaIpOops.LineType = line.LineType;
      FParaIpOops.LineValue = line.LineValue;
      FParaIpOops.CalPoints[1] = line.CalPoints[bestPoint];
      FRestoreParaIpOK = true;
      RemoveLinePoint(bestLine, bestPoint);
      removed = true;
    }
  } else if (FCalibModel != cmUndefined) {
    int32_t bestIx = 0;
    double best = 0;
    for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
      const double dist = SquaredDistance(d.CalQuads[i].MapX, d.CalQuads[i].MapY, PixPosX, PixPosY);
      if (bestIx == 0 || dist < best) {
        best = dist;
        bestIx = i;
      }
    }
    if (bestIx != 0) {
      FBiQuadOops = d.CalQuads[bestIx];
      FRestoreBiQuadOK = true;
      d.CalQuads[bestIx] = d.CalQuads[d.NumCalQuads];
      --d.NumCalQuads;
      removed = true;
    }
  }
  AfterLineChange();
  return removed;
}

// Each branch clears its flag after re-adding, so one removal can be restored only once. The
// AddCalibPoint calls cannot raise, because the model was checked just before.
void TGeoCalibration::RestoreLastDeletedCalPoint() {
  if (FCalibModel == cmParabolicIp) {
    if (!FRestoreParaIpOK) return;
    AddCalibPoint(FParaIpOops.LineType, FParaIpOops.LineValue, FParaIpOops.CalPoints[1].X,
                  FParaIpOops.CalPoints[1].Y);
    FRestoreParaIpOK = false;
  } else if (IsPointModel(FCalibModel)) {
    if (!FRestoreBiQuadOK) return;
    AddCalibPoint(FBiQuadOops.Latitude, FBiQuadOops.Longitude, FBiQuadOops.MapX, FBiQuadOops.MapY);
    FRestoreBiQuadOK = false;
  } else if (FCalibModel == cmUTM) {
    // The store holds a northing and easting of the record's zone; without a
    // zone (after ClearCalibData) it waits until one is set.
    if (!FRestoreBiQuadOK || FCalibData.UTMZone < 1 || FCalibData.UTMZone > 60) return;
    AddCalibPoint(FBiQuadOops.Latitude, FBiQuadOops.Longitude, FCalibData.UTMZone, UTMHemisphere(),
                  FBiQuadOops.MapX, FBiQuadOops.MapY);
    FRestoreBiQuadOK = false;
  }
}

// Nothing is refitted here. The graticule matrix and flags are put back into the failure state of
// RecalcGratMat, so the graticule conversions report "not valid" until the lines are rebuilt.
void TGeoCalibration::ClearCalibData() {
  TCalibData& d = FCalibData;
  d.NumCalLines = 0;
  for (TCalibLine& line : d.CalLines) line.NumPoints = 0;
  d.Corners.fill(TCoords{});
  d.Resolution = 0;
  d.UTMZone = -1;
  d.UTMSouth = false;
  d.Ellipsoid = gelWGS84;
  FGratMat.Resize(5, 1);
  FGratMat.Fill(0);
  FGratRowFitted.assign(1, 0);
  d.CalQuads.Fill(TCalQuad{});
  d.NumCalQuads = 0;
  FEquRectSPPL = {};
  FEquRectPLSP = {};
  FCalParsPLSP = {};
  FCalParsSPPL = {};
  Repaint();
}

// ---------------------------------------------------------------------------
// Graticule interpolation
// ---------------------------------------------------------------------------

bool TGeoCalibration::RecalcGratMat() {
  const TCalibData& d = FCalibData;
  const int32_t rows = std::clamp(d.NumCalLines, 0, MaxCalLines);
  // Every line gets a row holding its kind and value, even a line too short to fit. Such rows stay
  // flagged 0 in FGratRowFitted and take no part in the nearest-line searches.
  FGratMat.Resize(5, rows);
  FGratRowFitted.assign(static_cast<std::size_t>(rows), 0);
  TCurveFit fit;
  int32_t parallels = 0;
  int32_t meridians = 0;
  for (int32_t k = 1; k <= rows; ++k) {
    // The sums are reset for each line; without this, points of earlier lines would enter the
    // parabola.
    fit.Init();
    const TCalibLine& line = d.CalLines[k];
    const bool parallel = line.LineType == gtlParallel;
    FGratMat.SetVal(1, k, parallel ? 1 : 0);
    FGratMat.SetVal(2, k, line.LineValue);
    const int32_t n = std::clamp(line.NumPoints, 0, MaxPointsPerCalLine);
    // A parabola needs at least three points. Shorter lines do not count toward the
    // two-of-each-kind rule.
    if (n < 3) continue;
    (parallel ? parallels : meridians) += 1;
    for (int32_t i = 1; i <= n; ++i) {
      const double x = line.CalPoints[i].X;
      const double y = line.CalPoints[i].Y;
      // A meridian is X as a function of Y.
      if (parallel) {
        fit.EnterStatValue(x, y);
      } else {
        fit.EnterStatValue(y, x);
      }
    }
    double k0 = 0, k1 = 0, k2 = 0, r = 0;
    // The coefficients give k0 + k1·t + k2·t², the form that Parabola evaluates.
    fit.CalcParabolFit(k0, k1, k2, r);
    FGratMat.SetVal(3, k, k0);
    FGratMat.SetVal(4, k, k1);
    FGratMat.SetVal(5, k, k2);
    FGratRowFitted[static_cast<std::size_t>(k - 1)] = 1;
  }
  // Example: two fitted parallels and one fitted meridian give false, and the matrix is reset to
  // one zero row.
  if (parallels >= 2 && meridians >= 2) return true;
  FGratMat.Resize(5, 1);
  FGratMat.Fill(0);
  FGratRowFitted.assign(1, 0);
  return false;
}

namespace {

// Best and second-best row of one kind by a distance; strict comparisons,
// so the earlier row wins ties.
struct TNearest {
  // Row 0 means "none"; matrix rows are 1-based. Example: offers (row 1, 5), (row 2, 3), (row 3,
  // 4) leave Best 2 and Second 3.
  int32_t Best = 0;
  int32_t Second = 0;
  double BestDist = 1e20;
  double SecondDist = 1e20;
  void Offer(int32_t Row, double Dist) {
    if (Dist < BestDist) {
      Second = Best;
      SecondDist = BestDist;
      Best = Row;
      BestDist = Dist;
    } else if (Dist < SecondDist) {
      Second = Row;
      SecondDist = Dist;
    }
  }
};

double Parabola(const TMatrix& m, int32_t Row, double t) {
  return m.GetVal(3, Row) + m.GetVal(4, Row) * t + m.GetVal(5, Row) * t * t;
}

}  // namespace

// Interpolates between the two lines of one kind (1 parallels, 0 meridians)
// nearest to the pixel: Along is the coordinate the curves are functions
// of, Across the one they give.
static bool GratInterpolate(const TMatrix& m, const std::vector<uint8_t>& fitted, double Kind,
                            double Along, double Across, double& Result) {
  int32_t parallels = 0;
  int32_t meridians = 0;
  // This count includes unfitted rows. The fitted-only condition is enforced below, when Second
  // stays 0.
  for (int32_t k = 1; k <= m.NrOfRows(); ++k) {
    const int64_t kind = Round(m.GetVal(1, k));
    if (kind == 0) ++meridians;
    if (kind == 1) ++parallels;
  }
  if (parallels < 2 || meridians < 2) return false;
  TNearest nearest;
  for (int32_t k = 1; k <= m.NrOfRows(); ++k) {
    if (m.GetVal(1, k) != Kind || !fitted[static_cast<std::size_t>(k - 1)]) continue;
    // The distance is measured across the curves: how far the pixel lies from each curve at the
    // pixel's own Along coordinate.
    nearest.Offer(k, std::fabs(Across - Parabola(m, k, Along)));
  }
  if (nearest.Second == 0) return false;
  const double cb = Parabola(m, nearest.Best, Along);
  const double cs = Parabola(m, nearest.Second, Along);
  if (cb == cs) return false;  // the curves meet here: no interpolation
  const double vb = m.GetVal(2, nearest.Best);
  const double vs = m.GetVal(2, nearest.Second);
  // Linear interpolation of the line value by position between the two curves. Example: curves at
  // 200 (value 20) and 100 (value 10), Across 150, give 15. Positions outside the pair
  // extrapolate.
  Result = vs + (vb - vs) * (Across - cs) / (cb - cs);
  return std::isfinite(Result);
}

// The two nearest lines of each kind are chosen by their value and not by pixel distance. Their
// coefficients are interpolated into a parabola for the requested parallel and one for the
// requested meridian, and the pixel is their intersection.
bool TGeoCalibration::ParabolicPixel(double Lat, double Long, int32_t& x, int32_t& y) const {
  const TMatrix& m = FGratMat;
  if (m.NrOfRows() < 4) return false;
  TNearest mer;
  TNearest par;
  for (int32_t k = 1; k <= m.NrOfRows(); ++k) {
    if (!FGratRowFitted[static_cast<std::size_t>(k - 1)]) continue;
    const double kind = m.GetVal(1, k);
    if (kind == 0) mer.Offer(k, std::fabs(Long - m.GetVal(2, k)));
    if (kind == 1) par.Offer(k, std::fabs(Lat - m.GetVal(2, k)));
  }
  if (mer.Second == 0 || par.Second == 0) return false;
  double P[6];
  double M[6];
  const auto interpolate = [&m](const TNearest& n, double v, double* out) {
    const double vb = m.GetVal(2, n.Best);
    const double vs = m.GetVal(2, n.Second);
    if (vb == vs) return false;
    // Only indices 3..5 of P and M are written and read, matching the coefficient columns.
    for (int32_t j = 3; j <= 5; ++j) {
      const double b = m.GetVal(j, n.Best);
      const double s = m.GetVal(j, n.Second);
      out[j] = s + (b - s) * (v - vs) / (vb - vs);
    }
    return true;
  };
  if (!interpolate(par, Lat, P) || !interpolate(mer, Long, M)) return false;
  double X = 500.0;
  double Y = 0;
  bool diverged = false;
  // Fixed-point iteration for 15 rounds from X = 500: Y comes from the parallel, then X from the
  // meridian. It counts as diverging only when both coordinates exceed 50000. The last iterate is
  // returned even then.
  for (int i = 0; i < 15; ++i) {
    Y = P[3] + P[4] * X + P[5] * X * X;
    X = M[3] + M[4] * Y + M[5] * Y * Y;
    // Non-finite iterates count as divergence too.
    if ((std::fabs(X) > 50000 && std::fabs(Y) > 50000) || !std::isfinite(X) || !std::isfinite(Y)) {
      diverged = true;
      break;
    }
  }
  x = RoundPix(X);
  y = RoundPix(Y);
  return !diverged;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMillerLatFactor = 143.2394487827058;  // 2.5 * 180 / pi

// Reads six coefficients, so it is used only with the biquadratic arrays.
template <std::size_t N>
double Biquad(const std::array<double, N>& c, double u, double v) {
  return c[0] + c[1] * u + c[2] * v + c[3] * u * u + c[4] * u * v + c[5] * v * v;
}

}  // namespace

bool TGeoCalibration::PixelToGeo(int32_t x, int32_t y, int Row, double& Result) const {
  const double X = x;
  const double Y = y;
  const bool lat = Row == 0;
  switch (FCalibModel) {
    case cmParabolicIp:
      // Parallels are curves Y(X), meridians curves X(Y).
      return lat ? GratInterpolate(FGratMat, FGratRowFitted, 1, X, Y, Result)
                 : GratInterpolate(FGratMat, FGratRowFitted, 0, Y, X, Result);
    case cmBiquadraticPn:
      Result = Biquad(FCalParsPLSP[Row], X, Y);
      return true;
    // This is the inverse of the conic fit: latitude from the distance to the apex, longitude from
    // the angle atan(dx/dy).
    case cmConicConformal: {
      const double dx = X - FConicPars[0];
      const double dy = Y - FConicPars[1];
      if (lat) {
        Result = FConicPars[2] * std::sqrt(dx * dx + dy * dy) + FConicPars[3];
        return true;
      }
      if (dy == 0) return false;  // in the apex row the angle is undefined
      Result = FConicPars[4] * std::atan(dx / dy) + FConicPars[5];
      return true;
    }
    case cmMillerCylindrical: {
      // Row 0 pairs the vertical scale with Y, row 1 the horizontal scale with X. The fitted law y
      // = k·ln(tan(0.4·φ + π/4)) + d is inverted here, and x = k·λ + d likewise.
      const double k = FMillercylPar[Row][0];
      const double d = FMillercylPar[Row][1];
      if (k == 0) return false;
      Result = lat ? (std::atan(std::exp((Y - d) / k)) - kPi / 4) * kMillerLatFactor
                   : (X - d) / k / kPi * 180;
      return true;
    }
    case cmEquiRect:
      Result = Affine(FEquRectPLSP[Row], X, Y);
      return true;
    case cmUTM: {
      double la = 0, lo = 0;
      // Row 1 of the affine fit gives the easting (the Longitude field) and row 0 the northing.
      UTMToLatLong(Affine(FEquRectPLSP[1], X, Y), Affine(FEquRectPLSP[0], X, Y), FCalibData.UTMZone,
                   FCalibData.UTMSouth, FCalibData.Ellipsoid, la, lo);
      Result = lat ? la : lo;
      return true;
    }
    default:
      return false;
  }
}

// The result is forced to 0 when not valid, because PixelToGeo may already have written a
// non-finite or partial value.
double TGeoCalibration::CalcLatitude(int32_t x, int32_t y, bool& valid) const {
  double result = 0;
  valid = PixelToGeo(x, y, 0, result);
  return valid ? result : 0;
}

double TGeoCalibration::CalcLongitude(int32_t x, int32_t y, bool& valid) const {
  double result = 0;
  valid = PixelToGeo(x, y, 1, result);
  return valid ? result : 0;
}

// Inverts the conic laws. θ = (λ − d)/c gives t = tan θ = dx/dy, and ρ = (φ − b)/a. Since ρ² =
// dy²·(t² + 1), |dy| = ρ/√(t² + 1). Example: t = 0 gives dy = ±ρ and x = x0.
bool TGeoCalibration::ConicPixel(double Lat, double Long, int32_t& x, int32_t& y) const {
  const double x0 = FConicPars[0], y0 = FConicPars[1], a = FConicPars[2], b = FConicPars[3];
  const double c = FConicPars[4], d = FConicPars[5];
  if (a == 0 || c == 0) {
    x = 0;
    y = 0;
    return false;
  }
  const double t = std::tan((Long - d) / c);
  const double s = std::sqrt(t * t + 1);
  const double rho = (Lat - b) / a;
  // The sign of the latitude alone decides the side of the apex.
  y = Lat < 0 ? RoundPix(y0 - rho / s) : RoundPix(rho / s + y0);
  // x is derived from the rounded y, so it matches the pixel row actually returned.
  x = RoundPix(t * (y - y0) + x0);
  return true;
}

bool TGeoCalibration::CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const {
  switch (FCalibModel) {
    case cmParabolicIp:
      return ParabolicPixel(Lat, Long, x, y);
    case cmBiquadraticPn:
      // The geographic-to-pixel maps take (latitude, longitude) as (u, v); row 0 gives X and row 1
      // gives Y.
      x = RoundPix(Biquad(FCalParsSPPL[0], Lat, Long));
      y = RoundPix(Biquad(FCalParsSPPL[1], Lat, Long));
      return true;
    case cmConicConformal:
      return ConicPixel(Lat, Long, x, y);
    case cmMillerCylindrical:
      x = RoundPix(Long / 180 * kPi * FMillercylPar[1][0] + FMillercylPar[1][1]);
      y = RoundPix(std::log(std::tan(Lat / 180 * kPi * 0.4 + kPi / 4)) * FMillercylPar[0][0] +
                   FMillercylPar[0][1]);
      return true;
    case cmEquiRect:
      x = RoundPix(Affine(FEquRectSPPL[0], Lat, Long));
      y = RoundPix(Affine(FEquRectSPPL[1], Lat, Long));
      return true;
    case cmUTM: {
      int32_t zone = 0;
      double e = 0, n = 0;
      // The position's own zone determines the easting, as the grid does.
      LatLongToUTM(Lat, Long, FCalibData.Ellipsoid, zone, e, n);
      // The arguments are passed as (northing, easting), the order the affine fit used for the
      // Latitude and Longitude fields.
      x = RoundPix(Affine(FEquRectSPPL[0], n, e));
      y = RoundPix(Affine(FEquRectSPPL[1], n, e));
      return true;
    }
    default:
      return false;
  }
}

bool TGeoCalibration::CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x,
                                         int32_t& y) const {
  x = 0;
  y = 0;
  if (FCalibModel != cmUTM) return false;
  x = RoundPix(Affine(FEquRectSPPL[0], Northing, Easting));
  y = RoundPix(Affine(FEquRectSPPL[1], Northing, Easting));
  return true;
}

// Solves x = S0 + S1·N + S2·E for E, then evaluates the Y map at (N, E). S[2] = 0 means x does not
// depend on easting. Example: S = (0, 0, 2), T = (5, 0, 1), x = 10 give E = 5 and y = 10.
int32_t TGeoCalibration::CalcUTMyFromNorthingX(double Northing, int32_t x) const {
  const auto& S = FEquRectSPPL[0];
  const auto& T = FEquRectSPPL[1];
  if (S[2] == 0) return 0;
  const double e = (x - S[0] - S[1] * Northing) / S[2];
  return RoundPix(T[0] + T[1] * Northing + T[2] * e);
}

// Mirrors CalcUTMyFromNorthingX: solves y = T0 + T1·N + T2·E for N, then evaluates the X map. T[1]
// = 0 means y does not depend on northing.
int32_t TGeoCalibration::CalcUTMxFromEastingY(double Easting, int32_t y) const {
  const auto& S = FEquRectSPPL[0];
  const auto& T = FEquRectSPPL[1];
  if (T[1] == 0) return 0;
  const double n = (y - T[0] - T[2] * Easting) / T[1];
  return RoundPix(S[0] + S[1] * n + S[2] * Easting);
}

}  // namespace zyl
