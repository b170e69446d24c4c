// TGeoMap synthetic maps: a blank map of a latitude/longitude rectangle with
// an optional labelled graticule, calibrated by nine points in a 3 by 3
// pattern, kept in memory (equirectangular) or written as a 4-bit bitmap
// with a biquadratic calibration file and loaded from there. The new bitmap
// starts white; the labels are written with its canvas's default font
// (DejaVu Sans, 9 pt), black on the default white brush, which blanks each
// label's cell.
#include <cmath>

#include "geomap/zyl_geomap.h"
#include "geomap/zyl_xmltext.h"
#include "support/zyl_filesys.h"
#include "support/zyl_math1.h"

namespace zyl {

namespace geomap_detail {

class TViewSynth {
 public:
  // The normalised arguments of both operations.
  struct TArea {
    double LatLow, LongLow, LatHigh, LongHigh, dLat, dLong;
    int32_t Wid, Hgt;
  };

  // Distance of the graticule frame and of the dotted frame from the edge.
  static constexpr int32_t kFrame = 30;
  static constexpr int32_t kDottedFrame = 26;
  // Parallel labels start 6 pixels inside the frame (and end 6 pixels before
  // it on the right); meridian labels sit on the dotted frame's outer side.
  static constexpr int32_t kParallelLabelInset = 36;
  static constexpr int32_t kMeridianLabelEdge = 24;
  static constexpr TColor kGratLineColor = 0xC0C0C0;
  static constexpr const char16_t* kDataID = u"ZYL_geomap_caldata";

  static TArea Normalise(double LatLow, double LongLow, double LatHigh, double LongHigh,
                         double dLat, double dLong, int32_t Wid, int32_t Hgt) {
    if (LatHigh < LatLow) ExChange(LatLow, LatHigh);
    if (LongHigh < LongLow) ExChange(LongLow, LongHigh);
    if (!(dLat > 0)) dLat = 1;  // NaN too
    if (!(dLong > 0)) dLong = 1;
    if (Wid < 100) Wid = 100;
    if (Hgt < 100) Hgt = 100;
    return TArea{LatLow, LongLow, LatHigh, LongHigh, dLat, dLong, Wid, Hgt};
  }

  // Refuses a map above the view's pixel limit before a bitmap of that size
  // is allocated and drawn: the view would refuse it anyway.
  static void CheckPixelLimit(const TGeoMap& Map, const TArea& A) {
    if (static_cast<int64_t>(A.Wid) * A.Hgt > Map.FMaxMapImagePixels)
      Map.PixelLimitError(A.Wid, A.Hgt);
  }

  static void DrawGraticule(TCanvas* C, const TArea& A);

