// Landmark captions that keep out of each other's way: where a caption would
// overlap one already drawn in the same picture, only the landmark's symbol
// is drawn. For the viewer's window and snapshots and for zylgeo render.
#pragma once

#include <QRect>
#include <vector>

#include "geomap/zyl_geomap.h"

namespace zyl::cli {

// Leaves out the caption of a landmark where it would overlap a caption
// already drawn in the same picture; the symbol is always drawn. Landmarks
// are drawn in list order, so the earlier ones keep their captions: a whole
// continent of capitals stays legible, and zooming in brings the others
// back. Rotated captions are drawn as they are. The viewer highlights no
// landmark (a highlighted one would be drawn a second time, here as an
// ordinary one).
class TCaptionDeclutter {
 public:
  /// Takes over View's OnDrawLandmark; a handler of OnBeforeRenderData set
  /// before stays and still runs. View must outlive this.
  explicit TCaptionDeclutter(zyl::TGeoMap& View);
  TCaptionDeclutter(const TCaptionDeclutter&) = delete;
  TCaptionDeclutter& operator=(const TCaptionDeclutter&) = delete;

 private:
  // True when the landmark was drawn here (its symbol alone).
  bool Draw(zyl::TCanvas* Canvas, const zyl::TPoint& At, const zyl::TLandMark& LandMark);

  zyl::TGeoMap& FView;
  std::vector<QRect> FPlaced;  // captions drawn in the current picture
};

}  // namespace zyl::cli
