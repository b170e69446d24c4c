// TGeoMap rendering: every repaint rebuilds the whole picture in the
// composition bitmap AuxBmp (background, the visible part of the map image,
// the calibration overlay, the landmark layer, the frame) and copies it to
// the control. Zoomed-out views take the map image from a cache holding the
// whole image scaled once, so panning there is a one-to-one copy.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "geobasics/zyl_geobasics.h"
#include "geomap/zyl_canvasstate_detail.h"
#include "geomap/zyl_geomap.h"
#include "support/zyl_drawframe.h"
#include "support/zyl_math1.h"
#include "support/zyl_math2.h"
#include "support/zyl_sline.h"

namespace zyl {

namespace {

// Rectangle coordinates are kept within this range so that widths and
// heights never overflow; a map image (at most a few million pixels) only
// reaches it at magnifications so small that it shrinks to a few pixels.
constexpr int64_t kCoordLimit = int64_t{1} << 30;

bool WithinCoordLimit(int64_t v) noexcept { return v >= -kCoordLimit && v <= kCoordLimit; }

int32_t ToInt32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Graticule and grid lines drawn per direction at most. Spacings that
// would give more (a tiny GratLineDist or UTMGridDist, or corners far
// apart after a wild fit) are coarsened tenfold until the lines fit: every
// line drawn still lies on a multiple of the requested spacing, and a
// dense 1 in 1000 graticule is already a solid fill on any screen.
constexpr double kMaxGridLines = 1000;
// The automatic graticule spacing stops refining at 1e-9 degrees (about
// 0.1 mm): a zero latitude or longitude range would refine it forever.
constexpr double kMaxAutoScale = 1e9;

// Scale s (lines per degree, or per metre) for the range Low..High: Scale
// when positive, else the largest power of ten (at most 1) not above the
// range; then coarsened to the line bound. 0 when nothing can be drawn
// (bounds not finite).
double GridScale(double Low, double High, double Scale) {
  if (!std::isfinite(Low) || !std::isfinite(High)) return 0;
  const double range = std::fabs(High - Low);
  double s = Scale;
  if (!(s > 0)) {
    s = 1;
    for (double e = range; e < 1 && s < kMaxAutoScale; e *= 10) s *= 10;
  }
  if (!std::isfinite(s)) s = kMaxAutoScale;
  while (range * s > kMaxGridLines) s /= 10;
  return s > 0 && std::isfinite(1 / s) ? s : 0;
}

// Calls Draw(D) for D = trunc(Low × s) / s, D + 1/s, ... while D < End
// (truncation toward zero, so the first line may lie outside the map). The
// count guard also ends the walk where D + 1/s no longer changes D.
template <typename F>
void ForEachGridLine(double Low, double End, double s, F&& Draw) {
  double D = std::trunc(Low * s) / s;
  for (int32_t n = 0; D < End && n <= kMaxGridLines + 1; ++n) {
    Draw(D);
    D = D + 1 / s;
  }
}

}  // namespace

namespace geomap_detail {

class TViewRender {
 public:
  static void DrawEmptyDisplay(TGeoMap& M, TCanvas* C);
  static void DrawMapImage(TGeoMap& M, TCanvas* C);
  // Fills the control with the background colour, except where the map
  // image certainly covers it (the image is drawn next).
  static void FillBackground(TGeoMap& M, TCanvas* C);
  static void RebuildCacheIfDue(TGeoMap& M);
  static void DrawFrame(TGeoMap& M, TCanvas* C);