  // The calibration record of a synthetic map: nine points (with their
  // pixels on the graticule frame when OnFrame, else spread over the whole
  // bitmap), the four corners, caption, map name; every other field as in a
  // cleared calibration.
  static TCalibData BuildRecord(const TArea& A, bool OnFrame, const String& MapFName);
};

namespace {

// Label format of a graticule spacing: seconds for fine spacings, minutes
// for fractional ones, whole degrees otherwise.
TDegreeFormat LabelFormat(double Spacing) {
  if (Spacing <= 0.06) return dfDegMinSec;
  if (static_cast<double>(Round(Spacing)) != Spacing) return dfDegMin;
  return dfDeg;
}

// " 41°00' N ": the absolute value with its hemisphere letter (Negative for
// S or W). The letter follows the sign of the text as rounded, so a value a
// rounding error below zero is not labelled "0° S".
String GratLabel(double Value, TDegreeFormat Format, char16_t Positive, char16_t Negative) {
  String text = DegreeToStr(Value, Format, 0);
  char16_t hemisphere = Positive;
  if (!text.empty() && text.front() == u'-') {
    text.erase(0, 1);
    hemisphere = Negative;
  }
  return u" " + text + u" " + hemisphere + u" ";
}

// Calls Line(v) for v = Int(Low / d) × d, then in steps of d while v < High:
// the candidate values of one family of graticule lines. A family denser
// than Pixels lines (the frame's extent) is not drawn at all: its lines
// would merge into a solid area, and a tiny spacing over a wide range would
// run almost forever. The step count is capped as well, for spacings so small
// that adding them no longer changes the value.
template <typename TLine>
void ForEachGratValue(double Low, double High, double d, int32_t Pixels, TLine Line) {
  if (!(High > Low)) return;  // an empty range (or NaN) has no inner line
  if (!((High - Low) / d <= Pixels)) return;
  double v = std::trunc(Low / d) * d;
  for (int64_t n = 0; v < High && n <= static_cast<int64_t>(Pixels) + 1; ++n) {
    Line(v);
    const double next = v + d;
    if (next == v) return;
    v = next;
  }
}

}  // namespace

void TViewSynth::DrawGraticule(TCanvas* C, const TArea& A) {
  const int32_t W = A.Wid, H = A.Hgt;
  TPen* pen = C->Pen();
  C->MoveTo(kFrame, kFrame);
  C->LineTo(W - kFrame, kFrame);
  C->LineTo(W - kFrame, H - kFrame);
  C->LineTo(kFrame, H - kFrame);
  C->LineTo(kFrame, kFrame);
  pen->SetStyle(psDot);
  C->MoveTo(kDottedFrame, kDottedFrame);
  C->LineTo(W - kDottedFrame, kDottedFrame);
  C->LineTo(W - kDottedFrame, H - kDottedFrame);
  C->LineTo(kDottedFrame, H - kDottedFrame);
  C->LineTo(kDottedFrame, kDottedFrame);
  pen->SetStyle(psDash);
  pen->SetColor(kGratLineColor);

  const int32_t plotW = W - 2 * kFrame, plotH = H - 2 * kFrame;
  const TDegreeFormat latFormat = LabelFormat(A.dLat);
  ForEachGratValue(A.LatLow, A.LatHigh, A.dLat, plotH, [&](double lat) {
    const int64_t y = H - Round((lat - A.LatLow) / (A.LatHigh - A.LatLow) * plotH) - kFrame;
    if (y <= kFrame || y >= H - kFrame) return;
    const auto yy = static_cast<int32_t>(y);
    C->MoveTo(kFrame, yy);
    C->LineTo(W - kFrame, yy);
    const String label = GratLabel(lat, latFormat, u'N', u'S');
    const int32_t th = C->TextHeight(label), tw = C->TextWidth(label);
    C->TextOut(kParallelLabelInset, yy - th / 2, label);
    C->TextOut(W - tw - kParallelLabelInset, yy - th / 2, label);
  });

  const TDegreeFormat longFormat = LabelFormat(A.dLong);
  ForEachGratValue(A.LongLow, A.LongHigh, A.dLong, plotW, [&](double lon) {
    const int64_t x = Round((lon - A.LongLow) / (A.LongHigh - A.LongLow) * plotW) + kFrame;
    if (x <= kFrame || x >= W - kFrame) return;
    const auto xx = static_cast<int32_t>(x);
    C->MoveTo(xx, kFrame);
    C->LineTo(xx, H - kFrame);
    const String label = GratLabel(lon, longFormat, u'E', u'W');
    const int32_t th = C->TextHeight(label), tw = C->TextWidth(label);
    C->TextOut(xx - tw / 2, kMeridianLabelEdge - th, label);
    C->TextOut(xx - tw / 2, H - kMeridianLabelEdge, label);
  });
}

TCalibData TViewSynth::BuildRecord(const TArea& A, bool OnFrame, const String& MapFName) {
  // A calibration of its own, without owner hooks, defines the cleared fields.
  TGeoCalibration cleared;
  cleared.ClearCalibData();
  TCalibData rec = cleared.CalibData();
  rec.MapFName = MapFName;
  rec.Caption = u"Map generated by TGeoMap";
  rec.Ellipsoid = gelWGS84;
  rec.Corners[gcoTopLeft] = TCoords{A.LatHigh, A.LongLow};
  rec.Corners[gcoBottomLeft] = TCoords{A.LatLow, A.LongLow};
  rec.Corners[gcoBottomRight] = TCoords{A.LatLow, A.LongHigh};
  rec.Corners[gcoTopRight] = TCoords{A.LatHigh, A.LongHigh};
  rec.Resolution = 0;
  rec.NumCalLines = 0;
  rec.NumCalQuads = 9;
  const double W = A.Wid, H = A.Hgt;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      TCalQuad& q = rec.CalQuads[(i - 1) * 3 + j];
      q.Latitude = A.LatLow + (i - 1) * (A.LatHigh - A.LatLow) / 2;
      q.Longitude = A.LongLow + (j - 1) * (A.LongHigh - A.LongLow) / 2;
      if (OnFrame) {
        q.MapX = static_cast<int32_t>(Round((j - 1) * (W - 2 * kFrame) / 2 + kFrame));
        q.MapY = static_cast<int32_t>(Round(H - kFrame - (i - 1) * (H - 2 * kFrame) / 2));
      } else {
        q.MapX = static_cast<int32_t>(Round((j - 1) * W / 2));
        q.MapY = static_cast<int32_t>(Round(H - H * (i - 1) / 2));
      }
    }
  return rec;
}

}  // namespace geomap_detail

