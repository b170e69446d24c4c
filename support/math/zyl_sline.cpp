// TSLine: parametric line P(t) = P1 + t·(P2 - P1), clipped to a box by
// narrowing the interval of t axis by axis.
#include "support/zyl_sline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zyl {

bool TSLine::LineFrom2Points(double x1, double y1, double x2, double y2) {
  FDefined = std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) &&
             (x1 != x2 || y1 != y2);
  FX = x1;
  FY = y1;
  FDx = x2 - x1;
  FDy = y2 - y1;
  // A difference of finite values can still overflow.
  if (!std::isfinite(FDx) || !std::isfinite(FDy)) FDefined = false;
  return FDefined;
}

namespace {

enum TAxis { axNone, axX, axY };

// One end of the clipped interval: its parameter and the box edge that set it.
struct TEnd {
  double t;
  TAxis Axis = axNone;
  double Edge = 0;
};

}  // namespace

bool TSLine::ClipBox(double Left, double Top, double Right, double Bottom, double& x1, double& y1,
                     double& x2, double& y2) const {
  if (!FDefined) return false;
  if (!std::isfinite(Left) || !std::isfinite(Top) || !std::isfinite(Right) ||
      !std::isfinite(Bottom)) {
    return false;
  }
  const double XMin = std::min(Left, Right), XMax = std::max(Left, Right);
  const double YMin = std::min(Top, Bottom), YMax = std::max(Top, Bottom);

  constexpr double kInf = std::numeric_limits<double>::infinity();
  TEnd Enter{-kInf}, Leave{kInf};
  // Narrows [Enter.t, Leave.t] to where P + t·D lies in [Lo, Hi]; false when a
  // line parallel to this axis lies outside the slab.
  auto Narrow = [&](double P, double D, double Lo, double Hi, TAxis Axis) {
    if (D == 0) return P >= Lo && P <= Hi;
    double ta = (Lo - P) / D, tb = (Hi - P) / D;
    double ea = Lo, eb = Hi;
    if (ta > tb) {
      std::swap(ta, tb);
      std::swap(ea, eb);
    }
    if (ta > Enter.t) Enter = {ta, Axis, ea};
    if (tb < Leave.t) Leave = {tb, Axis, eb};
    return true;
  };
  if (!Narrow(FX, FDx, XMin, XMax, axX) || !Narrow(FY, FDy, YMin, YMax, axY)) return false;
  if (Enter.t > Leave.t) return false;

  // Put the end exactly on its edge and solve for the other coordinate there,
  // rather than evaluating P + t·D, which would miss the edge by rounding.
  auto EndPoint = [&](const TEnd& E, double& x, double& y) {
    if (E.Axis == axX) {
      x = E.Edge;
      y = std::clamp(FY + (E.Edge - FX) * FDy / FDx, YMin, YMax);
    } else {
      y = E.Edge;
      x = std::clamp(FX + (E.Edge - FY) * FDx / FDy, XMin, XMax);
    }
  };
  // The direction is non-zero, so both ends were set by some edge.
  EndPoint(Enter, x1, y1);
  EndPoint(Leave, x2, y2);
  return true;
}

}  // namespace zyl
