// TGeoMap navigation: the conversions between control and map-image
// pixels, the view setters, centring, confining the view to the map, and
// the zoom history (a ring of the last 16 views).
#include <algorithm>
#include <cmath>

#include "geomap/zyl_geomap.h"

namespace zyl {

namespace {
constexpr int32_t kZoomSlots = 16;

int32_t ClampToInt(int64_t v) noexcept {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t RoundToInt(double v) noexcept { return ClampToInt(Round(v)); }

// Round(v) - Offset within int32. Rounded first, so that the canvas of a
// picture drawn in parts gets the same pixels as the whole picture.
int32_t ShiftedPixel(double v, int32_t Offset) noexcept {
  constexpr int64_t kFar = int64_t{1} << 40;
  return ClampToInt(std::clamp<int64_t>(Round(v), -kFar, kFar) - Offset);
}

bool IsEmpty(const TgmZoomStackEntry& e) noexcept {
  return e.Left == 0 && e.Top == 0 && e.MagF == 0;
}
}  // namespace

// FRenderOffset places the canvas being drawn within the whole picture (0
// for the window), so both conversions work in the canvas's own pixels.
TPoint TGeoMap::ControlToMapImage(TPoint APoint) const noexcept {
  const double x = static_cast<double>(APoint.X) + FRenderOffset.X;
  const double y = static_cast<double>(APoint.Y) + FRenderOffset.Y;
  return TPoint{ClampToInt(int64_t{RoundToInt(x / FMagnify)} + FTopLeft.X),
                ClampToInt(int64_t{RoundToInt(y / FMagnify)} + FTopLeft.Y)};
}

TPoint TGeoMap::MapImageToControl(TPoint APoint) const noexcept {
  return TPoint{
      ShiftedPixel((static_cast<double>(APoint.X) - FTopLeft.X) * FMagnify, FRenderOffset.X),
      ShiftedPixel((static_cast<double>(APoint.Y) - FTopLeft.Y) * FMagnify, FRenderOffset.Y)};
}

void TGeoMap::SetMagnification(double Value) {
  // Every conversion divides by the magnification: zero, negative and
  // non-finite values would make the view meaningless.
  if (!(Value > 0) || !std::isfinite(Value)) return;
  FMagnify = Value;
  Paint();
}

void TGeoMap::SetTopLeft(TPoint Value) {
  FTopLeft = Value;
  Paint();
}

void TGeoMap::ZoomFitPage() {
  if (FMapImgWidth <= 0 || FMapImgHeight <= 0) return;
  const double byHeight = static_cast<double>(Height()) / FMapImgHeight;
  const double byWidth = static_cast<double>(Width()) / FMapImgWidth;
  const double mag = byHeight < byWidth ? byHeight : byWidth;
  if (mag > 0) FMagnify = mag;
  SetTopLeft(TPoint{0, 0});
}

void TGeoMap::BringMapPixelToCenter(TPoint APoint) {
  FTopLeft = TPoint{ClampToInt(int64_t{APoint.X} - RoundToInt(Width() / FMagnify / 2)),
                    ClampToInt(int64_t{APoint.Y} - RoundToInt(Height() / FMagnify / 2))};
  PanMapToFillWindow();
  Paint();
}

void TGeoMap::BringLocationToCenter(double Latitude, double Longitude) {
  int32_t x = 0, y = 0;
  if (!FCalib.CalcPixelCoords(Latitude, Longitude, x, y)) return;
  const int32_t a = RoundToInt(Width() / FMagnify / 2);
  const int32_t b = RoundToInt(Height() / FMagnify / 2);
  int64_t c = static_cast<int64_t>(x) - a;
  int64_t d = static_cast<int64_t>(y) - b;
  const int64_t maxC = static_cast<int64_t>(GrafBmp->Width()) - 2 * static_cast<int64_t>(a);
  const int64_t maxD = static_cast<int64_t>(GrafBmp->Height()) - 2 * static_cast<int64_t>(b);
  if (c > maxC) c = maxC;
  if (d > maxD) d = maxD;
  FTopLeft = TPoint{static_cast<int32_t>(c < 0 ? 0 : c), static_cast<int32_t>(d < 0 ? 0 : d)};
  Paint();
}

void TGeoMap::PanMapToFillWindow() {
  const double maxX = FMapImgWidth - Width() / FMagnify;
  const double maxY = FMapImgHeight - Height() / FMagnify;
  if (FTopLeft.X > maxX) FTopLeft.X = RoundToInt(maxX);
  if (FTopLeft.Y > maxY) FTopLeft.Y = RoundToInt(maxY);
  if (FTopLeft.X < 0) FTopLeft.X = 0;
  if (FTopLeft.Y < 0) FTopLeft.Y = 0;
}

void TGeoMap::ZoomStateOnStack() {
  if ((ComponentState() & csLoading) != 0) return;
  FZoomStack[static_cast<size_t>(FZStackPoi - 1)] =
      TgmZoomStackEntry{FTopLeft.X, FTopLeft.Y, FMagnify};
  FZStackPoi = FZStackPoi % kZoomSlots + 1;
}

void TGeoMap::ClearZoomHistory() {
  FZoomStack.fill(TgmZoomStackEntry{});
  FZStackPoi = 1;
  ZoomStateOnStack();
}

TgmZoomStackEntry TGeoMap::ZoomStack(int32_t StackIx) const noexcept {
  if (StackIx < -(kZoomSlots - 1) || StackIx > 0) return TgmZoomStackEntry{};
  int32_t slot = FZStackPoi + StackIx - 1;
  if (slot < 1) slot += kZoomSlots;
  return FZoomStack[static_cast<size_t>(slot - 1)];
}

void TGeoMap::ZoomHistory(int32_t Index) {
  if (Index < -(kZoomSlots - 1) || Index > 0) return;
  const TgmZoomStackEntry e = ZoomStack(Index);
  if (IsEmpty(e) || !(e.MagF > 0)) return;
  FTopLeft = TPoint{e.Left, e.Top};
  FMagnify = e.MagF;
  Paint();
}

void TGeoMap::DoZoomPanEvent() {
  if (FOnZoomPan) FOnZoomPan(this);
}

}  // namespace zyl
