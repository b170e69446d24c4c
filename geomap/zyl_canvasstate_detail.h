// The drawing state of a canvas kept across an application's handler.
#pragma once

#include "platform/vcl/zyl_canvas.h"
#include "platform/vcl/zyl_graphics.h"

namespace zyl::geomap_detail {

/// Takes the pen, brush, font, copy mode and stretch mode of a canvas and
/// gives them back when it goes out of scope, also when the handler it
/// guards throws. The view's own drawing sets only what it needs, so
/// whatever a handler leaves on the canvas would otherwise show in the
/// graticule, symbols and captions drawn after it, in this picture and the
/// next ones.
class TCanvasStateGuard {
 public:
  explicit TCanvasStateGuard(TCanvas* Canvas)
      : FCanvas(Canvas), FCopyMode(Canvas->CopyMode()), FStretchMode(Canvas->StretchMode()) {
    FPen.Assign(Canvas->Pen());
    FBrush.Assign(Canvas->Brush());
    FFont.Assign(Canvas->Font());
  }
  ~TCanvasStateGuard() {
    FCanvas->Pen()->Assign(&FPen);
    FCanvas->Brush()->Assign(&FBrush);
    FCanvas->Font()->Assign(&FFont);
    FCanvas->SetCopyMode(FCopyMode);
    FCanvas->SetStretchMode(FStretchMode);
  }
  TCanvasStateGuard(const TCanvasStateGuard&) = delete;
  TCanvasStateGuard& operator=(const TCanvasStateGuard&) = delete;

 private:
  TCanvas* FCanvas;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TCopyMode FCopyMode;
  TStretchMode FStretchMode;
};

}  // namespace zyl::geomap_detail
