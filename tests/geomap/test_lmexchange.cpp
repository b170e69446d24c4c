#include <gtest/gtest.h>

#include "geomap/zyl_lmexchange.h"
