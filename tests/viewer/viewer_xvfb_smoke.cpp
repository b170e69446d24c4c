// The viewer's window under Xvfb (started by xvfb-run): two nested maps,
// the zoom button pressed and the detailed map's area clicked with pointer
// input that the X server itself generates (XTest); the screen must show
// the detailed map centred on the click and the status bar the clicked
// position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "platform/vcl/zyl_qtwidget.h"
#include "tests/vcl/xtest_input.h"
#include "tests/viewer/viewer_test_util.h"
#include "tests/viewer/viewer_xvfb_util.h"
#include "viewer_window.h"

namespace zylviewer {
namespace {

using test::Pump;
using test::PumpUntil;
using test::ReadPosition;

TEST(ViewerXvfb, ZoomClickShowsDetailedMapCentredOnTheClickAndKeysZoom) {
  zyl::test::TXTest x;
  ASSERT_TRUE(x.Ready()) << "libX11, libXtst or the X display not available";
  const auto dir = zyl::test::TempDir("viewer-xvfb");
  const test::TQuadrants overviewColours{QColor(220, 30, 30), QColor(30, 160, 30),
                                         QColor(230, 220, 40), QColor(120, 120, 120)};
  const test::TQuadrants detailColours{QColor(0, 200, 200), QColor(200, 0, 200),
                                       QColor(255, 140, 0), QColor(90, 60, 20)};
  const test::TTestMap overview{
      "overview.xml", "Overview", "overview.bmp", 40, 0, 50, 10, 400, 400, 2800};
  // 500 pixels per degree; its quadrants meet at 45.2° N 5.2° E, the click.
  const test::TTestMap detail{"detail.xml", "Detail", "detail.bmp", 44, 4, 46, 6, 1000, 1000, 250};
  const double clickLat = 45.2, clickLon = 5.2;
  const auto overviewFile = test::WriteMap(dir, overview, overviewColours, 200, 200);
  const auto detailFile = test::WriteMap(dir, detail, detailColours, 600, 400);

  TViewerWindow window;
  ASSERT_TRUE(test::ShowWindow(window, 900, 700, 600, 400));
  zyl::TGeoMap& view = *window.Atlas().CurrentMap();
  QWidget* viewWidget = zyl::NativeWidget(&view);
  window.Open(
      {QString::fromStdString(overviewFile.string()), QString::fromStdString(detailFile.string())});
  ASSERT_EQ(view.Caption(), u"Overview");
  Pump(200);

  // The zoom button of the atlas's panel.
  zyl::TSpeedButton* zoom = window.Atlas().ZoomButton();
  const QPoint button =
      zyl::NativeWidget(zoom)->mapToGlobal(QPoint(zoom->Width() / 2, zoom->Height() / 2));
  x.MoveTo(button);
  Pump(100);
  x.Button(1, true);
  x.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return zoom->Down(); })) << "the zoom button was not pressed";

  // Click the detailed map's area on the overview.
  int32_t px = 0, py = 0;
  ASSERT_TRUE(view.CalcPixelCoords(clickLat, clickLon, px, py));
  const zyl::TPoint click = view.MapImageToControl(zyl::TPoint{px, py});
  x.MoveTo(viewWidget->mapToGlobal(QPoint(click.X, click.Y)));
  ASSERT_TRUE(PumpUntil([&] { return view.LastMousePosX() == px; }))
      << "the pointer move was not seen";
  x.Button(1, true);
  x.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return view.Caption() == u"Detail"; })) << "no switch to the detail";
  Pump(300);
  EXPECT_EQ(window.Atlas().MapSelector()->ItemIndex(), 1);
  EXPECT_TRUE(window.MapText().startsWith(QStringLiteral("Detail  250.0 m/pixel")))
      << window.MapText().toStdString();

  // The screen (the X root window) shows the detail's four quadrants meeting
  // at the view's centre.
  const QPoint centre = viewWidget->mapToGlobal(QPoint(view.Width() / 2, view.Height() / 2));
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const struct {
    int Dx, Dy;
    QColor Colour;
  } probes[] = {{-8, -8, detailColours.TopLeft},
                {8, -8, detailColours.TopRight},
                {-8, 8, detailColours.BottomLeft},
                {8, 8, detailColours.BottomRight}};
  for (const auto& p : probes)
    EXPECT_TRUE(test::ColourNear(screen, centre.x() + p.Dx, centre.y() + p.Dy, p.Colour, 0))
        << p.Dx << ", " << p.Dy;

  // Hovering the centre, the status bar shows the clicked position.
  x.MoveTo(centre);
  double lat = 0, lon = 0;
  const double tolerance = 0.005;  // a few pixels of the detailed map
  EXPECT_TRUE(PumpUntil([&] {
    return ReadPosition(window.PositionText(), lat, lon) && std::abs(lat - clickLat) < tolerance &&
           std::abs(lon - clickLon) < tolerance;
  })) << window.PositionText().toStdString();

  // The View menu's keys: 0 fits the whole map, - zooms out about the centre.
  const double detailMag = view.Magnification();
  x.Key(0x30);  // XK_0
  ASSERT_TRUE(PumpUntil([&] { return view.Magnification() != detailMag; })) << "0 not seen";
  const double fitted = view.Magnification();
  EXPECT_NEAR(fitted, std::min(view.Width() / 1000.0, view.Height() / 1000.0), 1e-9);
  x.Key(0x2d);  // XK_minus
  ASSERT_TRUE(PumpUntil([&] { return view.Magnification() != fitted; })) << "- not seen";
  EXPECT_NEAR(view.Magnification(), fitted * 0.8, 1e-9);
}

}  // namespace
}  // namespace zylviewer

int main(int argc, char** argv) {
  zyl::test::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
