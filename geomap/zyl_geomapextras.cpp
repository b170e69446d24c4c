// TGeoMap navigation aids that an application switches on: zooming with the
// mouse wheel about the cursor, panning and zooming with the keyboard, and
// a scale bar drawn from the calibration's ground resolution.
//
// The scale bar belongs to the bottom-left corner of the whole picture: an
// export drawing its picture in bands (zyl_geomapexport.cpp) draws it, at
// the picture's size and through the render offset, in the bands it lies in.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geomap/zyl_geomap.h"
#include "geomap/zyl_geomapexport_detail.h"
#include "support/zyl_math1.h"

namespace zyl {

namespace geomap_detail {

class TViewExtras {
 public:
  // Zoom factor of one wheel notch (a delta of 120) and of one key press.
  static constexpr double kZoomStep = 1.25;
  static constexpr int32_t kWheelNotch = 120;
  // The aids stop zooming at these magnifications: beyond them a 3-megapixel
  // map shrinks to a few pixels or a single pixel covers a large screen, and
  // the view's integer TopLeft would run out of range.
  static constexpr double kMinMagnification = 1.0 / 1024;
  static constexpr double kMaxMagnification = 1024;

  // Zooms by Factor about the control point (Cx, Cy): the map position under
  // it stays there (up to rounding TopLeft to whole pixels). Repaints.
  // @return false when the magnification did not change (at a limit).
  static bool ZoomAbout(TGeoMap& M, double Factor, double Cx, double Cy) {
    const double old = M.FMagnify;
    double mag = old * Factor;
    // The limits only stop a zoom; a magnification set beyond them in code
    // is never pulled back by a zoom in the other direction.
    if (Factor > 1 && mag > kMaxMagnification) mag = std::max(old, kMaxMagnification);
    if (Factor < 1 && mag < kMinMagnification) mag = std::min(old, kMinMagnification);
    if (!(mag > 0) || !std::isfinite(mag) || mag == old) return false;
    const double mapX = M.FTopLeft.X + Cx / old;
    const double mapY = M.FTopLeft.Y + Cy / old;
    M.FMagnify = mag;
    M.FTopLeft = TPoint{ToPixel(mapX - Cx / mag), ToPixel(mapY - Cy / mag)};
    M.Paint();
    return true;
  }

  // Pans by a tenth of the view (at least one map pixel) in direction
  // (Dx, Dy), kept inside the map when ConfinePanToMapImage. Repaints.
  // @return false when the view did not move (at the map's edge).
  static bool PanByTenth(TGeoMap& M, int32_t Dx, int32_t Dy) {
    const int64_t stepX = std::max<int64_t>(1, Round(M.Width() / M.FMagnify / 10));
    const int64_t stepY = std::max<int64_t>(1, Round(M.Height() / M.FMagnify / 10));
    const TPoint old = M.FTopLeft;
    M.FTopLeft = TPoint{ToPixel(static_cast<double>(old.X) + Dx * stepX),
                        ToPixel(static_cast<double>(old.Y) + Dy * stepY)};
    if (M.FConfinePan) M.PanMapToFillWindow();
    if (M.FTopLeft == old) return false;
    M.Paint();
    return true;
  }

  // Acts on a navigation key. @return whether Key is one (Changed: whether
  // the view moved).
  static bool NavigationKey(TGeoMap& M, TKey Key, bool& Changed) {
    const TPoint oldTopLeft = M.FTopLeft;
    const double oldMag = M.FMagnify;
    const double cx = M.Width() / 2.0, cy = M.Height() / 2.0;
    switch (Key) {
      case vkLeft:
        Changed = PanByTenth(M, -1, 0);
        return true;
      case vkRight:
        Changed = PanByTenth(M, 1, 0);
        return true;
      case vkUp:
        Changed = PanByTenth(M, 0, -1);
        return true;
      case vkDown:
        Changed = PanByTenth(M, 0, 1);
        return true;
      case vkPageUp:
      case vkAdd:
        Changed = ZoomAbout(M, kZoomStep, cx, cy);
        return true;
      case vkPageDown:
      case vkSubtract:
        Changed = ZoomAbout(M, 1 / kZoomStep, cx, cy);
        return true;
      case vkHome:
        M.ZoomFitPage();
        Changed = !(M.FTopLeft == oldTopLeft) || M.FMagnify != oldMag;
        return true;
      default:
        return false;
    }
  }

