// TGeoMap export: the picture of the last repaint to the clipboard, and
// renderings of any view (the whole map, a view into a bitmap, the printed
// page) through the normal picture pipeline.
//
// An export never renders in the control itself: a scratch map view, a
// copy of this one (Assign) sized to the requested picture, builds it. So
// the control's size, view, picture, cache and layout stay as they were,
// and no resize, zoom or paint of the control happens. The render events
// (OnBeforeRenderData, OnDataRendered) are raised once per exported
// picture and OnDrawLandmark once per landmark drawn in it, with this
// control as Sender and its TopLeft and Magnification
// reading as the exported view for the time of the call, so handlers that
// place their data with MapImageToControl draw it in the right place (every
// render event of the view must be forwarded in Render). Exported pictures
// carry no control frame: they show the map up to their edges.
//
// Print geometry (printer pixels at Printer()->Resolution()): PrintIt puts
// the view, scaled by ScaleF, centred horizontally with its top half an inch
// below the sheet's top edge; ScaleF <= 0 takes the largest scale that keeps
// half an inch free on every side. A larger picture is cut by the sheet.
// 1:Scale prints a map pixel of R metres (the calibration's Resolution) as
// R / Scale metres of paper; without a resolution Scale is printer pixels
// per 100 map pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl {

namespace {

// Sets a map's view for the lifetime of the object, then puts it back.
class TViewOverride {
 public:
  TViewOverride(TPoint& TopLeft, double& Mag, TPoint NewTopLeft, double NewMag)
      : FTopLeft(TopLeft), FMag(Mag), FOldTopLeft(TopLeft), FOldMag(Mag) {
    TopLeft = NewTopLeft;
    Mag = NewMag;
  }
  ~TViewOverride() {
    FTopLeft = FOldTopLeft;
    FMag = FOldMag;
  }
  TViewOverride(const TViewOverride&) = delete;
  TViewOverride& operator=(const TViewOverride&) = delete;

 private:
  TPoint& FTopLeft;
  double& FMag;
  TPoint FOldTopLeft;
  double FOldMag;
};

// A render event of the scratch view that calls the control's handler with
// the control as Sender.
TRenderEvent Forward(TGeoMap& Map, const TRenderEvent& Handler) {
  if (!Handler) return nullptr;
  return [&Map, Handler](TObject*, TCanvas* Canvas) { Handler(&Map, Canvas); };
}

// The landmark drawing event of the scratch view, likewise.
TDrawLandMarkEvent Forward(TGeoMap& Map, const TDrawLandMarkEvent& Handler) {
  if (!Handler) return nullptr;
  return
      [&Map, Handler](TObject*, bool& Handled, TCanvas* Canvas, const TPoint& At,
                      const TLandMark& LandMark) { Handler(&Map, Handled, Canvas, At, LandMark); };
}

// Copies the whole of Picture onto Dest at (X, Y) with a plain source copy,
// leaving the canvas's copy mode as it was.
void PlaceCopy(TCanvas* Dest, TBitmap& Picture, int32_t X, int32_t Y) {
  const TCopyMode old = Dest->CopyMode();
  Dest->SetCopyMode(cmSrcCopy);
  Dest->CopyRect(Bounds(X, Y, Picture.Width(), Picture.Height()), Picture.Canvas(),
                 Rect(0, 0, Picture.Width(), Picture.Height()));
  Dest->SetCopyMode(old);
}

bool PositiveFinite(double v) noexcept { return v > 0 && std::isfinite(v); }

constexpr double kMetresPerInch = 0.0254;

}  // namespace

