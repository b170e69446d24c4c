// TGeoMap mouse interaction: panning, zooming with a rectangle or by
// dragging, the rubber-band line, the select rectangle and the modal mouse
// box. Feedback figures go straight onto the control's canvas in
// exclusive-or mode: the canvas sets every pixel of a figure once, so
// drawing the same figure again restores the picture exactly, and a repaint
// removes whatever is left.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geomap/zyl_calpixel_detail.h"
#include "geomap/zyl_geomap.h"
#include "support/zyl_math1.h"

namespace zyl {

namespace geomap_detail {

using calib_detail::RoundPix;

class TViewMouse {
 public:
  // Each drag-zoom step multiplies the magnification by at least this: a
  // downward drag of about the control's height would otherwise make the
  // factor zero or negative, and every conversion divides by the
  // magnification.
  static constexpr double kMinZoomDragFactor = 0.1;

  static bool Inside(const TGeoMap& m, int32_t X, int32_t Y) noexcept {
    return X >= 0 && X <= m.Width() && Y >= 0 && Y <= m.Height();
  }

  // Rectangle from corner (X1, Y1) to corner (X2, Y2), dotted for the select
  // rectangle; drawn twice it leaves the surface as it was.
  static void XorRect(TGeoMap& m, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Dotted) {
    TCanvas* c = m.Canvas();
    BeginFeedback(c, Dotted);
    c->Rectangle(X1, Y1, X2, Y2);
    EndFeedback(c);
  }

  static void XorLine(TGeoMap& m, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    TCanvas* c = m.Canvas();
    BeginFeedback(c, false);
    c->MoveTo(X1, Y1);
    c->LineTo(X2, Y2);
    EndFeedback(c);
  }

  // Anchors of a pan or drag-zoom drag: its first move with the left button.
  static void TakeDragAnchors(TGeoMap& m, int32_t X, int32_t Y) noexcept {
    m.MouseAnchorX = X;
    m.MouseAnchorY = Y;
    m.FTopLeftXAnchor = m.FTopLeft.X;
    m.FTopLeftYAnchor = m.FTopLeft.Y;
  }

  static void PanMove(TGeoMap& m, TMouseActMode Mode, int32_t X, int32_t Y) {
    if (!Inside(m, X, Y)) return;
    if (Mode != maPanVert)
      m.FTopLeft.X =
          Offset(m.FTopLeftXAnchor, (m.MouseAnchorX - static_cast<double>(X)) / m.FMagnify);
    if (Mode != maPanHoriz)
      m.FTopLeft.Y =
          Offset(m.FTopLeftYAnchor, (m.MouseAnchorY - static_cast<double>(Y)) / m.FMagnify);
    if (m.FConfinePan) m.PanMapToFillWindow();
    m.Paint();
    m.DoZoomPanEvent();
  }

  // Zooms about the map-image pixel at the window centre; the anchor stays
  // where the drag began, so each move event applies its factor again.
  static void ZoomDragMove(TGeoMap& m, int32_t X, int32_t Y) {
    const int32_t w = m.Width(), h = m.Height();
    if (!Inside(m, X, Y) || w <= 0 || h <= 0) return;
    const int32_t cx = Offset(m.FTopLeft.X, w / m.FMagnify / 2);
    const int32_t cy = Offset(m.FTopLeft.Y, h / m.FMagnify / 2);
    const double factor = 1 - 0.05 * (m.MouseAnchorX - static_cast<double>(X)) / w +
                          (m.MouseAnchorY - static_cast<double>(Y)) / h;
    const double mag = m.FMagnify * std::max(factor, kMinZoomDragFactor);
    if (!(mag > 0) || !std::isfinite(mag)) return;  // underflow or overflow after many steps
    m.FMagnify = mag;
    m.FTopLeft = TPoint{Offset(cx, -static_cast<double>(RoundPix(w / mag / 2))),
                        Offset(cy, -static_cast<double>(RoundPix(h / mag / 2)))};
    m.Paint();
    m.DoZoomPanEvent();
  }

