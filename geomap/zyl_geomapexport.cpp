// TGeoMap export: the picture of the last repaint to the clipboard, and
// renderings of any view (the whole map, a view into a bitmap, the printed
// page) through the normal picture pipeline.
//
// An export never renders in the control itself: a scratch map view, a
// copy of this one (Assign), builds it. So the control's size, view,
// picture, cache and layout stay as they were, and no resize, zoom or paint
// of the control happens.
//
// Memory is bounded by the destination, not by the picture: only the part
// of the picture that lands on the destination (the printer's page, the
// bitmap) is rendered, and that part in bands, each the width of the part
// by as many rows as ExportBandPixels allows, copied to its place before
// the next is drawn. The scratch view has the size of one band; its
// FRenderOffset is the band's position in the whole picture, so that every
// layer lands where it would in one piece (the map image, the overlays, the
// landmarks, their captions across band edges, the scale bar at the
// picture's corner), and every band starts the random generator from the
// same seed, so that a thinned-out landmark layer takes the same sample in
// each band. A destination that cannot exist is refused before anything is
// rendered.
//
// The render events (OnBeforeRenderData, OnDataRendered) are raised once
// per band, with the band's canvas; OnDrawLandmark once per landmark per
// band it is drawn in. Sender is this control, and its TopLeft,
// Magnification and render offset read as the exported view and the band
// for the time of the call, so handlers that place their data with
// MapImageToControl draw it in the right place (every render event of the
// view must be forwarded in Render). A picture of which nothing lands on
// the destination raises no event. Exported pictures carry no control
// frame: they show the map up to their edges.
//
// Print geometry (printer pixels at Printer()->Resolution()): PrintIt puts
// the view, scaled by ScaleF, centred horizontally with its top half an inch
// below the sheet's top edge; ScaleF <= 0 takes the largest scale that keeps
// half an inch free on every side. A larger picture is cut by the sheet.
// 1:Scale prints a map pixel of R metres (the calibration's Resolution) as
// R / Scale metres of paper; without a resolution Scale is printer pixels
// per 100 map pixels.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "geomap/zyl_geomap.h"
#include "geomap/zyl_geomapexport_detail.h"
#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_math1.h"

namespace zyl {

namespace {

// Sets a map's view and render offset for the lifetime of the object, then
// puts them back.
class TViewOverride {
 public:
  TViewOverride(TPoint& TopLeft, double& Mag, TPoint& Offset, TPoint NewTopLeft, double NewMag)
      : FTopLeft(TopLeft),
        FMag(Mag),
        FOffset(Offset),
        FOldTopLeft(TopLeft),
        FOldMag(Mag),
        FOldOffset(Offset) {
    TopLeft = NewTopLeft;
    Mag = NewMag;
  }
  ~TViewOverride() {
    FTopLeft = FOldTopLeft;
    FMag = FOldMag;
    FOffset = FOldOffset;
  }
  TViewOverride(const TViewOverride&) = delete;
  TViewOverride& operator=(const TViewOverride&) = delete;

