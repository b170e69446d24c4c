// The viewer's window under Xvfb (started by xvfb-run) on the real sample
// atlas that the built zylgeo makes: in zoom mode, clicks on Bourges (in
// the middle of France, so that a view of the France map can be centred on
// it) lead from the political world map over the satellite map and Europe
// to France, with input that the X server itself
// generates (XTest). The screen must then show the France map centred on
// the last click, pixel for pixel as `zylgeo render` draws the same map
// about the same position, and the status bar the clicked position within
// a pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geobasics/zyl_geobasics.h"
#include "platform/vcl/zyl_qtwidget.h"
#include "tests/tools/zylgeo_runner.h"
#include "tests/vcl/xtest_input.h"
#include "tests/viewer/viewer_test_util.h"
#include "tests/viewer/viewer_xvfb_util.h"
#include "viewer_window.h"

namespace zylviewer {
namespace {

namespace fs = std::filesystem;

constexpr double kBourgesLat = 47.0810, kBourgesLon = 2.3988;

using test::Pump;
using test::PumpUntil;
using test::ReadPosition;

// Whether every pixel within Radius of (X, Y) is near the colour at (X, Y):
// no edge, line or text there, so that a shift by a pixel changes nothing.
bool Uniform(const QImage& Image, int X, int Y, int Radius) {
  const QColor centre = Image.pixelColor(X, Y);
  for (int y = Y - Radius; y <= Y + Radius; ++y)
    for (int x = X - Radius; x <= X + Radius; ++x)
      if (!Image.valid(x, y) || !test::Near(Image.pixelColor(x, y), centre, 10)) return false;
  return true;
}

// The sample map's colours: sea blue, land pale yellow, borders purple
// (JPEG blurs a line of one pixel, so these are loose classes).
bool IsSea(const QColor& C) { return C.blue() > C.red() + 40; }
bool IsLand(const QColor& C) { return C.red() > 200 && C.green() > 200 && C.blue() < C.red() - 5; }
bool IsBorder(const QColor& C) {
  return C.red() + C.green() + C.blue() < 420 && C.green() < C.red() - 10;
}

class ViewerAtlasE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(ZYL_WORLD_ATLAS_DIR) / "countries-50m.json") ||
        !fs::exists(ZYL_EARTH_IMAGE))
      GTEST_SKIP() << "world-atlas data or the earth image is missing: run "
                      "scripts/install-deps.sh";
    if (!FX.Ready()) GTEST_SKIP() << "libX11, libXtst or the X display not available";
    FDir = fs::temp_directory_path() / ("zylgeo-viewer-e2e-" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    const zyl::testing::ZylgeoResult built =
        zyl::testing::RunZylgeo({"atlas", "build", FDir.string()});
    ASSERT_EQ(built.code, 0) << built.err;
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // Clicks control pixel Click of the view with the left button, once the
  // view has seen the pointer there.
  void ClickView(zyl::TGeoMap& View, zyl::TPoint Click) {
    const zyl::TPoint mapPixel = View.ControlToMapImage(Click);
    FX.MoveTo(zyl::NativeWidget(&View)->mapToGlobal(QPoint(Click.X, Click.Y)));
    ASSERT_TRUE(PumpUntil([&] {
      return View.LastMousePosX() == mapPixel.X && View.LastMousePosY() == mapPixel.Y;
    })) << "the pointer move was not seen";
    FX.Button(1, true);
    FX.Button(1, false);
  }

  zyl::test::TXTest FX;
  fs::path FDir;
};