namespace geomap_detail {

class TViewExport {
 public:
  // The picture of the view with top-left map pixel TopLeft at
  // magnification Mag, Width by Height pixels (both positive), 24 bits.
  static std::unique_ptr<TBitmap> Render(TGeoMap& Map, TPoint TopLeft, double Mag, int32_t Width,
                                         int32_t Height);
  // Printer pixels per map pixel at 1:Scale (see the top of the file).
  static double PrintMagnification(const TGeoMap& Map, int32_t Scale);
  // The top-left map pixel of MapWindow (corners in any order) with the
  // size of its print in printer pixels; Mag receives the magnification.
  static TRect PrintExtents(const TGeoMap& Map, const TRect& MapWindow, int32_t Scale, double& Mag);
  static void CheckPrinting(const TGeoMap& Map);
  // Value rounded to a pixel count (negative: 0); an error beyond int32.
  static int32_t PixelSize(const TGeoMap& Map, double Value);
};

std::unique_ptr<TBitmap> TViewExport::Render(TGeoMap& Map, TPoint TopLeft, double Mag,
                                             int32_t Width, int32_t Height) {
  TGeoMap view(nullptr);
  view.Assign(&Map);
  view.FSuppressPaint = true;
  view.SetBounds(0, 0, Width, Height);
  view.FTopLeft = TopLeft;
  view.FMagnify = Mag;
  // The picture is the map itself: no control frame over its edge pixels.
  view.FFrameStyle = fsNone;
  view.FOnBeforeRenderData = Forward(Map, Map.FOnBeforeRenderData);
  view.FOnDataRendered = Forward(Map, Map.FOnDataRendered);
  view.FOnDrawLandmark = Forward(Map, Map.FOnDrawLandmark);
  const TViewOverride asExported(Map.FTopLeft, Map.FMagnify, TopLeft, Mag);
  view.ConstructInternalMapImg();
  // The composition bitmap is the scratch view's surface, of its size.
  auto picture = std::make_unique<TBitmap>();
  picture->Assign(view.Surface());
  picture->SetPixelFormat(pf24bit);
  return picture;
}

int32_t TViewExport::PixelSize(const TGeoMap& Map, double Value) {
  const int64_t n = Round(Value);
  if (!(Value < static_cast<double>(std::numeric_limits<int32_t>::max())))
    Map.Error(u"the exported picture would be too large");
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

double TViewExport::PrintMagnification(const TGeoMap& Map, int32_t Scale) {
  if (Scale <= 0)
    Map.Error(u"the print scale must be positive (got " + Utf8ToString(std::to_string(Scale)) +
              u")");
  const double metresPerPixel = Map.CalibData().Resolution;
  if (PositiveFinite(metresPerPixel))
    return metresPerPixel / (kMetresPerInch * Scale) * Printer()->Resolution();
  return Scale / 100.0;
}

TRect TViewExport::PrintExtents(const TGeoMap& Map, const TRect& MapWindow, int32_t Scale,
                                double& Mag) {
  Mag = PrintMagnification(Map, Scale);
  const int32_t left = std::min(MapWindow.Left, MapWindow.Right);
  const int32_t top = std::min(MapWindow.Top, MapWindow.Bottom);
  const double w = std::abs(static_cast<double>(MapWindow.Right) - MapWindow.Left);
  const double h = std::abs(static_cast<double>(MapWindow.Bottom) - MapWindow.Top);
  return Bounds(left, top, PixelSize(Map, w * Mag), PixelSize(Map, h * Mag));
}

void TViewExport::CheckPrinting(const TGeoMap& Map) {
  if (!Printer()->Printing()) Map.Error(u"no print document is open (Printer()->BeginDoc)");
}

}  // namespace geomap_detail

using geomap_detail::TViewExport;

void TGeoMap::CopyToClipboard() {
  const int32_t w = Width(), h = Height();
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(w, h);
  TCanvas* c = picture.Canvas();
  c->SetCopyMode(cmSrcCopy);
  c->CopyRect(Rect(2, 2, w - 2, h - 2), Canvas(), Rect(2, 2, w - 2, h - 2));
  c->Pen()->SetColor(clBlack);
  c->MoveTo(1, 1);
  c->LineTo(w - 2, 1);
  c->LineTo(w - 2, h - 2);
  c->LineTo(1, h - 2);
  c->LineTo(1, 1);
  Clipboard()->Assign(&picture);
}

void TGeoMap::CopyEntireMapToClipboard() {
  if (FMapImgName.empty() || FMapImgWidth <= 0 || FMapImgHeight <= 0)
    Error(u"no map image to copy");
  const auto picture = TViewExport::Render(*this, TPoint{0, 0}, 1.0, FMapImgWidth, FMapImgHeight);
  Clipboard()->Assign(picture.get());
}

void TGeoMap::CopyToBMP(TBitmap* DestBmp, TPoint TopLeft, double MagFact, int32_t PosHoriz,
                        int32_t PosVert, int32_t Width, int32_t Height) {
  if (DestBmp == nullptr) Error(u"no bitmap to copy the map into");
  if (!PositiveFinite(MagFact)) Error(u"the magnification must be positive");
  if (Width <= 0 || Height <= 0) return;
  const auto picture = TViewExport::Render(*this, TopLeft, MagFact, Width, Height);
  // Grow (never shrink) the destination so that the picture fits.
  const int64_t needW = static_cast<int64_t>(PosHoriz) + Width;
  const int64_t needH = static_cast<int64_t>(PosVert) + Height;
  if (needW > DestBmp->Width() || needH > DestBmp->Height())
    DestBmp->SetSize(static_cast<int32_t>(
                         std::min<int64_t>(std::max<int64_t>(needW, DestBmp->Width()), INT32_MAX)),
                     static_cast<int32_t>(std::min<int64_t>(
                         std::max<int64_t>(needH, DestBmp->Height()), INT32_MAX)));
  PlaceCopy(DestBmp->Canvas(), *picture, PosHoriz, PosVert);
}

void TGeoMap::PrintIt(double ScaleF) {
  if (Width() <= 0 || Height() <= 0) Error(u"the control has no size to print");
  TPrinter* printer = Printer();
  printer->BeginDoc();
  try {
    const int32_t margin = printer->Resolution() / 2;
    const int32_t pageW = printer->PageWidth(), pageH = printer->PageHeight();
    if (!PositiveFinite(ScaleF))
      ScaleF = std::min(static_cast<double>(pageW - 2 * margin) / Width(),
                        static_cast<double>(pageH - 2 * margin) / Height());
    const int32_t w = TViewExport::PixelSize(*this, Width() * ScaleF);
    int32_t x = (pageW - w) / 2, y = margin;
    CopyToOpenPrinter(x, y, ScaleF);
  } catch (...) {
    printer->Abort();
    throw;
  }
  printer->EndDoc();
}

void TGeoMap::CopyToOpenPrinter(int32_t& x, int32_t& y, double ScaleF) {
  TViewExport::CheckPrinting(*this);
  if (!PositiveFinite(ScaleF)) Error(u"the print scale factor must be positive");
  const int32_t w = TViewExport::PixelSize(*this, Width() * ScaleF);
  const int32_t h = TViewExport::PixelSize(*this, Height() * ScaleF);
  if (w > 0 && h > 0) {
    const auto picture = TViewExport::Render(*this, FTopLeft, FMagnify * ScaleF, w, h);
    PlaceCopy(Printer()->Canvas(), *picture, x, y);
  }
  x += w;
  y += h;
}

void TGeoMap::CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz,
                                int32_t PosVert) {
  TViewExport::CheckPrinting(*this);
  double mag = 0;
  const TRect extent = TViewExport::PrintExtents(*this, MapWindow, Scale, mag);
  if (extent.Width() <= 0 || extent.Height() <= 0) return;
  const auto picture = TViewExport::Render(*this, TPoint{extent.Left, extent.Top}, mag,
                                           extent.Width(), extent.Height());
  PlaceCopy(Printer()->Canvas(), *picture, PosHoriz, PosVert);
}

void TGeoMap::CopyToOpenPrinter(TPoint TopLeft, int32_t Scale, int32_t PosHoriz, int32_t PosVert,
                                int32_t Width, int32_t Height) {
  CopyToOpenPrinter(Bounds(TopLeft.X, TopLeft.Y, Width, Height), Scale, PosHoriz, PosVert);
}

void TGeoMap::CalcExtentsOfPrint(const TRect& MapWindow, int32_t Scale, int32_t& Width,
                                 int32_t& Height) {
  double mag = 0;
  const TRect extent = TViewExport::PrintExtents(*this, MapWindow, Scale, mag);
  Width = extent.Width();
  Height = extent.Height();
}

}  // namespace zyl