 private:
  TPoint& FTopLeft;
  double& FMag;
  TPoint& FOffset;
  TPoint FOldTopLeft;
  double FOldMag;
  TPoint FOldOffset;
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

// The part of a Size picture placed at Pos that lands on a Dest canvas
// (0, 0 to Dest), in picture pixels; empty when nothing does.
TRect LandingPart(TPoint Pos, TPoint Size, TPoint Dest) noexcept {
  const auto part = [](int64_t pos, int64_t size, int64_t dest, int32_t& lo, int32_t& hi) {
    lo = static_cast<int32_t>(std::clamp<int64_t>(-pos, 0, size));
    hi = static_cast<int32_t>(std::clamp<int64_t>(dest - pos, lo, size));
  };
  TRect r;
  part(Pos.X, Size.X, Dest.X, r.Left, r.Right);
  part(Pos.Y, Size.Y, Dest.Y, r.Top, r.Bottom);
  return r;
}

// 64 bits from the random generator of BRandom.
uint64_t DrawSeed() {
  uint64_t seed = 0;
  for (int bit = 0; bit < 64; ++bit) seed = seed << 1 | (BRandom(0.5) ? 1u : 0u);
  return seed;
}

String Decimal(int64_t v) { return Utf8ToString(std::to_string(v)); }

constexpr double kMetresPerInch = 0.0254;

std::atomic<int64_t> gBandPixels{int64_t{1} << 22};

}  // namespace

namespace geomap_detail {

int64_t ExportBandPixels() noexcept { return gBandPixels.load(); }
void SetExportBandPixels(int64_t Value) noexcept { gBandPixels.store(Value < 1 ? 1 : Value); }

class TViewExport {
 public:
  // Receives each band with the position of its top-left pixel in the
  // picture.
  using TPlaceBand = std::function<void(TBitmap& Band, TPoint At)>;
  // Renders the part Part (picture pixels, cut to the picture) of the
  // picture of the view with top-left map pixel TopLeft at magnification
  // Mag, Picture.X by Picture.Y pixels, band by band into Place. Nothing
  // for an empty part.
  static void Render(TGeoMap& Map, TPoint TopLeft, double Mag, TPoint Picture, const TRect& Part,
                     const TPlaceBand& Place);
  // Renders the part of the picture (Size, at Pos on the printer's page)
  // that lands on the page.
  static void PrintPicture(TGeoMap& Map, TPoint TopLeft, double Mag, TPoint Size, TPoint Pos);
  // Printer pixels per map pixel at 1:Scale (see the top of the file).
  static double PrintMagnification(const TGeoMap& Map, int32_t Scale);
  // The top-left map pixel of MapWindow (corners in any order) with the
  // size of its print in printer pixels; Mag receives the magnification.
  static TRect PrintExtents(const TGeoMap& Map, const TRect& MapWindow, int32_t Scale, double& Mag);
  static void CheckPrinting(const TGeoMap& Map);
  // See ExportPicture.
  static bool BandOf(const TGeoMap& Map, TPoint& Picture) noexcept;
  // Value rounded to a pixel count (negative: 0); an error beyond int32.
  static int32_t PixelSize(const TGeoMap& Map, double Value);
  // Grows Dest (never shrinks it) to at least Width by Height pixels; an
  // error, before any change, for a size a bitmap cannot have.
  static void GrowDestination(const TGeoMap& Map, TBitmap& Dest, int64_t Width, int64_t Height);
};

bool ExportPicture(const TGeoMap& Map, TPoint& Picture) noexcept {
  return TViewExport::BandOf(Map, Picture);
}

bool TViewExport::BandOf(const TGeoMap& Map, TPoint& Picture) noexcept {
  if (Map.FRenderPicture.X <= 0 || Map.FRenderPicture.Y <= 0) return false;
  Picture = Map.FRenderPicture;
  return true;
}

void TViewExport::Render(TGeoMap& Map, TPoint TopLeft, double Mag, TPoint Picture,
                         const TRect& Part, const TPlaceBand& Place) {
  const TRect part{std::max(Part.Left, 0), std::max(Part.Top, 0), std::min(Part.Right, Picture.X),
                   std::min(Part.Bottom, Picture.Y)};
  if (part.Left >= part.Right || part.Top >= part.Bottom) return;
  const int32_t w = part.Width(), h = part.Height();
  const auto rows = static_cast<int32_t>(std::clamp<int64_t>(ExportBandPixels() / w, 1, h));

  TGeoMap view(nullptr);
  view.Assign(&Map);
  view.FSuppressPaint = true;
  view.SetBounds(0, 0, w, rows);
  view.FTopLeft = TopLeft;
  view.FMagnify = Mag;
  // The picture is the map itself: no control frame over its edge pixels.
  view.FFrameStyle = fsNone;
  view.FOnBeforeRenderData = Forward(Map, Map.FOnBeforeRenderData);
  view.FOnDataRendered = Forward(Map, Map.FOnDataRendered);
  view.FOnDrawLandmark = Forward(Map, Map.FOnDrawLandmark);
  const TViewOverride asExported(Map.FTopLeft, Map.FMagnify, Map.FRenderOffset, TopLeft, Mag);
  // Every band starts the generator from one seed; afterwards it goes on
  // from a second seed drawn with it, however many bands there were.
  struct TSeedScope {
    uint64_t After = 0;
    ~TSeedScope() { SetRandomSeed(After); }
  } scope;
  view.FRenderPicture = Picture;
  const uint64_t seed = DrawSeed();
  scope.After = DrawSeed();
  for (int64_t top = part.Top; top < part.Bottom; top += rows) {
    const auto bandH = static_cast<int32_t>(std::min<int64_t>(rows, part.Bottom - top));
    if (bandH != view.Height()) view.SetBounds(0, 0, w, bandH);
    const TPoint at{part.Left, static_cast<int32_t>(top)};
    view.FRenderOffset = at;
    Map.FRenderOffset = at;
    SetRandomSeed(seed);
    view.ConstructInternalMapImg();
    Place(*view.Surface(), at);
  }
}

void TViewExport::PrintPicture(TGeoMap& Map, TPoint TopLeft, double Mag, TPoint Size, TPoint Pos) {
  TPrinter* printer = Printer();
  TCanvas* page = printer->Canvas();
  const TRect part = LandingPart(Pos, Size, TPoint{printer->PageWidth(), printer->PageHeight()});
  Render(Map, TopLeft, Mag, Size, part, [page, Pos](TBitmap& Band, TPoint At) {
    PlaceCopy(page, Band, static_cast<int32_t>(int64_t{Pos.X} + At.X),
              static_cast<int32_t>(int64_t{Pos.Y} + At.Y));
  });
}

int32_t TViewExport::PixelSize(const TGeoMap& Map, double Value) {
  const int64_t n = Round(Value);
  if (!(Value < static_cast<double>(std::numeric_limits<int32_t>::max())))
    Map.Error(u"the exported picture would be too large");
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

void TViewExport::GrowDestination(const TGeoMap& Map, TBitmap& Dest, int64_t Width,
                                  int64_t Height) {
  const int64_t w = std::max<int64_t>(Width, Dest.Width());
  const int64_t h = std::max<int64_t>(Height, Dest.Height());
  if (w == Dest.Width() && h == Dest.Height()) return;
  const String size = Decimal(w) + u" by " + Decimal(h) + u" pixels";
  if (w > std::numeric_limits<int32_t>::max() || h > std::numeric_limits<int32_t>::max())
    Map.Error(u"the destination bitmap would be " + size + u", beyond the largest bitmap side (" +
              Decimal(std::numeric_limits<int32_t>::max()) + u" pixels)");
  if (w * h > MaxImagePixels())
    Map.Error(u"the destination bitmap would be " + size + u" (" + Decimal(w * h) +
              u"), more than the " + Decimal(MaxImagePixels()) + u" a bitmap may hold");
  Dest.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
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
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  TViewExport::GrowDestination(*this, picture, FMapImgWidth, FMapImgHeight);
  TViewExport::Render(
      *this, TPoint{0, 0}, 1.0, TPoint{FMapImgWidth, FMapImgHeight},
      Rect(0, 0, FMapImgWidth, FMapImgHeight),
      [&picture](TBitmap& Band, TPoint At) { PlaceCopy(picture.Canvas(), Band, At.X, At.Y); });
  Clipboard()->Assign(&picture);
}

void TGeoMap::CopyToBMP(TBitmap* DestBmp, TPoint TopLeft, double MagFact, int32_t PosHoriz,
                        int32_t PosVert, int32_t Width, int32_t Height) {
  if (DestBmp == nullptr) Error(u"no bitmap to copy the map into");
  if (!PositiveFinite(MagFact)) Error(u"the magnification must be positive");
  if (Width <= 0 || Height <= 0) return;
  // Grow (never shrink) the destination so that the picture fits, before
  // anything is rendered; then only what lands on it is.
  TViewExport::GrowDestination(*this, *DestBmp, int64_t{PosHoriz} + Width,
                               int64_t{PosVert} + Height);
  const TPoint pos{PosHoriz, PosVert};
  const TRect part =
      LandingPart(pos, TPoint{Width, Height}, TPoint{DestBmp->Width(), DestBmp->Height()});
  TViewExport::Render(*this, TopLeft, MagFact, TPoint{Width, Height}, part,
                      [DestBmp, pos](TBitmap& Band, TPoint At) {
                        PlaceCopy(DestBmp->Canvas(), Band, pos.X + At.X, pos.Y + At.Y);
                      });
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
  TViewExport::PrintPicture(*this, FTopLeft, FMagnify * ScaleF, TPoint{w, h}, TPoint{x, y});
  x += w;
  y += h;
}

void TGeoMap::CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz,
                                int32_t PosVert) {
  TViewExport::CheckPrinting(*this);
  double mag = 0;
  const TRect extent = TViewExport::PrintExtents(*this, MapWindow, Scale, mag);
  TViewExport::PrintPicture(*this, TPoint{extent.Left, extent.Top}, mag,
                            TPoint{extent.Width(), extent.Height()}, TPoint{PosHoriz, PosVert});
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