  static void ZoomWindowRelease(TGeoMap& m, TMouseButton Button, int32_t X, int32_t Y) {
    if (Button == mbMiddle) return;  // the rectangle stays active
    // Erased on every release: a rectangle that zooms nothing (or a repaint
    // held back by SuppressPaint) would otherwise stay on the screen.
    XorRect(m, m.FWindAnchorX, m.FWindAnchorY, m.FWindOldCornerX, m.FWindOldCornerY, false);
    m.FZoomState = zsIdle;
    if (Button != mbLeft) return;
    if (m.FWindAnchorX == m.FWindOldCornerX || m.FWindAnchorY == m.FWindOldCornerY) return;
    if (X < m.FWindAnchorX) ExChange(X, m.FWindAnchorX);
    if (Y < m.FWindAnchorY) ExChange(Y, m.FWindAnchorY);
    const TPoint p1 = m.ControlToMapImage(TPoint{m.FWindAnchorX, m.FWindAnchorY});
    const TPoint p2 = m.ControlToMapImage(TPoint{X, Y});
    if (p1.X == p2.X || p1.Y == p2.Y) return;  // one image pixel wide: nothing to zoom to
    const double dx = std::abs(static_cast<double>(p2.X) - p1.X),
                 dy = std::abs(static_cast<double>(p2.Y) - p1.Y);
    // The whole rectangle fits: it fills the window along its relatively
    // longer side and is centred along the other.
    const double mag = std::min(m.Width() / dx, m.Height() / dy);
    if (!(mag > 0) || !std::isfinite(mag)) return;  // a control without area
    m.FMagnify = mag;
    m.FTopLeft = TPoint{Offset(p1.X, (static_cast<double>(p2.X) - p1.X - m.Width() / mag) / 2),
                        Offset(p1.Y, (static_cast<double>(p2.Y) - p1.Y - m.Height() / mag) / 2)};
    m.Paint();
    m.DoZoomPanEvent();
  }

  static void SelectRectRelease(TGeoMap& m, int32_t X, int32_t Y) {
    m.FSelectRectOn = false;
    XorRect(m, m.FWindAnchorX, m.FWindAnchorY, m.FWindOldCornerX, m.FWindOldCornerY, true);
    const TPoint p1 = m.ControlToMapImage(TPoint{m.FWindAnchorX, m.FWindAnchorY});
    const TPoint p2 = m.ControlToMapImage(TPoint{X, Y});
    // Stops at the first position the calibration cannot convert.
    double geo[4] = {};
    bool valid = true;
    const TPoint* pts[2] = {&p1, &p2};
    for (int i = 0; i < 2 && valid; ++i) {
      geo[2 * i] = m.FCalib.CalcLongitude(*pts[i], valid);
      if (valid) geo[2 * i + 1] = m.FCalib.CalcLatitude(*pts[i], valid);
    }
    if (!m.FOnSelectRect) return;
    if (valid)
      m.FOnSelectRect(&m, 1, geo[0], geo[1], geo[2], geo[3]);
    else
      m.FOnSelectRect(&m, 0, p1.X, p1.Y, p2.X, p2.Y);
  }

  static void RaiseRubberBand(TGeoMap& m, const TOnRubberBandActionEvent& Event, TPoint P) {
    if (Event) Event(&m, P);
  }

  // ---- the running mouse boxes ----------------------------------------------
  // MouseBox runs a nested loop on the GUI thread; this list knows which
  // controls are inside one (a second call is refused) and whether the
  // box's rectangle is on the screen, so that an abort can erase it.

  struct TBoxRun {
    const TGeoMap* Map;
    bool FigureShown;
  };

  static std::vector<TBoxRun>& BoxRuns() {
    static std::vector<TBoxRun> runs;
    return runs;
  }

  static TBoxRun* BoxRunOf(const TGeoMap& m) {
    for (TBoxRun& r : BoxRuns())
      if (r.Map == &m) return &r;
    return nullptr;
  }

  static void SetBoxFigureShown(const TGeoMap& m, bool Shown) {
    if (TBoxRun* r = BoxRunOf(m)) r->FigureShown = Shown;
  }

