// Geographic <-> geocentric coordinates: published values, round trips over
// quadrants, heights and ellipsoids, and the polar axis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geobasics/zyl_geobasics.h"

namespace zyl {
namespace {

TEST(GeoToCartesian, PublishedPointAndBack) {
  double x = 0, y = 0, z = 0;
  GeoToCartesian(52, 5, 100, gelWGS84, x, y, z);
  EXPECT_NEAR(x, 3920048.085972489, 1e-8);
  EXPECT_NEAR(y, 342959.76799908944, 1e-8);
  EXPECT_NEAR(z, 5002882.1465578005, 1e-8);
  double lat = 0, lon = 0, h = 0;
  CartesianToGeo(x, y, z, gelWGS84, lat, lon, h);
  EXPECT_NEAR(lat, 52, 1e-11);
  EXPECT_NEAR(lon, 5, 1e-11);
  EXPECT_NEAR(h, 100, 1e-6);
}

TEST(GeoToCartesian, AxesOfTheFrame) {
  // Equator at 0 and 90 E lies on X and Y at distance a; the pole on Z at b.
  const double a = GeoEllipsoidData[gelInt24].SemiMajor;
  const double b = GeoEllipsoidData[gelInt24].SemiMinor;
  double x = 0, y = 0, z = 0;
  GeoToCartesian(0, 0, 10, gelInt24, x, y, z);
  EXPECT_DOUBLE_EQ(x, a + 10);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
  GeoToCartesian(0, 90, 0, gelInt24, x, y, z);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_DOUBLE_EQ(y, a);
  GeoToCartesian(-90, 0, 0, gelInt24, x, y, z);
  EXPECT_NEAR(z, -b, 1e-8);
}

TEST(CartesianToGeo, RoundTripsOverQuadrantsHeightsAndEllipsoids) {
  struct Case {
    double Lat, Lon, H;
    TGeoEllipsoid Ellipsoid;
  };
  const Case cases[] = {
      {-35, 150, 0, gelWGS84},
      {10, -120, 50, gelWGS84},
      {45, 90, 0, gelSphere},
      {-60, -30, 2000, gelAuthSph},
      {0, 180, 0, gelWGS84},
      {0, -179.5, 0, gelClrk80},
      {89.99999, 45, 0, gelWGS84},
      {-89.99999, -135, 300, gelKrass40},
      {0, 0, 0, gelWGS84},
      {33, -77, -10000, gelWGS84},
      {-12, 100, 8848, gelBess41},
      {70, 20, 1000000, gelWGS84},
      {-45, -100, 35786000, gelGRS80},
      {1e-9, 1e-9, 0, gelAiry30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Lat << ", " << c.Lon << ", " << c.H << " on "
                                    << static_cast<int>(c.Ellipsoid));
    double x = 0, y = 0, z = 0;
    GeoToCartesian(c.Lat, c.Lon, c.H, c.Ellipsoid, x, y, z);
    double lat = 0, lon = 0, h = 0;
    CartesianToGeo(x, y, z, c.Ellipsoid, lat, lon, h);
    // One Bowring step: a few micrometres near the surface (2e-11 degrees),
    // more far from it.
    const bool far = std::fabs(c.H) > 20000;
    EXPECT_NEAR(lat, c.Lat, far ? 1e-9 : 2e-11);
    EXPECT_NEAR(lon, c.Lon, 1e-11);
    EXPECT_NEAR(h, c.H, far ? 1e-3 : 1e-6);
  }
}

TEST(CartesianToGeo, PolarAxisGivesThePoleWithoutDividingByZero) {
  const double b = GeoEllipsoidData[gelWGS84].SemiMinor;
  struct Case {
    double X, Y, Z;
    double Lat, H;
  };
  const Case cases[] = {
      {0, 0, b + 250, 90, 250},     {0, 0, -(b + 250), -90, 250},
      {-0.0, 0, b, 90, 0},  // a negative zero must not turn into longitude 180
      {0, -0.0, -b + 10, -90, -10}, {0, 0, 0, 90, -b},  // the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << ", " << c.Z);
    double lat = 1, lon = 1, h = 1;
    CartesianToGeo(c.X, c.Y, c.Z, gelWGS84, lat, lon, h);
    EXPECT_EQ(lat, c.Lat);
    EXPECT_EQ(lon, 0);
    EXPECT_FALSE(std::signbit(lon));
    EXPECT_NEAR(h, c.H, 1e-9);
  }
  // A hair off the axis the general formula takes over and must agree.
  for (double p : {1e-300, std::numeric_limits<double>::denorm_min(), 1e-6}) {
    double lat = 0, lon = 0, h = 0;
    CartesianToGeo(p, 0, -(b + 5), gelWGS84, lat, lon, h);
    EXPECT_NEAR(lat, -90, 1e-10) << p;
    EXPECT_NEAR(h, 5, 1e-6) << p;
  }
}

TEST(CartesianToGeo, DeepInsideTheEarthKeepsTheLatitudeRange) {
  // Within e^2 a (43 km) of the axis the closed form's denominator turns
  // negative; the latitude must stay -90..90 with a height that belongs to it.
  const double a = GeoEllipsoidData[gelWGS84].SemiMajor;
  for (double p : {1.0, 1000.0, 20000.0, 42000.0, 42700.0, 43000.0}) {
    for (double z : {-1e5, -1000.0, -1.0, 0.0, 1.0, 1000.0, 1e5}) {
      SCOPED_TRACE(testing::Message() << p << ", " << z);
      double lat = 0, lon = 0, h = 0;
      CartesianToGeo(0, -p, z, gelWGS84, lat, lon, h);
      EXPECT_GE(lat, -90);
      EXPECT_LE(lat, 90);
      EXPECT_EQ(lon, -90);
      EXPECT_LT(h, -6.2e6);
      EXPECT_GT(h, -a);
      if (z == 0) {  // on the equatorial plane the answer is exact
        EXPECT_EQ(lat, 0);
        EXPECT_FALSE(std::signbit(lat));
        EXPECT_DOUBLE_EQ(h, p - a);
      } else if (std::fabs(z) >= 1e5) {  // near the polar axis the step is accurate
        double x2 = 0, y2 = 0, z2 = 0;
        GeoToCartesian(lat, lon, h, gelWGS84, x2, y2, z2);
        EXPECT_NEAR(y2, -p, 1.0);
        EXPECT_NEAR(z2, z, 1.0);
      }
      // The point is on the same side of the equator as the latitude's normal
      // leaves it: the sign of the latitude follows z away from the axis.
      if (p >= 43000 && z != 0) {
        EXPECT_EQ(std::signbit(lat), std::signbit(z));
      }
    }
  }
  double lat = 0, lon = 0, h = 0;
  CartesianToGeo(1000, 0, 0, gelWGS84, lat, lon, h);  // the reported case
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(h, 1000 - a);
}

TEST(CartesianToGeo, NaNPropagates) {
  double lat = 0, lon = 0, h = 0;
  CartesianToGeo(std::nan(""), 1, 1, gelWGS84, lat, lon, h);
  EXPECT_TRUE(std::isnan(lat));
  EXPECT_TRUE(std::isnan(h));
}

}  // namespace
}  // namespace zyl