TEST_F(ViewerAtlasE2E, ZoomClicksShowFranceCentredOnTheClickAsRendered) {
  TViewerWindow window;
  ASSERT_TRUE(test::ShowWindow(window, 1000, 720, 800, 500));
  zyl::TGeoMap& view = *window.Atlas().CurrentMap();
  QWidget* viewWidget = zyl::NativeWidget(&view);
  window.Open({QString::fromStdString(FDir.string())});
  ASSERT_TRUE(window.MapText().startsWith(QStringLiteral("World, political")))
      << window.MapText().toStdString();
  EXPECT_EQ(view.NumLandMarks(), 228);  // the capitals
  Pump(200);

  zyl::TSpeedButton* zoom = window.Atlas().ZoomButton();
  FX.MoveTo(zyl::NativeWidget(zoom)->mapToGlobal(QPoint(zoom->Width() / 2, zoom->Height() / 2)));
  Pump(100);
  FX.Button(1, true);
  FX.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return zoom->Down(); })) << "the zoom button was not pressed";

  // Each click on Bourges switches to the next more detailed map there,
  // shown at least at its own scale and centred on the click.
  double clickLat = 0, clickLon = 0;
  for (const char* caption : {"World, satellite image", "Europe", "France"}) {
    SCOPED_TRACE(caption);
    int32_t px = 0, py = 0;
    ASSERT_TRUE(view.CalcPixelCoords(kBourgesLat, kBourgesLon, px, py));
    const zyl::TPoint click = view.MapImageToControl(zyl::TPoint{px, py});
    ASSERT_TRUE(click.X > 0 && click.X < view.Width() && click.Y > 0 && click.Y < view.Height())
        << "Bourges is off the view at " << click.X << ", " << click.Y;
    bool valid = false;
    const zyl::TPoint clicked = view.ControlToMapImage(click);
    clickLat = view.CalcLatitude(clicked, valid);
    clickLon = view.CalcLongitude(clicked, valid);
    ClickView(view, click);
    const QString expected = QString::fromUtf8(caption) + QLatin1Char(' ');
    ASSERT_TRUE(PumpUntil([&] { return window.MapText().startsWith(expected); }))
        << "shown: " << window.MapText().toStdString();
  }
  EXPECT_TRUE(window.MapText().startsWith(QStringLiteral("France 1:3,800,000, 1.0 km/px  ")))
      << window.MapText().toStdString();
  EXPECT_NEAR(clickLat, kBourgesLat, 0.1);
  EXPECT_NEAR(clickLon, kBourgesLon, 0.1);
  Pump(300);

  // The same map about the same position, drawn by the tool at the view's
  // size and magnification, with the capitals.
  const fs::path reference = FDir / "reference.png";
  const zyl::testing::ZylgeoResult rendered = zyl::testing::RunZylgeo(
      {"render", (FDir / "france.xml").string(), reference.string(), "--size",
       std::to_string(view.Width()) + "x" + std::to_string(view.Height()), "--mag",
       std::to_string(view.Magnification()), "--center",
       std::to_string(clickLat) + "," + std::to_string(clickLon), "--landmarks",
       (FDir / "capitals.xml").string()});
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  const QImage ref(QString::fromStdString(reference.string()));
  ASSERT_EQ(ref.size(), QSize(view.Width(), view.Height()));

  const QPoint origin = viewWidget->mapToGlobal(QPoint(0, 0));
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
      origin.x(), origin.y(), view.Width(), view.Height());

  // The screen adds the outlines of the other maps and may place the
  // capitals' captions a little apart (its fonts): the probes stay clear of
  // both.
  std::vector<QRect> clutter;
  for (int32_t i = 1; i <= view.NumLandMarks(); ++i) {
    const zyl::TLandMark& lm = view.LandMarks().LandMark(i);
    int32_t x = 0, y = 0;
    if (view.CalcPixelCoords(lm.Latitude, lm.Longitude, x, y)) {
      const zyl::TPoint at = view.MapImageToControl(zyl::TPoint{x, y});
      clutter.push_back(QRect(at.X - 70, at.Y - 16, 140, 50));
    }
  }
  for (int32_t m = 1; m <= window.Atlas().NumRegMaps(); ++m) {
    const zyl::TCornerArray& corners = window.Atlas().Maps(m).Corners;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // top-left and bottom-right
    if (!view.CalcPixelCoords(corners[0].Latit, corners[0].Longit, x0, y0) ||
        !view.CalcPixelCoords(corners[2].Latit, corners[2].Longit, x1, y1))
      continue;
    const zyl::TPoint a = view.MapImageToControl(zyl::TPoint{x0, y0});
    const zyl::TPoint b = view.MapImageToControl(zyl::TPoint{x1, y1});
    const int margin = 4;  // equirectangular: the outline is a rectangle
    for (const QRect& edge :
         {QRect(QPoint(a.X, a.Y), QPoint(b.X, a.Y)), QRect(QPoint(a.X, b.Y), QPoint(b.X, b.Y)),
          QRect(QPoint(a.X, a.Y), QPoint(a.X, b.Y)), QRect(QPoint(b.X, a.Y), QPoint(b.X, b.Y))})
      clutter.push_back(edge.adjusted(-margin, -margin, margin, margin));
  }
  const auto cluttered = [&](int X, int Y) {
    return std::any_of(clutter.begin(), clutter.end(),
                       [&](const QRect& r) { return r.contains(X, Y); });
  };

  // Sea and land: wherever the reference is even over a few pixels, the
  // screen shows its colour.
  int sea = 0, land = 0;
  for (int y = 6; y < view.Height() - 6; y += 12) {
    for (int x = 6; x < view.Width() - 6; x += 12) {
      if (cluttered(x, y) || !Uniform(ref, x, y, 2)) continue;
      const QColor want = ref.pixelColor(x, y);
      sea += IsSea(want) ? 1 : 0;
      land += IsLand(want) ? 1 : 0;
      EXPECT_TRUE(test::ColourNear(screen, x, y, want, 1)) << "at " << x << ", " << y;
    }
  }
  EXPECT_GT(sea, 200);
  EXPECT_GT(land, 500);
  // Borders: lines of one pixel, found in the reference, where the screen
  // must show a border colour too (within a pixel's shift).
  int borders = 0;
  for (int y = 3; y < view.Height() - 3; y += 3) {
    for (int x = 3; x < view.Width() - 3; ++x) {
      if (cluttered(x, y) || !IsBorder(ref.pixelColor(x, y))) continue;
      ++borders;
      bool seen = false;
      for (int dy = -1; dy <= 1 && !seen; ++dy)
        for (int dx = -1; dx <= 1 && !seen; ++dx)
          seen = IsBorder(screen.pixelColor(x + dx, y + dy));
      EXPECT_TRUE(seen) << "border at " << x << ", " << y << " not on the screen";
    }
  }
  EXPECT_GT(borders, 50);
  // Spots that the calibration places: the Bay of Biscay is sea, the middle
  // of France land.
  const struct {
    double Lat, Lon;
    bool (*Is)(const QColor&);
    const char* What;
  } spots[] = {{45.5, -2.5, IsSea, "Bay of Biscay"}, {47.5, 2.5, IsLand, "Centre-Val de Loire"}};
  for (const auto& s : spots) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(view.CalcPixelCoords(s.Lat, s.Lon, x, y));
    const zyl::TPoint at = view.MapImageToControl(zyl::TPoint{x, y});
    ASSERT_TRUE(screen.valid(at.X, at.Y)) << s.What;
    EXPECT_TRUE(s.Is(screen.pixelColor(at.X, at.Y)))
        << s.What << ": " << screen.pixelColor(at.X, at.Y).name().toStdString();
  }

  // Hovering the view's centre, the status bar shows the clicked position
  // within one pixel of the screen (at least one of the map image).
  FX.MoveTo(viewWidget->mapToGlobal(QPoint(view.Width() / 2, view.Height() / 2)));
  bool valid = false;
  const double degPerMapPixelLat =
      std::abs(view.CalcLatitude(zyl::TPoint{0, 0}, valid) -
               view.CalcLatitude(zyl::TPoint{0, view.MapImgHeight()}, valid)) /
      view.MapImgHeight();
  const double degPerMapPixelLon =
      std::abs(view.CalcLongitude(zyl::TPoint{view.MapImgWidth(), 0}, valid) -
               view.CalcLongitude(zyl::TPoint{0, 0}, valid)) /
      view.MapImgWidth();
  const double perScreenPixel = std::max(1.0, 1.0 / view.Magnification());
  const double tolLat = degPerMapPixelLat * perScreenPixel,
               tolLon = degPerMapPixelLon * perScreenPixel;
  double lat = 0, lon = 0;
  EXPECT_TRUE(PumpUntil([&] {
    return ReadPosition(window.PositionText(), lat, lon) && std::abs(lat - clickLat) <= tolLat &&
           std::abs(lon - clickLon) <= tolLon;
  })) << window.PositionText().toStdString()
      << " vs " << clickLat << ", " << clickLon << " (tolerance " << tolLat << ", " << tolLon
      << ")";
}

}  // namespace
}  // namespace zylviewer

int main(int argc, char** argv) {
  zyl::test::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
