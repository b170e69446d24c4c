// Calibration points and lines: adding, removing, restoring, clearing.
#include <gtest/gtest.h>

#include "calib_test_util.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::TCalFixture;

// Each AddCalibPoint and RemoveCalibPoint overload is accepted only by the models it belongs to.
// Refusals throw with the component's name in the message.
TEST(CalibPoints, OverloadsAreGatedByModel) {
  TCalFixture f;
  const std::string addError =
      "Component \"Map1\": current calibration model does not support this version of "
      "AddCalibPoint";
  TGeoCalibration& c = f.cal;
  // The fixture's starting model takes neither graticule-line points nor geographic points.
  EXPECT_EQ(GeoMapErrorOf([&] { c.AddCalibPoint(gtlMeridian, 10, 1, 2); }), addError);
  EXPECT_EQ(GeoMapErrorOf([&] { c.AddCalibPoint(50.0, 10.0, 1, 2); }), addError);
  c.SetCalibModel(cmEquiRect);
  EXPECT_EQ(GeoMapErrorOf([&] { c.AddCalibPoint(5e6, 4e5, 33, hemiNorth, 1, 2); }), addError);
  EXPECT_EQ(GeoMapErrorOf([&] { c.RemoveCalibPoint(gtlMeridian, 10, 1, 2); }),
            "Component \"Map1\": current calibration model does not support this version of "
            "RemoveCalibPoint");
  c.SetCalibModel(cmUTM);
  // UTM accepts only the overload that carries zone and hemisphere.
  EXPECT_EQ(GeoMapErrorOf([&] { c.AddCalibPoint(50.0, 10.0, 1, 2); }), addError);
  // No refused call added a point.
  EXPECT_EQ(c.CalibData().NumCalQuads, 0);
}

TEST(CalibPoints, LinesAreKeyedByExactValueAndCapped) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmParabolicIp);
  // Lines are told apart by kind and by exact value: 50.0 and 50.000001 make two parallels, and
  // meridian 50 makes a third line.
  EXPECT_TRUE(c.AddCalibPoint(gtlParallel, 50.0, 1, 1));
  EXPECT_TRUE(c.AddCalibPoint(gtlParallel, 50.000001, 2, 2));
  EXPECT_TRUE(c.AddCalibPoint(gtlMeridian, 50.0, 3, 3));  // another kind: another line
  EXPECT_EQ(c.CalibData().NumCalLines, 3);
  // Nine more points on parallel 50 bring it to the limit of ten.
  for (int i = 2; i <= 10; ++i) EXPECT_TRUE(c.AddCalibPoint(gtlParallel, 50.0, i, i));
  const int before = f.repaints;
  // A refused add still asks for a repaint, once.
  EXPECT_FALSE(c.AddCalibPoint(gtlParallel, 50.0, 99, 99));  // eleventh point
  EXPECT_EQ(f.repaints, before + 1);
  EXPECT_EQ(c.CalibData().CalLines[1].NumPoints, 10);
  // Meridians 4 to 25 add 22 lines, for 3 + 22 = 25.
  for (int k = 4; k <= 25; ++k) EXPECT_TRUE(c.AddCalibPoint(gtlMeridian, k, k, 0));
  // The twenty-sixth line is refused.
  EXPECT_FALSE(c.AddCalibPoint(gtlMeridian, 26.0, 5, 5));  // twenty-sixth line
  EXPECT_EQ(c.CalibData().NumCalLines, 25);
  // 24 repaints: 1 for the refused eleventh point, 22 for the added lines and 1 for the refused
  // line.
  EXPECT_EQ(f.repaints, before + 24);
  // The line cap stops new lines only, so an existing line still takes points.
  EXPECT_TRUE(c.AddCalibPoint(gtlMeridian, 25.0, 6, 6));  // existing line still grows
}

TEST(CalibPoints, PointTableHolds200) {
  TCalFixture f;
  f.cal.SetCalibModel(cmEquiRect);
  for (int i = 1; i <= 200; ++i) ASSERT_TRUE(f.cal.AddCalibPoint(i * 0.01, i * 0.02, i, 2 * i));
  const int before = f.repaints;
  EXPECT_FALSE(f.cal.AddCalibPoint(1.0, 1.0, 1, 1));
  EXPECT_EQ(f.repaints, before + 1);
  EXPECT_EQ(f.cal.CalibData().NumCalQuads, 200);
  // Slots run 1 to 200; the last holds 200 * 0.01 = 2.0, 200 * 0.02 = 4.0 and pixel (200, 400).
  EXPECT_EQ(f.cal.CalibData().CalQuads[200], (TCalQuad{2.0, 4.0, 200, 400}));
}