  // "500 m", "2 km", "0.5 m".
  static String LengthLabel(double Metres) {
    char buf[32];
    if (Metres >= 1000)
      std::snprintf(buf, sizeof buf, "%.6g km", Metres / 1000);
    else
      std::snprintf(buf, sizeof buf, "%.6g m", Metres);
    return String(buf, buf + std::char_traits<char>::length(buf));
  }

  // The largest length of the series 1, 2, 5, 10, ... metres not above
  // MaxMetres (> 0).
  static double ScaleBarLength(double MaxMetres) {
    const double nearest = Round125(MaxMetres);
    // 0.45 times a value of the series lies nearest (on the log scale) to the
    // value before it: 1 -> 0.5, 2 -> 1, 5 -> 2.
    return nearest <= MaxMetres ? nearest : Round125(nearest * 0.45);
  }

  static void DrawScaleBar(TGeoMap& M, TCanvas* C);

 private:
  static int32_t ToPixel(double v) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(Round(v), INT32_MIN, INT32_MAX));
  }
};

void TViewExtras::DrawScaleBar(TGeoMap& M, TCanvas* C) {
  constexpr int32_t kMargin = 10, kBarHeight = 6, kSegments = 4;
  const double metresPerPixel = M.FCalib.CalibData().Resolution / M.FMagnify;
  if (C == nullptr || !(metresPerPixel > 0) || !std::isfinite(metresPerPixel)) return;
  TPoint picture{M.Width(), M.Height()};
  ExportPicture(M, picture);
  const double maxPixels = picture.X / 4.0;
  const double length = ScaleBarLength(maxPixels * metresPerPixel);
  const int64_t barPixels = Round(length / metresPerPixel);
  if (!(length > 0) || barPixels < kSegments) return;
  // Canvas coordinates: the picture's corner lies at minus the render offset.
  const int32_t x0 = kMargin - M.FRenderOffset.X;
  const int32_t bottom = picture.Y - kMargin - M.FRenderOffset.Y, top = bottom - kBarHeight;
  const auto x1 = static_cast<int32_t>(x0 + barPixels);  // the bar spans x0..x1
  // A band below the bar has nothing of it.
  if (bottom <= 0) return;

  TPen savedPen;
  TBrush savedBrush;
  TFont savedFont;
  savedPen.Assign(C->Pen());
  savedBrush.Assign(C->Brush());
  savedFont.Assign(C->Font());

  TPen pen;
  pen.SetColor(clBlack);
  C->Pen()->Assign(&pen);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(x0, top, x1 + 1, bottom);
  C->Brush()->SetColor(clBlack);
  for (int32_t k = 0; k < kSegments; k += 2)
    C->FillRect(TRect{static_cast<int32_t>(x0 + barPixels * k / kSegments), top,
                      static_cast<int32_t>(x0 + barPixels * (k + 1) / kSegments), bottom});
  TFont font;  // the default font, black, whatever a render handler left
  C->Font()->Assign(&font);
  C->Brush()->SetColor(clWhite);
  const String label = LengthLabel(length);
  C->TextOut(x0, top - 2 - C->TextHeight(label), label);

  C->Pen()->Assign(&savedPen);
  C->Brush()->Assign(&savedBrush);
  C->Font()->Assign(&savedFont);
}

}  // namespace geomap_detail

using geomap_detail::TViewExtras;

bool TGeoMap::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  // OnMouseWheel and its kin run first; a handler that took the wheel wins.
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!FWheelZoom || FMapImgName.empty() || WheelDelta == 0) return false;
  const double factor =
      std::pow(TViewExtras::kZoomStep, static_cast<double>(WheelDelta) / TViewExtras::kWheelNotch);
  if (TViewExtras::ZoomAbout(*this, factor, MousePos.X, MousePos.Y)) {
    ZoomStateOnStack();
    DoZoomPanEvent();
  }
  return true;
}

void TGeoMap::KeyDown(TKey& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Keys with Ctrl or Alt stay the application's shortcuts.
  if (!FKeyboardNavigation || Key == 0 || FMapImgName.empty() || (Shift & (ssCtrl | ssAlt)) != 0)
    return;
  bool changed = false;
  if (!TViewExtras::NavigationKey(*this, Key, changed)) return;
  if (changed) {
    ZoomStateOnStack();
    DoZoomPanEvent();
  }
  Key = 0;
}

void TGeoMap::DrawScaleBar(TCanvas* Canvas) { TViewExtras::DrawScaleBar(*this, Canvas); }

}  // namespace zyl
