// DrawFrame: single-line and bevelled frames drawn with brush fills, so that
// pen modes and pen positions of the caller stay untouched.
#include "support/zyl_drawframe.h"

namespace zyl {

namespace {

void Ring(TCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b, TColor tl, TColor br) {
  if (r < l || b < t) return;
  TBrush* brush = c->Brush();
  brush->SetColor(tl);
  c->FillRect(Rect(l, t, r, t + 1));  // top, without the top-right corner
  c->FillRect(Rect(l, t, l + 1, b));  // left, without the bottom-left corner
  brush->SetColor(br);
  c->FillRect(Rect(l, b, r + 1, b + 1));  // bottom
  c->FillRect(Rect(r, t, r + 1, b + 1));  // right
}

}  // namespace

void DrawFrame(TCanvas* Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right,
               int32_t Bottom, TColor ColHighlight, TColor ColLight, TColor ColShadow,
               TColor ColDarkShadow, TColor ColFrame) {
  if (Canvas == nullptr || Style == fsNone || Right < Left || Bottom < Top) return;
  TBrush saved;
  saved.Assign(Canvas->Brush());
  struct TRingColors {
    TColor Tl, Br;
  };
  TRingColors outer{ColFrame, ColFrame}, inner{0, 0};
  bool two = true;
  switch (Style) {
    case fsSimple:
      two = false;
      break;
    case fsLowered:
      outer = {ColShadow, ColHighlight}, inner = {ColDarkShadow, ColLight};
      break;
    case fsRaised:
      outer = {ColLight, ColDarkShadow}, inner = {ColHighlight, ColShadow};
      break;
    case fsEmbossed:
      outer = {ColHighlight, ColShadow}, inner = {ColShadow, ColHighlight};
      break;
    case fsEngraved:
      outer = {ColShadow, ColHighlight}, inner = {ColHighlight, ColShadow};
      break;
    default:
      two = false;
      break;
  }
  Ring(Canvas, Left, Top, Right, Bottom, outer.Tl, outer.Br);
  if (two && Right - Left >= 2 && Bottom - Top >= 2)
    Ring(Canvas, Left + 1, Top + 1, Right - 1, Bottom - 1, inner.Tl, inner.Br);
  Canvas->Brush()->Assign(&saved);
}

}  // namespace zyl