  static void DrawCalibOverlay(TGeoMap& M, TCanvas* C);
  static void DrawFittedCurves(TGeoMap& M, TCanvas* C, bool Lines, bool Points);
  static void DrawGraticule(TGeoMap& M, TCanvas* C, int32_t Segments, bool StraightMeridians);
  static void DrawUTMGrid(TGeoMap& M, TCanvas* C);
  static void DrawQuadMarkers(TGeoMap& M, TCanvas* C);
  static void DrawCalPointMarker(TGeoMap& M, TCanvas* C, TPoint P);
  // Control point of a latitude and longitude (the conversion's validity
  // is not asked: lines may run beyond the calibrated area).
  static TPoint GeoToControl(const TGeoMap& M, double Lat, double Long);
  // Clips the line through A and B to the map image's box in control
  // coordinates and draws what remains.
  static void DrawClippedLine(TGeoMap& M, TCanvas* C, TPoint A, TPoint B);
};

void TViewRender::DrawEmptyDisplay(TGeoMap& M, TCanvas* C) {
  C->Brush()->SetColor(M.FColorBakGnd);
  C->Brush()->SetStyle(bsSolid);
  C->Pen()->SetColor(M.FColorBakGnd);
  C->FillRect(Rect(0, 0, M.Width(), M.Height()));
  C->Font()->SetColor(M.FFrameColor);
  // At the whole picture's corner: a band of an export below it shows none.
  C->TextOut(10 - M.FRenderOffset.X, 10 - M.FRenderOffset.Y, M.FEmptyMsg);
}

void TViewRender::RebuildCacheIfDue(TGeoMap& M) {
  if ((M.FCacheMag == M.FMagnify && M.FCacheAA == M.FAntiAlias) || !(M.FMagnify < M.FCacheMagLimit))
    return;
  TBitmap& src = *M.GrafBmp;
  TBitmap& cache = *M.FImgCache;
  // Below the limit (at most 2/3) the cache is never larger than the image.
  cache.SetSize(static_cast<int32_t>(Round(src.Width() * M.FMagnify)),
                static_cast<int32_t>(Round(src.Height() * M.FMagnify)));
  TCanvas* cc = cache.Canvas();
  cc->SetStretchMode(M.FAntiAlias ? smHalftone : smColorOnColor);
  cc->SetCopyMode(cmSrcCopy);
  cc->CopyRect(Rect(0, 0, cache.Width(), cache.Height()), src.Canvas(),
               Rect(0, 0, src.Width(), src.Height()));
  M.FCacheMag = M.FMagnify;
  M.FCacheAA = M.FAntiAlias;
}

void TViewRender::DrawMapImage(TGeoMap& M, TCanvas* C) {
  const int32_t w = M.Width(), h = M.Height();
  const double mag = M.FMagnify;
  const TPoint tl = M.FTopLeft, off = M.FRenderOffset;
  C->SetCopyMode(cmSrcCopy);
  // Where the source lies beyond the image the copy leaves the destination
  // alone, so the background painted before shows there.
  if (M.FCacheMag != mag) {
    // Straight from the image on the view's own geometry: control pixel x
    // shows the image pixel under TopLeft + (x + 0.5) / Magnification, the
    // pixel that MapImageToControl places there, at any magnification.
    C->SetStretchMode(M.FAntiAlias ? smHalftone : smColorOnColor);
    C->CopyMagnified(Rect(0, 0, w, h), M.GrafBmp->Canvas(), tl, off, mag);
  } else {
    const int64_t x = Round(mag * tl.X) + off.X, y = Round(tl.Y * mag) + off.Y;
    if (!WithinCoordLimit(x) || !WithinCoordLimit(y)) return;
    const auto sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
    C->SetStretchMode(smColorOnColor);
    C->CopyRect(Rect(0, 0, w, h), M.FImgCache->Canvas(), Rect(sx, sy, sx + w, sy + h));
  }
}

void TViewRender::FillBackground(TGeoMap& M, TCanvas* C) {
  const int32_t w = M.Width(), h = M.Height();
  const double mag = M.FMagnify;
  const TPoint off = M.FRenderOffset;
  // The image's box on this canvas, in doubles: TopLeft and the offset may
  // lie anywhere in their range. Two pixels of margin keep edge pixels
  // that the copy may leave out on the filled side.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (M.FCacheMag == mag) {
    const double sx = static_cast<double>(Round(mag * M.FTopLeft.X)) + off.X;
    const double sy = static_cast<double>(Round(M.FTopLeft.Y * mag)) + off.Y;
    x0 = -sx;
    y0 = -sy;
    x1 = M.FImgCache->Width() - sx;
    y1 = M.FImgCache->Height() - sy;
  } else {
    x0 = -static_cast<double>(M.FTopLeft.X) * mag - off.X;
    y0 = -static_cast<double>(M.FTopLeft.Y) * mag - off.Y;
    x1 = (static_cast<double>(M.GrafBmp->Width()) - M.FTopLeft.X) * mag - off.X;
    y1 = (static_cast<double>(M.GrafBmp->Height()) - M.FTopLeft.Y) * mag - off.Y;
  }
  const auto inner = [](double v, double margin, int32_t limit) {
    const double r = std::clamp(v + margin, 0.0, static_cast<double>(limit));
    return static_cast<int32_t>(margin > 0 ? std::ceil(r) : std::floor(r));
  };
  const int32_t l = inner(x0, 2, w), t = inner(y0, 2, h);
  const int32_t r = inner(x1, -2, w), b = inner(y1, -2, h);
  if (l >= r || t >= b) {
    C->FillRect(Rect(0, 0, w, h));
    return;
  }
  if (t > 0) C->FillRect(Rect(0, 0, w, t));
  if (b < h) C->FillRect(Rect(0, b, w, h));
  if (l > 0) C->FillRect(Rect(0, t, l, b));
  if (r < w) C->FillRect(Rect(r, t, w, b));
}

void TViewRender::DrawFrame(TGeoMap& M, TCanvas* C) {
  zyl::DrawFrame(C, M.FFrameStyle, 0, 0, M.Width() - 1, M.Height() - 1, M.FColWhiteLine, 0xC0C0C0,
                 M.FColGrayLine, M.FColBlackLine, 0x000000);
}

void TViewRender::DrawCalibOverlay(TGeoMap& M, TCanvas* C) {
  const TShowGrat sg = M.FShowGrat;
  const bool lines = sg == sgLines || sg == sgPointsAndLines;
  const bool points = sg == sgPoints || sg == sgPointsAndLines;
  const bool grid = sg == sgUTMGrid || sg == sgPointsAndUTMGrid;
  const int32_t quads = M.FCalib.CalibData().NumCalQuads;
  switch (M.FCalib.CalibModel()) {
    case cmParabolicIp:
      DrawFittedCurves(M, C, lines, points);
      return;
    case cmBiquadraticPn:
      if (lines && quads >= 6) DrawGraticule(M, C, 100, false);
      break;
    case cmConicConformal:
      if (lines && quads >= 3) DrawGraticule(M, C, 100, true);
      break;
    case cmMillerCylindrical:
      if (lines && quads >= 3) DrawGraticule(M, C, 100, false);
      break;
    case cmEquiRect:
      if (lines && quads >= 3) DrawGraticule(M, C, 10, false);
      break;
    case cmUTM:
      if (lines && quads >= 3) DrawGraticule(M, C, 10, false);
      if (grid && quads >= 3) DrawUTMGrid(M, C);
      if (sg == sgPointsAndUTMGrid) DrawQuadMarkers(M, C);
      break;
    default:
      return;
  }
  if (points) DrawQuadMarkers(M, C);
}

void TViewRender::DrawFittedCurves(TGeoMap& M, TCanvas* C, bool Lines, bool Points) {
  const TCalibData& cd = M.FCalib.CalibData();
  const double mag = M.FMagnify;
  // One step per image column (row) as long as that gives at most 8 steps
  // per control pixel; at smaller magnifications the steps widen so that a
  // repaint never walks millions of columns.
  const int64_t step = mag >= 0.125 ? 1 : static_cast<int64_t>(std::ceil(0.125 / mag));
  TCurveFit fit;
  for (int32_t l = 1; l <= cd.NumCalLines; ++l) {
    const TCalibLine& line = cd.CalLines[l];
    const bool parallel = line.LineType == gtlParallel;
    if (Lines && (parallel || line.LineType == gtlMeridian)) {
      C->Pen()->SetColor(M.FColorGratLine);
      fit.Init();
      // A parallel is y over x, a meridian x over y.
      for (int32_t p = 1; p <= line.NumPoints; ++p) {
        const TPoint pt = line.CalPoints[p];
        if (parallel)
          fit.EnterStatValue(pt.X, pt.Y);
        else
          fit.EnterStatValue(pt.Y, pt.X);
      }
      double k0 = 0, k1 = 0, k2 = 0, quality = 0;
      fit.CalcParabolFit(k0, k1, k2, quality);
      if (std::isfinite(k0) && std::isfinite(k1) && std::isfinite(k2)) {
        const auto at = [&](int64_t u) {
          const double du = static_cast<double>(u);
          const int32_t v = ToInt32(Round(k0 + k1 * du + k2 * du * du));
          const int32_t iu = ToInt32(u);
          return M.MapImageToControl(parallel ? TPoint{iu, v} : TPoint{v, iu});
        };
        // The image columns (rows) this canvas shows.
        const double shift = parallel ? M.FRenderOffset.X : M.FRenderOffset.Y;
        const double from = (parallel ? M.FTopLeft.X : M.FTopLeft.Y) + std::floor(shift / mag);
        const double end = from + (parallel ? M.Width() : M.Height()) / mag;
        int64_t u = static_cast<int64_t>(std::clamp<double>(from, -kCoordLimit, kCoordLimit));
        const TPoint first = at(u);
        C->MoveTo(first.X, first.Y);
        while (static_cast<double>(u) < end) {
          u += step;
          const TPoint next = at(u);
          C->LineTo(next.X, next.Y);
        }
      }
    }
    if (Points)
      for (int32_t p = 1; p <= line.NumPoints; ++p)
        DrawCalPointMarker(M, C, M.MapImageToControl(line.CalPoints[p]));
  }
}

TPoint TViewRender::GeoToControl(const TGeoMap& M, double Lat, double Long) {
  int32_t x = 0, y = 0;
  M.FCalib.CalcPixelCoords(Lat, Long, x, y);
  return M.MapImageToControl(TPoint{x, y});
}

void TViewRender::DrawGraticule(TGeoMap& M, TCanvas* C, int32_t Segments, bool StraightMeridians) {
  const TCornerArray& k = M.FCalib.CalibData().Corners;
  const double latLow = std::min(k[gcoBottomLeft].Latit, k[gcoBottomRight].Latit);
  const double latHigh = std::max(k[gcoTopLeft].Latit, k[gcoTopRight].Latit);
  const double longLow = std::min(k[gcoTopLeft].Longit, k[gcoBottomLeft].Longit);
  const double longHigh = std::max(k[gcoTopRight].Longit, k[gcoBottomRight].Longit);
  const double userScale = M.FGratLineDist > 0 ? 1 / M.FGratLineDist : 0;
  const double n = Segments;
  C->Pen()->SetColor(M.FColorGratLine);
  const double sLat = GridScale(latLow, latHigh, userScale);
  if (sLat > 0)
    ForEachGridLine(latLow, latHigh, sLat, [&](double D) {
      const TPoint a = GeoToControl(M, D, longLow);
      C->MoveTo(a.X, a.Y);
      for (int32_t i = 1; i <= Segments; ++i) {
        const TPoint b = GeoToControl(M, D, longLow + i * (longHigh - longLow) / n);
        C->LineTo(b.X, b.Y);
      }
    });
  const double sLong = GridScale(longLow, longHigh, userScale);
  if (sLong > 0)
    ForEachGridLine(longLow, longHigh, sLong, [&](double D) {
      const TPoint a = GeoToControl(M, latLow, D);
      C->MoveTo(a.X, a.Y);
      if (StraightMeridians) {
        const TPoint b = GeoToControl(M, latHigh, D);
        C->LineTo(b.X, b.Y);
        return;
      }
      for (int32_t i = 1; i <= Segments; ++i) {
        const TPoint b = GeoToControl(M, latLow + i * (latHigh - latLow) / n, D);
        C->LineTo(b.X, b.Y);
      }
    });
}

void TViewRender::DrawClippedLine(TGeoMap& M, TCanvas* C, TPoint A, TPoint B) {
  TSLine line;
  if (!line.LineFrom2Points(A.X, A.Y, B.X, B.Y)) return;
  // The map image's box in control coordinates, so the grid stays on the
  // map wherever the view is panned.
  const double mag = M.FMagnify;
  const double left = -static_cast<double>(M.FTopLeft.X) * mag - M.FRenderOffset.X;
  const double top = -static_cast<double>(M.FTopLeft.Y) * mag - M.FRenderOffset.Y;
  const double right = left + M.FMapImgWidth * mag, bottom = top + M.FMapImgHeight * mag;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!line.ClipBox(left, top, right, bottom, x1, y1, x2, y2)) return;
  C->MoveTo(ToInt32(Round(x1)), ToInt32(Round(y1)));
  C->LineTo(ToInt32(Round(x2)), ToInt32(Round(y2)));
}