TEST(CalibPoints, UTMPointsNeedTheRecordsZone) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmUTM);
  // Clearing resets the zone to -1, so a point in any zone is now refused.
  c.ClearCalibData();
  EXPECT_EQ(c.UTMZone(), -1);
  const std::string zoneError = "Component \"Map1\": UTM zone parameter changed";
  EXPECT_EQ(GeoMapErrorOf([&] { c.AddCalibPoint(5e6, 4e5, 33, hemiNorth, 1, 2); }), zoneError);
  // Zones 0 and 61 are outside 1..60 and are ignored.
  c.SetUTMZone(0);
  c.SetUTMZone(61);
  EXPECT_EQ(c.UTMZone(), -1);
  c.SetUTMZone(33);
  EXPECT_TRUE(c.AddCalibPoint(5e6, 4e5, 33, hemiNorth, 1, 2));
  // A hemisphere mismatch gives the same message as a zone mismatch.
  EXPECT_EQ(GeoMapErrorOf([&] { c.AddCalibPoint(5e6, 4e5, 33, hemiSouth, 1, 2); }), zoneError);
  c.SetUTMHemisphere(hemiSouth);
  EXPECT_TRUE(c.CalibData().UTMSouth);
  EXPECT_TRUE(c.AddCalibPoint(5e6, 4e5, 33, hemiSouth, 3, 4));
  EXPECT_EQ(c.CalibData().NumCalQuads, 2);
}

// Four lines; the only point of line 2 goes, line 4 moves into its slot.
TEST(CalibPoints, RemovingNamedLinePoint) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmParabolicIp);
  c.AddCalibPoint(gtlMeridian, 1, 10, 10);
  c.AddCalibPoint(gtlMeridian, 2, 20, 20);
  c.AddCalibPoint(gtlParallel, 3, 30, 30);
  c.AddCalibPoint(gtlParallel, 4, 40, 40);
  c.AddCalibPoint(gtlParallel, 4, 41, 41);
  // Both the line and the pixel must match; a line that exists but lacks the pixel is not enough.
  EXPECT_FALSE(c.RemoveCalibPoint(gtlMeridian, 2, 30, 30));  // pixel not on that line
  EXPECT_FALSE(c.RemoveCalibPoint(gtlMeridian, 3, 30, 30));  // no such line
  EXPECT_EQ(c.CalibData().NumCalLines, 4);
  EXPECT_TRUE(c.RemoveCalibPoint(gtlMeridian, 2, 20, 20));
  const TCalibData& d = c.CalibData();
  ASSERT_EQ(d.NumCalLines, 3);
  EXPECT_EQ(d.CalLines[2].LineValue, 4);
  EXPECT_EQ(d.CalLines[2].NumPoints, 2);
  EXPECT_EQ(d.CalLines[3].LineValue, 3);
  // Within a line the last point fills the gap.
  EXPECT_TRUE(c.RemoveCalibPoint(gtlParallel, 4, 40, 40));
  EXPECT_EQ(d.CalLines[2].CalPoints[1], (TPoint{41, 41}));
  // Removal by named line keeps no undo record.
  EXPECT_FALSE(c.RestoreParaIpOK());  // nothing kept for undo
}

TEST(CalibPoints, RemoveNearestAndRestoreOnce) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmEquiRect);
  int before = f.repaints;
  // An empty table refuses the removal and still repaints.
  EXPECT_FALSE(c.RemoveCalibPoint(5, 5));  // empty table
  EXPECT_EQ(f.repaints, before + 1);
  c.AddCalibPoint(1.0, 1.0, 0, 0);
  // Pixel (5, 0) is 5 away from both (0, 0) and (10, 0); the test expects the earlier slot to win
  // the tie.
  c.AddCalibPoint(2.0, 2.0, 10, 0);  // as near to (5, 0) as the first
  c.AddCalibPoint(3.0, 3.0, 100, 100);
  EXPECT_TRUE(c.RemoveCalibPoint(5, 0));
  const TCalibData& d = c.CalibData();
  ASSERT_EQ(d.NumCalQuads, 2);
  EXPECT_EQ(d.CalQuads[1].Latitude, 3.0);  // the last point filled the slot
  // BiQuadOops holds the removed point, which restore appends as slot 3.
  EXPECT_EQ(c.BiQuadOops(), (TCalQuad{1.0, 1.0, 0, 0}));
  c.RestoreLastDeletedCalPoint();
  ASSERT_EQ(d.NumCalQuads, 3);
  EXPECT_EQ(d.CalQuads[3], (TCalQuad{1.0, 1.0, 0, 0}));
  // The undo record is used up, so a second restore adds nothing.
  c.RestoreLastDeletedCalPoint();
  EXPECT_EQ(d.NumCalQuads, 3);

  // The graticule store: a line point, then its line when it empties.
  c.SetCalibModel(cmParabolicIp);
  c.AddCalibPoint(gtlParallel, 45.5, 7, 7);
  c.AddCalibPoint(gtlMeridian, 8, 50, 50);
  // Pixel (8, 8) is nearest to (7, 7) on parallel 45.5. The line loses its only point and is
  // dropped, while ParaIpOops keeps its kind and value.
  EXPECT_TRUE(c.RemoveCalibPoint(8, 8));
  EXPECT_EQ(d.NumCalLines, 1);
  EXPECT_EQ(c.ParaIpOops().LineType, gtlParallel);
  EXPECT_EQ(c.ParaIpOops().LineValue, 45.5);
  // Restore rebuilds the line as the new last line.
  c.RestoreLastDeletedCalPoint();
  ASSERT_EQ(d.NumCalLines, 2);
  EXPECT_EQ(d.CalLines[2].LineValue, 45.5);
  EXPECT_EQ(d.CalLines[2].CalPoints[1], (TPoint{7, 7}));

  // The undefined model refuses nearest-point removal and still repaints once.
  c.SetCalibModel(cmUndefined);
  before = f.repaints;
  EXPECT_FALSE(c.RemoveCalibPoint(50, 50));
  EXPECT_EQ(f.repaints, before + 1);
}

