// Meridian arc, Transverse Mercator, UTM zones and UTM conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"

namespace zyl {
namespace {

// Checks the geodetic helpers against fixed reference numbers and against each other: the meridian
// arc and its inverse, the footpoint latitude, the central meridian of each UTM zone, the zone and
// band letter of a point including the Norway and Svalbard exceptions, and the UTM forward and
// inverse conversions. The forward UTM result is tied to the plain Transverse Mercator projection
// by the 0.9996 scale and the false offsets, and the inverse is checked by round trips.
// ArcLengthOfMeridian, UTMCentralMeridian and the TM functions work in radians, while the UTM
// conversions take and return degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MeridianArc, PublishedValuesAndSymmetry) {
  EXPECT_NEAR(ArcLengthOfMeridian(45 * kDeg, gelWGS84), 4984944.377977585, 1e-8);
  EXPECT_NEAR(ArcLengthOfMeridian(90 * kDeg, gelWGS84), 10001965.729312584, 1e-8);
  EXPECT_EQ(ArcLengthOfMeridian(0, gelWGS84), 0);
  for (double deg : {1.0, 33.3, 60.0, 89.0}) {
    // Exact equality rather than a tolerance: on gelClrk80 the arc must be an odd function bit for
    // bit.
    EXPECT_EQ(ArcLengthOfMeridian(-deg * kDeg, gelClrk80),
              -ArcLengthOfMeridian(deg * kDeg, gelClrk80));
  }
  // A sphere's arc is r phi.
  EXPECT_NEAR(ArcLengthOfMeridian(1, gelSphere), 6370997.0, 1e-8);
  // The footpoint latitude undoes the arc (both are series in n; n^5 is ~1e-14).
  for (int i = -178; i <= 178; ++i) {
    // i runs from -178 to 178, so phi covers -89 to 89 degrees in half-degree steps and leaves out
    // the poles themselves.
    const double deg = i * 0.5, phi = deg * kDeg;
    EXPECT_NEAR(detail::FootpointLatitude(ArcLengthOfMeridian(phi, gelWGS84), gelWGS84), phi, 1e-11)
        << deg;
  }
}

TEST(UTMCentralMeridian, ZonesAndOutOfRange) {
  struct Case {
    int32_t Zone;
    double Expected;
  };
  // The central meridian is 6 zone - 183 degrees, given in radians. Zone 1 gives -177 degrees =
  // -3.0892 rad and zone 31 gives 3 degrees = 0.05236 rad. Zones outside 1..60, the int32 minimum
  // included, yield 0.
  const Case cases[] = {{1, -3.0892327760299634},
                        {31, 0.05235987755982989},
                        {30, -3 * kDeg},
                        {60, 177 * kDeg},
                        {0, 0},
                        {61, 0},
                        {-1, 0},
                        {std::numeric_limits<int32_t>::min(), 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(UTMCentralMeridian(c.Zone), c.Expected, 1e-16) << c.Zone;
  }
}

TEST(GeoToUTMZone, BandsZonesAndExceptions) {
  struct Case {
    double Lat, Lon;
    int32_t Zone;
    char16_t Letter;
    const char16_t* Text;
  };
  const double below180 = std::nextafter(180.0, 0.0);
  const Case cases[] = {
      {52.5, 13.4, 33, u'U', u"33U"},
      {-80, -180, 1, u'C', u"1C"},
      {-80, below180, 60, u'C', u"60C"},  // the sum rounds to 360: still zone 60
      {-72.0001, 0, 31, u'C', u"31C"},
      {-72, 0, 31, u'D', u"31D"},
      {-0.0001, -0.0001, 30, u'M', u"30M"},
      {0, 0, 31, u'N', u"31N"},
      {8, 0, 31, u'P', u"31P"},    // O skipped
      {-32, 0, 31, u'J', u"31J"},  // I skipped
      {71.9999, 0, 31, u'W', u"31W"},
      // Norway: band V only, 3 <= lon < 12.
      {60, 5, 32, u'V', u"32V"},
      {56, 3, 32, u'V', u"32V"},
      {56, 2.9999, 31, u'V', u"31V"},
      {63.9999, 11.9999, 32, u'V', u"32V"},
      {56, 12, 33, u'V', u"33V"},
      {64, 3, 31, u'W', u"31W"},
      {55.9999, 5, 31, u'U', u"31U"},
      // Svalbard: band X only, 0 <= lon < 42; X reaches to 84 inclusive.
      {78, 20, 33, u'X', u"33X"},
      {84, 0, 31, u'X', u"31X"},
      {72, 8.9999, 31, u'X', u"31X"},
      {72, 9, 33, u'X', u"33X"},
      {72, 21, 35, u'X', u"35X"},
      {80, 33, 37, u'X', u"37X"},
      {84, 41.9999, 37, u'X', u"37X"},
      {72, 42, 38, u'X', u"38X"},
      {72, -0.0001, 30, u'X', u"30X"},
      // Outside the domain.
      {84.0001, 0, 0, u' ', u""},
      {-80.0001, 0, 0, u' ', u""},
      {0, 180, 0, u' ', u""},
      {0, -180.0001, 0, u' ', u""},
      {kNaN, 0, 0, u' ', u""},
      {0, kNaN, 0, u' ', u""},
  };
  for (const Case& c : cases) {
    // zone and letter start as -1 and '?'. The expected 0 and space therefore show that both
    // outputs are written even when the point lies outside the domain.
    int32_t zone = -1;
    char16_t letter = u'?';
    GeoToUTMZone(c.Lat, c.Lon, zone, letter);
    EXPECT_EQ(zone, c.Zone) << c.Lat << ", " << c.Lon;
    EXPECT_EQ(letter, c.Letter) << c.Lat << ", " << c.Lon;
    // The text overload joins the zone number and the letter, and it is empty outside the domain.
    EXPECT_EQ(GeoToUTMZone(c.Lat, c.Lon), c.Text) << c.Lat << ", " << c.Lon;
  }
}

TEST(LatLongToUTM, PublishedValues) {
  struct Case {
    double Lat, Lon;
    int32_t Zone;
    double Easting, Northing;
  };
  // Easting and northing are in metres. The 0.5e-4 tolerance below is half a unit in the fourth
  // decimal given here.
  const Case cases[] = {
      {52.5, 13.4, 33, 391390.7313, 5817855.2408},
      {0, 3, 31, 500000, 0},  // equator: northern, not 10000000
      {-33.9, 18.4, 34, 259583.2217, 6245888.0454},
  };
  for (const Case& c : cases) {
    int32_t zone;
    double e, n;
    LatLongToUTM(c.Lat, c.Lon, gelWGS84, zone, e, n);
    EXPECT_EQ(zone, c.Zone) << c.Lat;
    EXPECT_NEAR(e, c.Easting, 0.5e-4) << c.Lat;
    EXPECT_NEAR(n, c.Northing, 0.5e-4) << c.Lat;
  }
  // On the equator exactly: the northern grid, and a plain 0 even for -0
  // (on a sphere the series would carry the sign of -0 through).
  for (TGeoEllipsoid ell : {gelWGS84, gelSphere}) {
    for (double lat : {0.0, -0.0}) {
      int32_t zone;
      double e, n;
      LatLongToUTM(lat, 4, ell, zone, e, n);
      EXPECT_EQ(n, 0);
      EXPECT_FALSE(std::signbit(n));
    }
  }
}

TEST(LatLongToUTM, AgreesWithScaledTransverseMercator) {
  struct Case {
    double Lat, Lon, Lon0Deg;
    int32_t Zone;
  };
  // Lon0Deg is the central meridian expected for the zone. For zone 0 it is Greenwich, whether the
  // point lies above the domain at latitude 85 or has longitude 200.
  const Case cases[] = {
      {52.5, 13.4, 15, 33}, {-33.9, 18.4, 21, 34},
      {60, 5, 9, 32},       {-1e-7, 3.5, 3, 31},  // just south of the equator: false northing added
      {85, 3, 0, 0},                              // outside the domain: zone 0, about Greenwich
      {0, 200, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t zone;
    double e, n, x, y;
    LatLongToUTM(c.Lat, c.Lon, gelInt24, zone, e, n);
    LatLongToTM(c.Lat * kDeg, c.Lon * kDeg, c.Lon0Deg * kDeg, gelInt24, x, y);
    EXPECT_EQ(zone, c.Zone) << c.Lat;
    // UTM must equal TM about the same meridian, scaled by 0.9996, with a 500000 m false easting
    // and a 10000000 m false northing only south of the equator.
    EXPECT_NEAR(e, 0.9996 * x + 500000, 1e-6) << c.Lat;
    EXPECT_NEAR(n, 0.9996 * y + (c.Lat < 0 ? 10000000 : 0), 1e-6) << c.Lat;
  }
}

TEST(UTMToLatLong, InvertsPublishedPointsAndWidenedZones) {
  struct Case {
    double Lat, Lon;
    int32_t Zone;  // expected zone
  };
  const Case cases[] = {
      {52.5, 13.4, 33}, {0, 3, 31}, {-33.9, 18.4, 34}, {60, 5, 32}, {78, 20, 33},
  };
  for (const Case& c : cases) {
    int32_t zone;
    double e, n, lat, lon;
    LatLongToUTM(c.Lat, c.Lon, gelWGS84, zone, e, n);
    ASSERT_EQ(zone, c.Zone);
    // The southern flag is taken from the input latitude, so the false northing added for -33.9 is
    // removed again.
    UTMToLatLong(e, n, zone, c.Lat < 0, gelWGS84, lat, lon);
    EXPECT_NEAR(lat, c.Lat, 1e-8) << c.Lat;
    EXPECT_NEAR(lon, c.Lon, 1e-8) << c.Lat;
  }
}

TEST(UTMToLatLong, RoundTripsAcrossTheDomain) {
  for (TGeoEllipsoid ell : {gelWGS84, gelClrk66, gelBess41, gelSphere}) {
    double worst = 0;
    // Standard zones only (30 rather than 31, whose neighbourhood has the
    // widened zones); those are checked with the published points.
    for (int i = 0; i <= 66; ++i) {
      // Latitude steps up from -80 by 2.5 degrees. i = 66 would give 85, so it is clamped to 84,
      // the top of the domain.
      const double lat = std::min(-80 + i * 2.5, 84.0);
      for (int32_t zone : {1, 17, 30, 60}) {
        for (int j = -4; j <= 4; ++j) {
          const double dl = j * 0.75, lon0 = 6.0 * zone - 183;
          // Offsets of up to 3 degrees either side reach the zone edges. In zone 60, lon0 177 plus
          // 3 is 180, which lies outside the domain, hence 179.999.
          const double lonIn = std::min(lon0 + dl, 179.999);
          int32_t z;
          double e, n, lat2, lon2;
          LatLongToUTM(lat, lonIn, ell, z, e, n);
          UTMToLatLong(e, n, z, lat < 0, ell, lat2, lon2);
          worst = std::max({worst, std::fabs(lat2 - lat), std::fabs(lon2 - lonIn)});
        }
      }
    }
    EXPECT_LT(worst, 1e-8) << static_cast<int>(ell);
  }
}

TEST(UTMToLatLong, ZoneOutsideRangeUsesGreenwich) {
  // Easting/northing of 3 E in zone 31 read in "zone 0" land 3 degrees further west.
  int32_t zone;
  double e, n, lat31, lon31, lat0, lon0;
  // 4.5 E lies in zone 31, whose central meridian is 3 E.
  LatLongToUTM(47.25, 4.5, gelWGS84, zone, e, n);
  UTMToLatLong(e, n, 31, false, gelWGS84, lat31, lon31);
  for (int32_t z : {0, 61, -7}) {
    // Any zone outside 1..60 projects about 0 degrees, so the same easting lands 3 degrees further
    // west.
    UTMToLatLong(e, n, z, false, gelWGS84, lat0, lon0);
    EXPECT_NEAR(lat0, lat31, 1e-12);
    EXPECT_NEAR(lon0, lon31 - 3, 1e-12);
  }
  // Not normalised: zone 1 with a far-west easting goes below -180.
  double lat, lon;
  // An easting of 100000 is 400 km west of the false easting. At the equator in zone 1, with its
  // centre at -177, that is more than 3 degrees, which takes the longitude past -180.
  UTMToLatLong(100000, 0, 1, false, gelWGS84, lat, lon);
  EXPECT_LT(lon, -180);
}

TEST(TransverseMercator, CentralMeridianAndSymmetry) {
  for (double deg : {-70.0, -10.0, 0.0, 25.0, 80.0}) {
    const double phi = deg * kDeg, lam0 = 0.3;
    double x, y, xw, yw, phi2, lam2;
    // On the central meridian x is exactly 0 and y is the unscaled meridian arc.
    LatLongToTM(phi, lam0, lam0, gelWGS84, x, y);
    EXPECT_EQ(x, 0) << deg;
    EXPECT_NEAR(y, ArcLengthOfMeridian(phi, gelWGS84), 1e-9) << deg;
    // Mirror image west of the central meridian.
    LatLongToTM(phi, lam0 + 0.04, lam0, gelWGS84, x, y);
    LatLongToTM(phi, lam0 - 0.04, lam0, gelWGS84, xw, yw);
    // Points 0.04 rad either side of lam0 give opposite x and equal y, to within a few ulps.
    EXPECT_DOUBLE_EQ(xw, -x) << deg;
    EXPECT_DOUBLE_EQ(yw, y) << deg;
    TMToLatLong(x, y, lam0, gelWGS84, phi2, lam2);
    EXPECT_NEAR(phi2, phi, 1e-12) << deg;
    EXPECT_NEAR(lam2, lam0 + 0.04, 1e-12) << deg;
  }
}

}  // namespace
}  // namespace zyl
