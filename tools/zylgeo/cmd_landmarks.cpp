// zylgeo landmarks convert / info: landmark files of every format the
// library reads (landmark XML, GPX, GeoJSON).
#include "geomap/zyl_lmexchange.h"
#include "tools/zylgeo/cli.h"
