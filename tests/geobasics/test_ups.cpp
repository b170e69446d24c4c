// Universal Polar Stereographic, both directions.
#include <gtest/gtest.h>

#include <cmath>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"

namespace zyl {
namespace {

// Same π constant as used for the degree-to-radian conversion in the round trip.
constexpr double kPi = 3.14159265358979323846;

// Non-exact values are checked to half a unit of their fourth decimal. Points on the grid axes and
// at the poles must hit 2 000 000 exactly. Longitude 180 must give the same exact easting as −180.
TEST(LatLongToUPS, PublishedValuesAndExactAxes) {
  struct Case {
    double Lat, Lon;
    double Easting, Northing;
    bool ExactE, ExactN;  // the value must be exactly as given, not merely close
  };
  const Case cases[] = {
      {85, 30, 2277728.6957, 1518959.7883, false, false},
      {-85, 30, 2277728.6957, 2481040.2117, false, false},
      {84, -180, 2000000, 2666727.7037, true, false},
      {84, 180, 2000000, 2666727.7037, true, false},  // normalised to -180
      {84, 90, 2666727.7037, 2000000, false, true},
      {84, -90, 1333272.2963, 2000000, false, true},
      {-84, 90, 2666727.7037, 2000000, false, true},
      {90, 0, 2000000, 2000000, true, true},
      {90, 123, 2000000, 2000000, true, true},
      {-90, -45, 2000000, 2000000, true, true},
  };
  for (const Case& c : cases) {
    double e, n;
    LatLongToUPS(c.Lat, c.Lon, gelWGS84, e, n);
    if (c.ExactE) {
      EXPECT_EQ(e, c.Easting) << c.Lat << ", " << c.Lon;
    } else {
      EXPECT_NEAR(e, c.Easting, 0.5e-4) << c.Lat << ", " << c.Lon;
    }
    if (c.ExactN) {
      EXPECT_EQ(n, c.Northing) << c.Lat << ", " << c.Lon;
    } else {
      EXPECT_NEAR(n, c.Northing, 0.5e-4) << c.Lat << ", " << c.Lon;
    }
  }
}

TEST(LatLongToUPS, LongitudeNormalisedOnce) {
  struct Case {
    double Lon, Same;
  };
  // Each pair differs by a multiple of 360 and must project bitwise equal. For example, 390 shifts
  // once to 30 and −190 to 170.
  const Case cases[] = {{390, 30}, {-190, 170}, {180, -180}, {540, 180}};
  for (const Case& c : cases) {
    double e1, n1, e2, n2;
    LatLongToUPS(-87.5, c.Lon, gelClrk66, e1, n1);
    LatLongToUPS(-87.5, c.Same, gelClrk66, e2, n2);
    EXPECT_EQ(e1, e2) << c.Lon;
    EXPECT_EQ(n1, n2) << c.Lon;
  }
}

// detail::UPSToLatLongSteps also reports how many Newton steps were taken. Starting from the
// projected easting and northing, one to four steps must reach 1e-9°. The public UPSToLatLong must
// give bitwise the same answer.
TEST(UPSToLatLong, InvertsPublishedPointsInFourSteps) {
  struct Case {
    double Easting, Northing;
    bool South;
    double Lat, Lon;
  };
  const Case cases[] = {
      {2277728.6957, 1518959.7883, false, 85, 30},
      {2277728.6957, 2481040.2117, true, -85, 30},
  };
  for (const Case& c : cases) {
    // Take the projected values, not the rounded ones, to check to 1e-9 degrees.
    double e, n, lat, lon;
    int32_t steps = 0;
    LatLongToUPS(c.Lat, c.Lon, gelWGS84, e, n);
    ASSERT_NEAR(e, c.Easting, 0.5e-4);
    ASSERT_NEAR(n, c.Northing, 0.5e-4);
    detail::UPSToLatLongSteps(e, n, c.South, gelWGS84, lat, lon, steps);
    EXPECT_NEAR(lat, c.Lat, 1e-9);
    EXPECT_NEAR(lon, c.Lon, 1e-9);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 4);
    double lat2, lon2;
    UPSToLatLong(e, n, c.South, gelWGS84, lat2, lon2);
    EXPECT_EQ(lat2, lat);
    EXPECT_EQ(lon2, lon);
  }
}

// At the projection centre, the pole must come back exactly after one step. The expected
// longitudes are what atan2(0, −0.0) = π gives in the north and atan2(0, 0) = 0 in the south.
TEST(UPSToLatLong, Poles) {
  struct Case {
    bool South;
    double Lat, Lon;
  };
  for (const Case& c : {Case{false, 90, 180}, Case{true, -90, 0}}) {
    double lat, lon;
    int32_t steps = 0;
    detail::UPSToLatLongSteps(2000000, 2000000, c.South, gelWGS84, lat, lon, steps);
    EXPECT_EQ(lat, c.Lat);
    EXPECT_EQ(lon, c.Lon);
    EXPECT_EQ(steps, 1);
  }
}

// The grid has 41 latitudes from 60 to 90 in 0.75° steps and 32 longitudes 11.25° apart, on both
// caps and three ellipsoids including a sphere. Longitude error is weighted by cos(lat), so at the
// pole it counts for nothing.
TEST(UPSToLatLong, RoundTripsOverBothCaps) {
  for (TGeoEllipsoid ell : {gelWGS84, gelInt24, gelAuthSph}) {
    double worstLat = 0, worstGround = 0;
    for (int i = 0; i <= 40; ++i) {
      const double lat = 60 + i * 0.75;
      for (int j = 0; j < 32; ++j) {
        const double lon = -180 + j * 11.25;
        for (double sign : {1.0, -1.0}) {
          double e, n, lat2, lon2;
          LatLongToUPS(sign * lat, lon, ell, e, n);
          UPSToLatLong(e, n, sign < 0, ell, lat2, lon2);
          worstLat = std::max(worstLat, std::fabs(lat2 - sign * lat));
          // Longitude matters on the ground by the parallel's radius; +-180 are one.
          const double dlon = std::remainder(lon2 - lon, 360.0);
          worstGround = std::max(worstGround, std::fabs(dlon) * std::cos(lat * kPi / 180));
        }
      }
    }
    EXPECT_LT(worstLat, 1e-9) << static_cast<int>(ell);
    EXPECT_LT(worstGround, 1e-9) << static_cast<int>(ell);
  }
}

}  // namespace
}  // namespace zyl
