// TSLine: an infinite straight line in the plane and its clipping to an
// axis-parallel box, as used to draw grid lines across a view.
#pragma once

#include "platform/rtl/zyl_export.h"

namespace zyl {

/// Straight line through two points, unbounded in both directions.
///
/// A plain value type: created without owner, freed by its creator. A new
/// line is undefined until LineFrom2Points gives it two distinct points.
class ZYL_API TSLine {
 public:
  /// Sets the line through (x1, y1) and (x2, y2); its direction runs from the
  /// first point to the second. Result: true when the line is defined; false
  /// (and the line undefined) when the points are equal or not finite.
  bool LineFrom2Points(double x1, double y1, double x2, double y2);

  /// True when the last LineFrom2Points got two distinct finite points.
  bool Defined() const noexcept { return FDefined; }

  /// Part of the line inside the closed box with the corners (Left, Top) and
  /// (Right, Bottom); the corners may come in either order on each axis
  /// (screen coordinates with Top < Bottom, or map coordinates with Top >
  /// Bottom). The box includes its edges: a line along an edge yields that
  /// whole edge, and a line that only touches a corner yields that corner as
  /// both end points (which rounding may turn into a miss).
  ///
  /// x1, y1, x2, y2 (out): the end points of that part, ordered along the
  /// line's direction; an end on a box edge has that edge's coordinate
  /// exactly, and both lie within the box. Result: true when the line meets
  /// the box; false, with the outputs unchanged, when it misses it, when the
  /// line is undefined or when a box coordinate is not finite.
  bool ClipBox(double Left, double Top, double Right, double Bottom, double& x1, double& y1,
               double& x2, double& y2) const;

 private:
  double FX = 0;  // a point of the line
  double FY = 0;
  double FDx = 0;  // direction, not normalised
  double FDy = 0;
  bool FDefined = false;
};

}  // namespace zyl