  // Leaves a control's mouse box: erases a rectangle still shown (the box
  // was aborted or the input ended mid-drag), state mbsIdle, the mouse mode
  // restored. Runs on every way out, exceptions of event handlers included.
  class TBoxScope {
   public:
    explicit TBoxScope(TGeoMap& m) : FMap(m), FSavedAction(m.FMouseAction) {
      BoxRuns().push_back(TBoxRun{&m, false});
      m.FMouseAction = maNone;
      m.FMouseBoxState = mbsArmed;
    }
    ~TBoxScope() {
      auto& runs = BoxRuns();
      const auto it = std::find_if(runs.begin(), runs.end(),
                                   [this](const TBoxRun& r) { return r.Map == &FMap; });
      if (it != runs.end()) {
        if (it->FigureShown)
          XorRect(FMap, FMap.FMouseBoxX1, FMap.FMouseBoxY1, FMap.FWindOldCornerX,
                  FMap.FWindOldCornerY, false);
        runs.erase(it);
      }
      FMap.FMouseBoxState = mbsIdle;
      FMap.FMouseAction = FSavedAction;
    }
    TBoxScope(const TBoxScope&) = delete;
    TBoxScope& operator=(const TBoxScope&) = delete;

   private:
    TGeoMap& FMap;
    TMouseActMode FSavedAction;
  };

 private:
  // Base + Round(Delta), limited to the 32-bit range. Rounding the delta
  // alone matters: half to even depends on the parity of the rounded value.
  static int32_t Offset(int32_t Base, double Delta) noexcept {
    const int64_t v = int64_t{Base} + RoundPix(Delta);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }

  static void BeginFeedback(TCanvas* c, bool Dotted) {
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetStyle(Dotted ? psDot : psSolid);
    c->Brush()->SetStyle(bsClear);
  }

  static void EndFeedback(TCanvas* c) {
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetStyle(psSolid);
    c->Brush()->SetStyle(bsSolid);
  }
};

}  // namespace geomap_detail

using geomap_detail::TViewMouse;

void TGeoMap::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TPoint p = ControlToMapImage(TPoint{X, Y});
  FLastMClickPosX = p.X;
  FLastMClickPosY = p.Y;

  if (FMouseBoxState == mbsArmed) {
    if (Button == mbRight) {
      FMouseBoxState = mbsIdle;
    } else {
      FMouseBoxX1 = FWindOldCornerX = X;
      FMouseBoxY1 = FWindOldCornerY = Y;
      FMouseBoxState = mbsDragging;
      TViewMouse::SetBoxFigureShown(*this, true);
    }
  }

  const bool left = Button == mbLeft;
  switch (FMouseAction) {
    case maZoomWindow:
      if (FZoomState == zsIdle && left && TViewMouse::Inside(*this, X, Y)) {
        FZoomState = zsDragging;
        FWindAnchorX = FWindOldCornerX = X;
        FWindAnchorY = FWindOldCornerY = Y;
      }
      break;
    case maSelectRect:
      if (left) {
        FWindAnchorX = FWindOldCornerX = X;
        FWindAnchorY = FWindOldCornerY = Y;
        FSelectRectOn = true;
        TViewMouse::RaiseRubberBand(*this, FOnBeginRubberBand, p);
      }
      break;
    case maRubberBand:
      if (!left) break;
      if ((Shift & ssCtrl) != 0 && FRubberBandOn) {
        TViewMouse::RaiseRubberBand(*this, FOnContinueRubberBand, p);
        // The segment drawn so far stays and ends exactly at the click (the
        // last move may have been elsewhere); the next one starts there.
        TViewMouse::XorLine(*this, FRubberBAnchorX, FRubberBAnchorY, FRubberBandOldX,
                            FRubberBandOldY);
        TViewMouse::XorLine(*this, FRubberBAnchorX, FRubberBAnchorY, X, Y);
        FRubberBAnchorX = FRubberBandOldX = X;
        FRubberBAnchorY = FRubberBandOldY = Y;
        break;
      }
      FRubberBandOn = !FRubberBandOn;
      if (FRubberBandOn) {
        TViewMouse::RaiseRubberBand(*this, FOnBeginRubberBand, p);
        FRubberBAnchorX = FRubberBandOldX = X;
        FRubberBAnchorY = FRubberBandOldY = Y;
      } else {
        TViewMouse::XorLine(*this, FRubberBAnchorX, FRubberBAnchorY, FRubberBandOldX,
                            FRubberBandOldY);
        TViewMouse::RaiseRubberBand(*this, FOnEndRubberBand, p);
      }
      break;
    default:
      break;
  }

  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TGeoMap::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TPoint p = ControlToMapImage(TPoint{X, Y});
  FLastMMousePosX = p.X;
  FLastMMousePosY = p.Y;