TEST(CalibPoints, RestoringAUTMPointUsesTheRecordsZone) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmUTM);
  c.SetUTMZone(32);
  c.SetUTMHemisphere(hemiSouth);
  c.AddCalibPoint(6e6, 5e5, 32, hemiSouth, 10, 20);
  c.AddCalibPoint(6.1e6, 5.1e5, 32, hemiSouth, 30, 40);
  EXPECT_TRUE(c.RemoveCalibPoint(10, 20));
  c.RestoreLastDeletedCalPoint();
  ASSERT_EQ(c.CalibData().NumCalQuads, 2);
  EXPECT_EQ(c.CalibData().CalQuads[2], (TCalQuad{6e6, 5e5, 10, 20}));
  // Restoring uses up the stored point.
  EXPECT_FALSE(c.RestoreBiQuadOK());
  // After clearing there is no zone: the point waits until one is set.
  EXPECT_TRUE(c.RemoveCalibPoint(30, 40));
  c.ClearCalibData();
  // The stored point's zone 32 does not match the cleared zone -1, so restore adds nothing and
  // keeps the point for later.
  c.RestoreLastDeletedCalPoint();
  EXPECT_EQ(c.CalibData().NumCalQuads, 0);
  EXPECT_TRUE(c.RestoreBiQuadOK());
  c.SetUTMZone(32);
  c.RestoreLastDeletedCalPoint();
  ASSERT_EQ(c.CalibData().NumCalQuads, 1);
  EXPECT_EQ(c.CalibData().CalQuads[1], (TCalQuad{6.1e6, 5.1e5, 30, 40}));
  EXPECT_EQ(c.UTMZone(), 32);
}

TEST(CalibPoints, ClearKeepsModelNamesProjectionParametersAndStores) {
  TCalFixture f;
  TGeoCalibration& c = f.cal;
  c.SetCalibModel(cmMillerCylindrical);
  c.SetCaption(u"Alps");
  // Pixels (0, 800), (100, 710), (200, 620) and (300, 530) at latitudes 40 to 43 and longitudes 5
  // to 11.
  for (int i = 0; i < 4; ++i) c.AddCalibPoint(40.0 + i, 5.0 + 2 * i, 100 * i, 800 - 90 * i);
  // Pixel (0, 800) is the first point exactly; removing it fills the undo store that must outlive
  // the clear.
  c.RemoveCalibPoint(0, 800);
  const auto miller = c.MillercylPar();
  ASSERT_NE(miller[0][0], 0);
  const int before = f.repaints;
  c.ClearCalibData();
  EXPECT_EQ(f.repaints, before + 1);
  const TCalibData& d = c.CalibData();
  EXPECT_EQ(d.NumCalQuads, 0);
  // Clearing zeroes the slot contents, not just the count.
  EXPECT_EQ(d.CalQuads[1], TCalQuad{});
  EXPECT_EQ(d.Resolution, 0);
  EXPECT_EQ(d.Corners[gcoTopLeft], TCoords{});
  EXPECT_EQ(d.Caption, u"Alps");
  EXPECT_EQ(c.CalibModel(), cmMillerCylindrical);
  EXPECT_EQ(c.MillercylPar(), miller);
  EXPECT_TRUE(c.RestoreBiQuadOK());
  bool valid = false;
  // Miller parameters kept from before the clear still convert pixels.
  c.CalcLatitude(0, 0, valid);
  EXPECT_TRUE(valid);  // the old Miller parameters still convert
  EXPECT_EQ(c.GratMat().NrOfRows(), 1);
}

TEST(CalibPoints, SetCalibDataLimitsCounts) {
  TCalFixture f;
  TCalibData d;
  d.NumCalLines = 1000;
  d.NumCalQuads = -3;
  d.CalLines[5].NumPoints = 77;
  const int before = f.repaints;
  // SetCalibData clamps the counts into range and does not repaint.
  f.cal.SetCalibData(d);
  EXPECT_EQ(f.repaints, before);
  EXPECT_EQ(f.cal.CalibData().NumCalLines, 25);
  EXPECT_EQ(f.cal.CalibData().NumCalQuads, 0);
  EXPECT_EQ(f.cal.CalibData().CalLines[5].NumPoints, 10);
  // CalLines is indexed 1..25 and CalQuads from 1; any other index throws EZYLError.
  EXPECT_THROW(d.CalLines[26], EZYLError);
  EXPECT_THROW(d.CalQuads[0], EZYLError);
}

}  // namespace
}  // namespace zyl