void TViewRender::DrawUTMGrid(TGeoMap& M, TCanvas* C) {
  const TCalibData& cd = M.FCalib.CalibData();
  std::array<double, 4> east{}, north{};
  for (size_t i = 0; i < 4; ++i) {
    int32_t zone = 0;  // each corner's own zone; the grid uses the record's
    LatLongToUTM(cd.Corners[i].Latit, cd.Corners[i].Longit, cd.Ellipsoid, zone, east[i], north[i]);
  }
  const double nLow = north[gcoBottomLeft], nHigh = north[gcoTopLeft];
  const double eLow = east[gcoBottomLeft], eHigh = east[gcoBottomRight];
  double s = 0;
  if (M.FUTMGridDist >= 1) {
    s = 1.0 / M.FUTMGridDist;
  } else {
    s = 1 / Round125(std::fabs(nHigh - nLow) / 10);  // Round125 of 0 gives 0: s = inf
    if (s > 1) s = 1;                                // at least one metre
  }
  // One spacing for both directions keeps the grid square; coarsened until
  // the longer direction fits the line bound.
  const double sN = GridScale(nLow, nHigh, s), sE = GridScale(eLow, eHigh, s);
  s = std::min(sN, sE);
  if (!(s > 0)) return;
  C->Pen()->SetColor(M.FColorGratLine);
  const int32_t w = M.FMapImgWidth, h = M.FMapImgHeight;
  ForEachGridLine(nLow, nHigh + 1 / s, s, [&](double D) {
    DrawClippedLine(M, C, M.MapImageToControl(TPoint{0, M.FCalib.CalcUTMyFromNorthingX(D, 0)}),
                    M.MapImageToControl(TPoint{w, M.FCalib.CalcUTMyFromNorthingX(D, w)}));
  });
  ForEachGridLine(eLow, eHigh, s, [&](double D) {
    DrawClippedLine(M, C, M.MapImageToControl(TPoint{M.FCalib.CalcUTMxFromEastingY(D, 0), 0}),
                    M.MapImageToControl(TPoint{M.FCalib.CalcUTMxFromEastingY(D, h), h}));
  });
}

