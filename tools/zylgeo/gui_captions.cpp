/*
 * Keeps the landmark captions of one picture from overlapping by hooking two map-view events: the
 * before-render hook empties the list of placed caption boxes for each new picture, and the
 * landmark hook measures each caption and keeps it when its box is free, or else draws the symbol
 * alone. Landmarks therefore compete in drawing order.
 */
#include "tools/zylgeo/gui_captions.h"

#include <algorithm>

#include "geomap/zyl_geomap.h"

namespace zyl::cli {

TCaptionDeclutter::TCaptionDeclutter(zyl::TGeoMap& View) : FView(View) {
  // Every picture starts afresh; the owner's own handler still runs.
  View.SetOnBeforeRenderData(
      [this, previous = View.OnBeforeRenderData()](zyl::TObject* Sender, zyl::TCanvas* Canvas) {
        FPlaced.clear();
        if (previous) previous(Sender, Canvas);
      });
  View.SetOnDrawLandmark(
      [this](zyl::TObject*, bool& Handled, zyl::TCanvas* Canvas, const zyl::TPoint& At,
             const zyl::TLandMark& LandMark) { Handled = Draw(Canvas, At, LandMark); });
}

bool TCaptionDeclutter::Draw(zyl::TCanvas* Canvas, const zyl::TPoint& At,
                             const zyl::TLandMark& LandMark) {
  const zyl::TLMTextProperties& caption = LandMark.Caption;
  const bool inside = At.X > 0 && At.X < FView.Width() && At.Y > 0 && At.Y < FView.Height();
  // Points off the view, empty captions and rotated captions go to the layer's own drawing
  // untouched and take no box in FPlaced.
  if (!inside || caption.Text.Empty() || caption.Direction % 360 != 0) return false;
  zyl::TFont* font = Canvas->Font();
  font->SetSize(caption.Size);
  font->SetStyle(caption.FontStyles);
  font->SetName(caption.FontName);
  const zyl::String text = caption.Text.ToString();
  const int32_t w = Canvas->TextWidth(text), h = Canvas->TextHeight(text);
  // The anchor as the landmark layer places it.
  const int32_t ax = caption.HAlignment == zyl::taRightJustify ? w
                     : caption.HAlignment == zyl::taCenter     ? w / 2
                                                               : 0;
  const int32_t ay = caption.VAlignment == zyl::vaBottom   ? h
                     : caption.VAlignment == zyl::vaCenter ? h / 2
                                                           : 0;
  // With taCenter and a text 40 pixels wide, At.X 100 and dx 0 give a box from x 80 to 120.
  const QRect box(At.X + caption.dx - ax, At.Y + caption.dy - ay, w, h);
  const bool overlaps = std::any_of(FPlaced.begin(), FPlaced.end(),
                                    [&](const QRect& r) { return r.intersects(box); });
  if (!overlaps) {
    FPlaced.push_back(box);
    return false;  // the layer draws symbol and caption
  }
  // An overlapping caption is dropped by drawing only the symbol here and reporting Handled, so
  // the layer draws nothing more for this landmark.
  const zyl::TSymbolProperties& s = LandMark.SymbolProps;
  zyl::DrawLandMarkSymbolOnCanvas(Canvas, At.X, At.Y, s.Kind, s.FGColor, s.BGColor, s.Size,
                                  s.Direction, s.Length, s.Transparent);
  return true;
}

}  // namespace zyl::cli