  if (FMouseBoxState == mbsDragging) {
    X = std::clamp(X, 1, std::max(1, Width()));
    Y = std::clamp(Y, 1, std::max(1, Height()));
    TViewMouse::XorRect(*this, FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
    TViewMouse::XorRect(*this, FMouseBoxX1, FMouseBoxY1, X, Y, false);
    FWindOldCornerX = X;
    FWindOldCornerY = Y;
  }

  const bool left = (Shift & ssLeft) != 0;
  switch (FMouseAction) {
    case maPan:
    case maPanHoriz:
    case maPanVert:
    case maZoomDrag:
      if (!left) {
        FLButtonWasDown = false;
        break;
      }
      if (!FLButtonWasDown)
        TViewMouse::TakeDragAnchors(*this, X, Y);
      else if (FMouseAction == maZoomDrag)
        TViewMouse::ZoomDragMove(*this, X, Y);
      else
        TViewMouse::PanMove(*this, FMouseAction, X, Y);
      FLButtonWasDown = true;
      break;
    case maRubberBand:
      if (FRubberBandOn) {
        TViewMouse::XorLine(*this, FRubberBAnchorX, FRubberBAnchorY, FRubberBandOldX,
                            FRubberBandOldY);
        TViewMouse::XorLine(*this, FRubberBAnchorX, FRubberBAnchorY, X, Y);
        FRubberBandOldX = X;
        FRubberBandOldY = Y;
      }
      break;
    case maZoomWindow:
    case maSelectRect: {
      const bool dotted = FMouseAction == maSelectRect;
      if (dotted ? !(FSelectRectOn && left) : FZoomState != zsDragging) break;
      X = std::clamp(X, 0, std::max(0, Width()));
      Y = std::clamp(Y, 0, std::max(0, Height()));
      TViewMouse::XorRect(*this, FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY,
                          dotted);
      TViewMouse::XorRect(*this, FWindAnchorX, FWindAnchorY, X, Y, dotted);
      FWindOldCornerX = X;
      FWindOldCornerY = Y;
      break;
    }
    default:
      break;
  }

  TCustomControl::MouseMove(Shift, X, Y);
}

void TGeoMap::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);

  if (FMouseBoxState == mbsDragging) {
    if (Button == mbRight) {
      FMouseBoxState = mbsIdle;
    } else {
      FMouseBoxX2 = X;
      FMouseBoxY2 = Y;
      FMouseBoxState = mbsDone;
    }
    TViewMouse::XorRect(*this, FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
    TViewMouse::SetBoxFigureShown(*this, false);
  }

  // A select rectangle ends only if one was started: a release after a press
  // in another mode has no anchor and no figure to erase.
  if (FMouseAction == maSelectRect && Button == mbLeft && FSelectRectOn)
    TViewMouse::SelectRectRelease(*this, X, Y);

  if (FMouseAction == maZoomWindow && FZoomState == zsDragging)
    TViewMouse::ZoomWindowRelease(*this, Button, X, Y);

  switch (FMouseAction) {
    case maPan:
    case maPanHoriz:
    case maPanVert:
    case maZoomDrag:
      // The next press starts a new drag even without a move in between.
      if (Button == mbLeft) FLButtonWasDown = false;
      ZoomStateOnStack();
      break;
    default:
      break;
  }
}

bool TGeoMap::MouseBox(int32_t& xLo, int32_t& yLo, int32_t& xHi, int32_t& yHi) {
  if (TViewMouse::BoxRunOf(*this) != nullptr) return false;  // called from inside its own loop
  bool done = false;
  {
    TViewMouse::TBoxScope scope(*this);
    while (FMouseBoxState == mbsArmed || FMouseBoxState == mbsDragging)
      if (!Application->HandleMessage()) FMouseBoxState = mbsIdle;  // no input can ever come
    done = FMouseBoxState == mbsDone;
  }
  if (!done) return false;
  xLo = std::min(FMouseBoxX1, FMouseBoxX2);
  xHi = std::max(FMouseBoxX1, FMouseBoxX2);
  yLo = std::min(FMouseBoxY1, FMouseBoxY2);
  yHi = std::max(FMouseBoxY1, FMouseBoxY2);
  return true;
}

}  // namespace zyl