using geomap_detail::TViewSynth;

void TGeoMap::CreateEmptyMapInMemory(double LatLow, double LongLow, double LatHigh, double LongHigh,
                                     double dLat, double dLong, int32_t Wid, int32_t Hgt,
                                     bool ShowGrid, TOnDrawMapDataEvent OnDrawMapData) {
  const TViewSynth::TArea a =
      TViewSynth::Normalise(LatLow, LongLow, LatHigh, LongHigh, dLat, dLong, Wid, Hgt);
  TViewSynth::CheckPixelLimit(*this, a);
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(a.Wid, a.Hgt);
  if (ShowGrid) TViewSynth::DrawGraticule(bmp.Canvas(), a);
  if (OnDrawMapData != nullptr)
    OnDrawMapData(this, bmp.Canvas(), a.LatLow, a.LongLow, a.LatHigh, a.LongHigh, a.Wid, a.Hgt);
  // Raises before the calibration is touched when the view refuses the image.
  SetMapBitmap(&bmp);
  FCalib.ClearCalibData();
  // Setting the model refits the new record and repaints.
  FCalib.SetCalibData(TViewSynth::BuildRecord(a, ShowGrid, u"$unknown$"));
  FCalib.SetCalibModel(cmEquiRect);
}

void TGeoMap::CreateAndLoadEmptyMap(const String& FName, double LatLow, double LongLow,
                                    double LatHigh, double LongHigh, double dLat, double dLong,
                                    int32_t Wid, int32_t Hgt, TOnDrawMapDataEvent OnDrawMapData) {
  const TViewSynth::TArea a =
      TViewSynth::Normalise(LatLow, LongLow, LatHigh, LongHigh, dLat, dLong, Wid, Hgt);
  const String base = StripExtension(FName);
  const String calName = base + u".xml";
  const String imgName = base + u".bmp";
  TViewSynth::CheckPixelLimit(*this, a);
  // The calibration file names the image; a name it cannot hold is refused
  // before any file is written.
  const String unwritable = UnwritableAttributeReason(imgName);
  if (!unwritable.empty()) Error(u"cannot write the calibration: the map name holds " + unwritable);
  const TCalibData rec = TViewSynth::BuildRecord(a, true, imgName);
  {
    TBitmap bmp;
    bmp.SetPixelFormat(pf4bit);
    bmp.SetSize(a.Wid, a.Hgt);
    TViewSynth::DrawGraticule(bmp.Canvas(), a);
    if (OnDrawMapData != nullptr)
      OnDrawMapData(this, bmp.Canvas(), a.LatLow, a.LongLow, a.LatHigh, a.LongHigh, a.Wid, a.Hgt);
    bmp.SaveToFile(imgName);
  }
  {
    TTextFile file;
    file.Rewrite(calName);
    WriteRawCalDataToOpenXMLFile(file, true, TViewSynth::kDataID, rec, cmBiquadraticPn);
    file.Close();
  }
  // Only now that both files exist: a failed write leaves the view as it was.
  FCalib.ClearCalibData();
  FCalib.LoadCalDataFromXML(calName, TViewSynth::kDataID);
  Paint();
}

}  // namespace zyl
