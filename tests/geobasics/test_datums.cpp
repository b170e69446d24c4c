// Datum transformation over the datum table: published transformations, the
// status codes and what they leave in the outputs, the residue of the
// negated second leg, and the table's rows.
#include <gtest/gtest.h>

#include <cmath>

#include "geobasics/zyl_geobasics.h"

namespace zyl {
namespace {

// Distance in metres between two positions on WGS84.
double Distance(double Lat1, double Lon1, double H1, double Lat2, double Lon2, double H2) {
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  GeoToCartesian(Lat1, Lon1, H1, gelWGS84, x1, y1, z1);
  GeoToCartesian(Lat2, Lon2, H2, gelWGS84, x2, y2, z2);
  return std::hypot(x1 - x2, y1 - y2, z1 - z2);
}

TEST(HelmertTransform, PublishedTransformations) {
  struct Case {
    int32_t From, To;
    double Lat, Lon;
    double OutLat, OutLon, OutH;
  };
  const Case cases[] = {
      {269, 13, 52, 5, 52.00096954198437, 5.000379608944012, -43.57938670646399},
      {13, 269, 52, 5, 51.99903059445244, 4.999620505778461, 43.578590921126306},
      {183, 269, 51.5, -0.1, 51.500511627706004, -0.10160913323325738, 46.073718190193176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
    double lat = 0, lon = 0, h = 0;
    EXPECT_EQ(HelmertTransform(c.From, c.Lat, c.Lon, 0, c.To, lat, lon, h), htOk);
    EXPECT_NEAR(lat, c.OutLat, 1e-12);
    EXPECT_NEAR(lon, c.OutLon, 1e-12);
    EXPECT_NEAR(h, c.OutH, 1e-6);
  }
}

TEST(HelmertTransform, StatusCodesAndOutputs) {
  struct Case {
    int32_t From;
    double Lat, Lon;
    int32_t To;
    int32_t Status;
    bool Computed;  // whether the outputs are a transformation (else the inputs)
  };
  const Case cases[] = {
      {0, 52, 5, 1, htBadSource, false},
      {272, 52, 5, 269, htBadSource, false},
      {1, 52, 5, 272, htBadTarget, false},
      {-5, 52, 5, 0, htBadTarget, false},
      {0, 52, 5, 0, htBadTarget, false},
      {13, 91, 5, 269, htBadLatitude, true},
      {13, -90.5, 5, 269, htBadLatitude, true},
      {13, 91, 181, 269, htBadLongitude, true},
      {13, 10, -180.001, 269, htBadLongitude, true},
      {13, 90, -180, 269, htOk, true},
      {13, -90, 180, 269, htOk, true},
      // A bad index wins over a bad position: nothing can be transformed.
      {0, 91, 181, 269, htBadSource, false},
      {13, 91, 5, 300, htBadTarget, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " (" << c.Lat << ", " << c.Lon << ") -> " << c.To);
    double lat = -1, lon = -1, h = -1;
    EXPECT_EQ(HelmertTransform(c.From, c.Lat, c.Lon, 7, c.To, lat, lon, h), c.Status);
    if (c.Computed) {
      // Row 13 shifts heights by some 40 m.
      EXPECT_GT(std::fabs(h - 7), 1);
    } else {
      EXPECT_EQ(lat, c.Lat);
      EXPECT_EQ(lon, c.Lon);
      EXPECT_EQ(h, 7);
    }
  }
}

TEST(HelmertTransform, SameDatumKeepsOnlyTheResidueOfTheNegatedLeg) {
  // WGS 84 to itself is the identity; a translation-only row cancels to the
  // inverse's rounding; a seven-parameter row keeps a residue because the
  // second leg negates the parameters instead of inverting the first.
  struct Case {
    int32_t Datum;
    double MinResidue, MaxResidue;  // metres
  };
  const Case cases[] = {{269, 0, 1e-6}, {1, 0, 1e-6}, {95, 0, 1e-6}, {13, 0.003, 0.008}};
  for (const Case& c : cases) {
    double lat = 0, lon = 0, h = 0;
    ASSERT_EQ(HelmertTransform(c.Datum, 52, 5, 0, c.Datum, lat, lon, h), htOk);
    const double residue = Distance(52, 5, 0, lat, lon, h);
    EXPECT_GE(residue, c.MinResidue) << c.Datum;
    EXPECT_LE(residue, c.MaxResidue) << c.Datum;
  }
  double lat = 0, lon = 0, h = 0;
  HelmertTransform(269, 52, 5, 0, 269, lat, lon, h);
  EXPECT_NEAR(lat, 52, 1e-11);
  EXPECT_NEAR(lon, 5, 1e-11);
}

TEST(HelmertTransform, ThereAndBackBetweenTranslationOnlyDatums) {
  // Across ellipsoids and through WGS 84 both ways: translations cancel.
  const int32_t pairs[][2] = {{1, 59}, {158, 210}, {262, 30}, {42, 245}};
  for (const auto& p : pairs) {
    double lat = 0, lon = 0, h = 0, back_lat = 0, back_lon = 0, back_h = 0;
    ASSERT_EQ(HelmertTransform(p[0], -20.5, 140.25, 300, p[1], lat, lon, h), htOk);
    EXPECT_GT(Distance(-20.5, 140.25, 300, lat, lon, h), 10) << "no shift at all";
    ASSERT_EQ(HelmertTransform(p[1], lat, lon, h, p[0], back_lat, back_lon, back_h), htOk);
    EXPECT_NEAR(back_lat, -20.5, 1e-10);
    EXPECT_NEAR(back_lon, 140.25, 1e-10);
    EXPECT_NEAR(back_h, 300, 1e-5);
  }
}

// The transformation written out from its definition with the public
// pieces: geocentric, source row forward, target row negated, geographic.
void ReferenceTransform(int32_t From, double Lat, double Lon, double H, int32_t To, double& OutLat,
                        double& OutLon, double& OutH) {
  const double sec = 3.14159265358979323846 / 180 / 3600;
  TGeoDatum src, dst;
  GetGeoDatum(From, src);
  GetGeoDatum(To, dst);
  double x = 0, y = 0, z = 0;
  GeoToCartesian(Lat, Lon, H, src.Ellipsoid, x, y, z);
  const auto leg = [&](const TGeoDatum& d, double sign) {
    const double s = 1 + sign * d.ScalePPM * 1e-6;
    const double rx = sign * d.RotX * sec, ry = sign * d.RotY * sec, rz = sign * d.RotZ * sec;
    const double x1 = s * (x - rz * y + ry * z) + sign * d.DeltaX;
    const double y1 = s * (rz * x + y - rx * z) + sign * d.DeltaY;
    const double z1 = s * (-ry * x + rx * y + z) + sign * d.DeltaZ;
    x = x1, y = y1, z = z1;
  };
  leg(src, 1);
  leg(dst, -1);
  CartesianToGeo(x, y, z, dst.Ellipsoid, OutLat, OutLon, OutH);
}

TEST(HelmertTransform, MatchesTheTwoLegDefinitionEverywhere) {
  // Across the globe, at the poles and the antimeridian, where a shift may
  // carry the longitude past +-180, and for rows of every kind.
  const int32_t datums[][2] = {{183, 13}, {1, 269}, {269, 217}, {239, 268}, {210, 59}, {52, 254}};
  const double lats[] = {-90, -89.9999999, -45.5, 0, 12.25, 60, 89.9999, 90};
  const double lons[] = {-180, -179.9999999, -77.7, 0, 5, 100.1, 179.9999999, 180};
  for (const auto& d : datums) {
    for (double lat : lats) {
      for (double lon : lons) {
        SCOPED_TRACE(testing::Message() << d[0] << " -> " << d[1] << " at " << lat << ", " << lon);
        double got_lat = 0, got_lon = 0, got_h = 0, ref_lat = 0, ref_lon = 0, ref_h = 0;
        ASSERT_EQ(HelmertTransform(d[0], lat, lon, 123, d[1], got_lat, got_lon, got_h), htOk);
        ReferenceTransform(d[0], lat, lon, 123, d[1], ref_lat, ref_lon, ref_h);
        EXPECT_NEAR(got_lat, ref_lat, 1e-12);
        EXPECT_LE(std::fabs(got_lon), 180);
        // Near the poles longitudes converge; compare as ground distance.
        EXPECT_LT(Distance(got_lat, got_lon, got_h, ref_lat, ref_lon, ref_h), 1e-6);
      }
    }
  }
}

TEST(GeoDatumTable, RowsAndIndexRange) {
  struct Case {
    int32_t Index;
    const char16_t* Name;
    const char16_t* Region;
    TGeoEllipsoid Ellipsoid;
    double Params[7];
  };
  const Case cases[] = {
      {1, u"ACCRA", u"Ghana", gelWarOffice, {-199, 32, 322, 0, 0, 0, 0}},
      {13,
       u"RD, AMERSFOORT",
       u"Netherlands",
       gelBess41,
       {565, 49.9, 465.8, 4.08, -0.409, 0.36, -1.869}},
      {183,
       u"ORDNANCE GB 1936",
       u"GB - Great Britain",
       gelAiry30,
       {446.448, -125.157, 542.06, -20.49, 0.15, 0.247, 0.8421}},
      {239, u"PZ90 (GLONASS),", u"Russia", gelPZ90, {-1.1, -0.3, -0.9, 0, 0, 0, 0.169}},
      {269, u"WORLD GEODETIC SYSTEM 1984", u"World", gelWGS84, {0, 0, 0, 0, 0, 0, 0}},
      // Names with a trailing blank keep it; the longest texts fit.
      {216, u"QORNOQ ", u"Greenland South", gelInt24, {164, 138, -189, 0, 0, 0, 0}},
      {132,
       u"LISBON (Castelo di Sao Jorge), D7",
       u"Portugal",
       gelInt24,
       {-238.2, 85.2, 29.9, 2.03, 0.166, 0.046, 1.248}},
      {160,
       u"NORTH AMERICAN 1927",
       u"Canada-Alberta/British Columbia",
       gelClrk66,
       {-7, 162, 188, 0, 0, 0, 0}},
      {271, u"ZANDERIJ", u"Suriname", gelInt24, {-265, 120, -358, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    TGeoDatum d;
    ASSERT_TRUE(GetGeoDatum(c.Index, d));
    EXPECT_EQ(d.Name.ToString(), c.Name);
    EXPECT_EQ(d.Region.ToString(), c.Region);
    EXPECT_EQ(d.Ellipsoid, c.Ellipsoid);
    const double got[7] = {d.DeltaX, d.DeltaY, d.DeltaZ, d.ScalePPM, d.RotX, d.RotY, d.RotZ};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.Params[i]) << "parameter " << i;
  }
  TGeoDatum untouched;
  untouched.Name = u"keep";
  for (int32_t bad : {0, -1, 272, GeoDatumCount + 1000}) {
    EXPECT_FALSE(GetGeoDatum(bad, untouched)) << bad;
    EXPECT_EQ(untouched.Name.ToString(), u"keep");
  }
}

TEST(GeoDatumTable, OnlyDatumsOnTheReferenceFrameHaveNoShift) {
  // A row of zeros silently means "no shift": only datums realised on WGS 84
  // may have one, and every row must name a catalogued ellipsoid.
  int zero_rows = 0;
  for (int32_t i = 1; i <= GeoDatumCount; ++i) {
    TGeoDatum d;
    ASSERT_TRUE(GetGeoDatum(i, d));
    EXPECT_LT(static_cast<int>(d.Ellipsoid), GeoEllipsoidCount) << i;
    EXPECT_FALSE(d.Name.Empty()) << i;
    const bool zero = d.DeltaX == 0 && d.DeltaY == 0 && d.DeltaZ == 0 && d.ScalePPM == 0 &&
                      d.RotX == 0 && d.RotY == 0 && d.RotZ == 0;
    if (zero) {
      ++zero_rows;
      EXPECT_EQ(d.Ellipsoid, gelWGS84) << i << " has no shift but is not on WGS 84";
    }
  }
  // ETRF89, GDA, NAD83 (Alaska, Canada, CONUS, Mexico and more), WGS 84 ...
  EXPECT_GE(zero_rows, 7);
  for (int32_t i : {86, 91, 152, 154, 155, 157, 269}) {
    TGeoDatum d;
    GetGeoDatum(i, d);
    EXPECT_TRUE(d.DeltaX == 0 && d.DeltaY == 0 && d.DeltaZ == 0 && d.RotZ == 0) << i;
  }
}

}  // namespace
}  // namespace zyl
