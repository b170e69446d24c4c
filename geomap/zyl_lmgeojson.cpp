#include "geomap/zyl_lmexchange.h"

namespace zyl {}  // namespace zyl