void TViewRender::DrawQuadMarkers(TGeoMap& M, TCanvas* C) {
  const TCalibData& cd = M.FCalib.CalibData();
  for (int32_t q = 1; q <= cd.NumCalQuads; ++q)
    DrawCalPointMarker(M, C, M.MapImageToControl(TPoint{cd.CalQuads[q].MapX, cd.CalQuads[q].MapY}));
}

void TViewRender::DrawCalPointMarker(TGeoMap& M, TCanvas* C, TPoint P) {
  // A marker reaches 10 pixels from its point: one farther off the canvas
  // shows nothing, and skipping it keeps the sums below in range.
  constexpr int32_t kReach = 10;
  if (P.X < -kReach || P.Y < -kReach || P.X > M.Width() + kReach || P.Y > M.Height() + kReach)
    return;
  const int32_t x = P.X, y = P.Y;
  const auto diamond = [&](int32_t r, TColor Color) {
    C->Pen()->SetColor(Color);
    C->MoveTo(x - r, y);
    C->LineTo(x, y - r);
    C->LineTo(x + r, y);
    C->LineTo(x, y + r);
    C->LineTo(x - r, y);
  };
  C->Pen()->SetColor(M.FColorGratPoints);
  C->MoveTo(x - 8, y);
  C->LineTo(x + 8, y);
  C->MoveTo(x, y - 8);
  C->LineTo(x, y + 8);
  diamond(8, M.FColorGratPoints);
  diamond(9, 0xFFFFFF);
  diamond(10, M.FColorGratPoints);
}

}  // namespace geomap_detail

