// The engine and its owner: Assign copies the calibration but not the
// owner's name and hooks; the map image comes from the owner's provider at
// the moment it is needed.
#include <gtest/gtest.h>

#include <type_traits>

#include "calib_test_util.h"

namespace zyl {
namespace {

using testing::GeoMapErrorOf;
using testing::TCalFixture;
using testing::TTempDir;

// Compares each coordinate to within 1e-9 degrees, because corners come from a fitted calibration
// and may differ from the exact value in the last bits. For example, the bottom-right corner 42 is
// 50 - 0.01 * 800.
void ExpectNear(const TCoords& Actual, const TCoords& Expected) {
  EXPECT_NEAR(Actual.Latit, Expected.Latit, 1e-9);
  EXPECT_NEAR(Actual.Longit, Expected.Longit, 1e-9);
}

// If the engine ever becomes copyable, this stops the build. The only way to move calibration
// state between engines is then Assign, which keeps the destination's hooks.
static_assert(!std::is_copy_constructible_v<TGeoCalibration> &&
                  !std::is_copy_assignable_v<TGeoCalibration>,
              "a copy would carry the owner's hooks into another engine");

// Every part of the calibration state of Cal differs from a fresh engine's:
// the file name, the record, the matrix, all six parameter arrays and both
// restore stores.
void FillEveryField(TCalFixture& f, const TTempDir& dir) {
  TGeoCalibration& c = f.cal;
  {
    // The file is written by a separate fixture in an inner scope, so Cal's own image and hooks
    // stay untouched. Its map name, /maps/Alps.jpg, is what the load later in the test must
    // request.
    TCalFixture w;
    w.image.FileName = u"/maps/Alps.jpg";
    testing::AddAffinePoints(w.cal);
    w.cal.SaveCalDataAsXML(dir.File("a.xml"), u"a");
  }
  c.SetCalibDataFile(dir.File("a.xml"));  // three affine points
  // Four biquadratic points are added so that both biquadratic parameter arrays are filled.
  c.SetCalibModel(cmBiquadraticPn);
  c.AddCalibPoint(49.5, 10.7, 70, 50);
  c.AddCalibPoint(49.2, 10.3, 30, 80);
  c.AddCalibPoint(49.9, 10.9, 90, 10);
  c.AddCalibPoint(49.4, 10.1, 12, 61);
  // Passing through the Miller and conic models with the points still present is what leaves their
  // parameter arrays non-default, as checked below.
  c.SetCalibModel(cmMillerCylindrical);
  c.SetCalibModel(cmConicConformal);
  c.SetCalibModel(cmEquiRect);
  // The point was added at (70, 50), yet (71, 50) removes it. The removed quad becomes the
  // biquadratic restore store, which is checked below.
  ASSERT_TRUE(c.RemoveCalibPoint(71, 50));
  testing::AddStraightGraticule(c, 51.5);
  // A parallel point is added and then removed through a pixel one off, which fills the graticule
  // restore store with (250, 100).
  c.AddCalibPoint(gtlParallel, 50, 250, 100);
  ASSERT_TRUE(c.RemoveCalibPoint(251, 100));
  // The UTM zone, hemisphere, ellipsoid and caption are set on a copy of the record and written
  // back, so the record differs from a fresh engine's in these fields too.
  TCalibData d = c.CalibData();
  d.UTMZone = 33;
  d.UTMSouth = true;
  d.Ellipsoid = gelGRS80;
  d.Caption = u"Source";
  c.SetCalibData(d);

  EXPECT_NE(c.CalibDataFile(), u"");
  EXPECT_EQ(c.GratMat().NrOfRows(), 4);
  EXPECT_NE(c.EquRectPLSP(), TGeoCalibration::TAffinePars{});
  EXPECT_NE(c.EquRectSPPL(), TGeoCalibration::TAffinePars{});
  EXPECT_NE(c.CalParsPLSP(), TGeoCalibration::TBiquadPars{});
  EXPECT_NE(c.CalParsSPPL(), TGeoCalibration::TBiquadPars{});
  EXPECT_NE(c.MillercylPar(), TGeoCalibration::TMillerPars{});
  EXPECT_NE(c.ConicPars(), TGeoCalibration::TConicPars{});
  EXPECT_TRUE(c.RestoreBiQuadOK());
  EXPECT_TRUE(c.RestoreParaIpOK());
  EXPECT_EQ(c.BiQuadOops(), (TCalQuad{49.5, 10.7, 70, 50}));
  EXPECT_EQ(c.ParaIpOops().CalPoints[1], (TPoint{250, 100}));
}

TEST(CalEngine, AssignCopiesTheCalibrationAndKeepsTheOwnersHooks) {
  TTempDir dir;
  TCalFixture f;
  String fRequested = u"none";
  f.cal.SetOnMapImageRequest([&](const String& n) { fRequested = n; });
  FillEveryField(f, dir);
  // A fatal failure inside FillEveryField only returns from that function, so the test has to stop
  // here itself.
  if (::testing::Test::HasFatalFailure()) return;

  // Map2 has a different name, image size, image file, hook and model from Map1, so anything
  // Assign copied wrongly would show.
  TCalFixture g(640, 480);
  g.cal.SetName(u"Map2");
  g.image.FileName = u"own.jpg";
  String gRequested = u"none";
  g.cal.SetOnMapImageRequest([&](const String& n) { gRequested = n; });
  g.cal.SetCalibModel(cmUTM);
  const int fRepaints = f.repaints;
  const int gRepaints = g.repaints;
  // The repaint counts were taken just before this call, so any repaint caused by Assign would be
  // caught.
  g.cal.Assign(f.cal);

  const TGeoCalibration& a = f.cal;
  const TGeoCalibration& b = g.cal;
  EXPECT_EQ(b.CalibModel(), a.CalibModel());
  EXPECT_EQ(b.CalibData(), a.CalibData());
  EXPECT_EQ(b.CalibDataFile(), a.CalibDataFile());
  EXPECT_EQ(b.GratMat(), a.GratMat());
  EXPECT_EQ(b.EquRectPLSP(), a.EquRectPLSP());
  EXPECT_EQ(b.EquRectSPPL(), a.EquRectSPPL());
  EXPECT_EQ(b.CalParsPLSP(), a.CalParsPLSP());
  EXPECT_EQ(b.CalParsSPPL(), a.CalParsSPPL());
  EXPECT_EQ(b.MillercylPar(), a.MillercylPar());
  EXPECT_EQ(b.ConicPars(), a.ConicPars());
  EXPECT_EQ(b.BiQuadOops(), a.BiQuadOops());
  EXPECT_EQ(b.ParaIpOops(), a.ParaIpOops());
  EXPECT_EQ(b.RestoreBiQuadOK(), a.RestoreBiQuadOK());
  EXPECT_EQ(b.RestoreParaIpOK(), a.RestoreParaIpOK());
  // The graticule conversions work on the copy as on the original.
  bool va = false, vb = false;
  // vb is the validity flag for the copy's conversion and must come back true.
  EXPECT_EQ(b.CalcLatitude(150, 25, vb), a.CalcLatitude(150, 25, va));
  EXPECT_TRUE(vb);
  EXPECT_EQ(testing::PixelOf(b, 50.2, 10.4), testing::PixelOf(a, 50.2, 10.4));

  // No repaint; name, provider and handlers stay the destination's.
  EXPECT_EQ(g.repaints, gRepaints);
  EXPECT_EQ(f.repaints, fRepaints);
  EXPECT_EQ(b.Name(), u"Map2");
  EXPECT_EQ(b.MapImgWidth(), 640);
  EXPECT_EQ(b.MapImgFile(), u"own.jpg");
  // The recalculation runs against g's own 640 by 480 image, so the bottom-right corner is the
  // conversion of pixel (640, 480). Only g repaints.
  g.cal.RecalcCalibration();
  EXPECT_EQ(g.repaints, gRepaints + 1);
  EXPECT_EQ(f.repaints, fRepaints);
  EXPECT_EQ(b.CalibData().Corners[gcoBottomRight],
            (TCoords{g.cal.CalcLatitude(640, 480, vb), g.cal.CalcLongitude(640, 480, vb)}));
  // The error names the destination, Map2, and not the source's name.
  EXPECT_EQ(GeoMapErrorOf([&] { g.cal.AddCalibPoint(50.0, 10.0, 1, 2); }),
            "Component \"Map2\": current calibration model does not support this version of "
            "AddCalibPoint");
  fRequested = gRequested = u"none";
  // Only g's hook hears the map name stored in the file.
  g.cal.LoadCalDataFromXML(dir.File("a.xml"), u"");
  EXPECT_EQ(gRequested, u"/maps/Alps.jpg");
  EXPECT_EQ(fRequested, u"none");

  const TCalibData before = g.cal.CalibData();
  // Assigning an engine to itself must leave both the record and the name as they were.
  g.cal.Assign(g.cal);
  EXPECT_EQ(g.cal.CalibData(), before);
  EXPECT_EQ(g.cal.Name(), u"Map2");
}

TEST(CalEngine, ImageProviderIsAskedAtTheMomentOfUse) {
  TCalFixture f(1000, 800);
  // For this 1000 by 800 image the bottom-right pixel gives 50 - 8 = 42 and 10 + 10 = 20.
  testing::AddAffinePoints(f.cal);  // lat = 50 - 0.01 y, lon = 10 + 0.01 x
  ExpectNear(f.cal.CalibData().Corners[gcoBottomRight], TCoords{42, 20});
  const double resolution = f.cal.CalibData().Resolution;

  // The owner's image changes after the set-up: the engine sees it at once.
  f.image = {2000, 400, u"/maps/New.jpg"};
  EXPECT_EQ(f.cal.MapImgWidth(), 2000);
  EXPECT_EQ(f.cal.MapImgHeight(), 400);
  EXPECT_EQ(f.cal.MapImgFile(), u"/maps/New.jpg");
  // The new size is 2000 by 400, so bottom-right is (46, 30), top-right is (50, 30), and the
  // resolution changes.
  f.cal.CalcExtentsAndResolution();
  const TCalibData& d = f.cal.CalibData();
  ExpectNear(d.Corners[gcoBottomRight], TCoords{46, 30});
  ExpectNear(d.Corners[gcoTopRight], TCoords{50, 30});
  EXPECT_NE(d.Resolution, resolution);
  TMemoryStream s;
  // d refers to the engine's record, so it shows that the save copied the provider's current file
  // name into MapFName.
  f.cal.SaveCalDataAsXML(&s, u"x");
  EXPECT_EQ(d.MapFName, u"/maps/New.jpg");
  // A negative width from the provider is reported as 0.
  f.image.Width = -5;
  EXPECT_EQ(f.cal.MapImgWidth(), 0);

  // Without a provider there is no image; a save keeps the record's name.
  f.cal.SetMapImageProvider(nullptr);
  EXPECT_EQ(f.cal.MapImgWidth(), 0);
  EXPECT_EQ(f.cal.MapImgHeight(), 0);
  EXPECT_EQ(f.cal.MapImgFile(), u"");
  // With no image, every corner is the conversion of pixel (0, 0), which is (50, 10), and the
  // resolution is 0.
  f.cal.RecalcCalibration();
  for (const TCoords& c : d.Corners) ExpectNear(c, TCoords{50, 10});
  EXPECT_EQ(d.Resolution, 0);
  // With no provider, the save leaves the record's earlier map name in place rather than clearing
  // it.
  f.cal.SaveCalDataAsXML(&s, u"x");
  EXPECT_EQ(d.MapFName, u"/maps/New.jpg");
}

}  // namespace
}  // namespace zyl
