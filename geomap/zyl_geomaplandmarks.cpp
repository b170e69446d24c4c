// PLACEHOLDER: the landmark layer, replaced by its owner's implementation.
#include "geomap/zyl_geomap.h"

namespace zyl {

void TGeoMap::DrawLandmarkLayer(TCanvas* Canvas) {
  if (FOnDataRendered) FOnDataRendered(this, Canvas);
}

}  // namespace zyl