using geomap_detail::TViewRender;

void TGeoMap::Paint() {
  if (FSuppressPaint) return;
  // The picture is composed on the surface the window shows: one screen
  // update at the end, no copy of a finished picture.
  const TDrawBatch batch(*this);
  ConstructInternalMapImg();
}

void TGeoMap::ConstructInternalMapImg() {
  TCanvas* c = Canvas();
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  if ((ComponentState() & csDesigning) != 0 || FMapImgName.empty()) {
    TViewRender::DrawEmptyDisplay(*this, c);
  } else if (Visible()) {
    c->Brush()->SetColor(FColorBakGnd);
    c->Brush()->SetStyle(bsSolid);
    c->Pen()->SetColor(FColorBakGnd);
    TViewRender::RebuildCacheIfDue(*this);
    TViewRender::FillBackground(*this, c);
    TViewRender::DrawMapImage(*this, c);
    if (FOnBeforeRenderData) {
      const geomap_detail::TCanvasStateGuard keep(c);
      FOnBeforeRenderData(this, c);
    }
    if (FShowGrat != sgNone) TViewRender::DrawCalibOverlay(*this, c);
    DrawLandmarkLayer(c);
    if (FShowScaleBar) DrawScaleBar(c);
  }
  TViewRender::DrawFrame(*this, c);
}

}  // namespace zyl
