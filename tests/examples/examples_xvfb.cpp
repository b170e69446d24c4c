// The examples as their READMEs run them, each in a real window under Xvfb
// (started by xvfb-run): the screen must show what the example is for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

#include "tests/vcl/vcl_test_util.h"
#include "tests/viewer/viewer_test_util.h"

namespace {

namespace fs = std::filesystem;

// Pixels of the screen within Tolerance of Colour on every channel.
int64_t CountNear(const QImage& Screen, const QColor& Colour, int Tolerance) {
  const QImage image = Screen.convertToFormat(QImage::Format_RGB32);
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      n += qAbs(qRed(row[x]) - Colour.red()) <= Tolerance &&
                   qAbs(qGreen(row[x]) - Colour.green()) <= Tolerance &&
                   qAbs(qBlue(row[x]) - Colour.blue()) <= Tolerance
               ? 1
               : 0;
  }
  return n;
}

// Starts Program with Args and grabs the screen until Shown holds for it
// (or 60 s passed); the program is ended before returning. The last grab.
QImage RunAndGrab(const QString& Program, const QStringList& Args,
                  const std::function<bool(const QImage&)>& Shown) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Program, Args);
  EXPECT_TRUE(p.waitForStarted(10000));
  QImage screen;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (Shown(screen)) break;
    p.waitForFinished(200);
  }
  EXPECT_EQ(p.state(), QProcess::Running) << p.readAll().toStdString();
  p.terminate();
  if (!p.waitForFinished(10000)) p.kill();
  p.waitForFinished(5000);
  return screen;
}

const QColor kGratLine(0, 0, 255);  // the map view's graticule lines

TEST(Examples, MapViewerWithoutArgumentShowsTheGeneratedGraticuleMap) {
  const auto lines = [](const QImage& S) { return CountNear(S, kGratLine, 40) > 5000; };
  const QImage screen = RunAndGrab(QStringLiteral(ZYL_MAPVIEWER_EXE), {}, lines);
  EXPECT_TRUE(lines(screen)) << CountNear(screen, kGratLine, 40) << " graticule pixels";
}

TEST(Examples, MapViewerShowsTheCalibrationFileItIsGiven) {
  const fs::path dir = zyl::test::TempDir("examples-mapviewer");
  const zylviewer::test::TTestMap map{"area.xml", "Area", "area.bmp", 44, 4, 46, 6, 400, 300, 500};
  const zylviewer::test::TQuadrants colours{QColor(220, 30, 30), QColor(30, 160, 30),
                                            QColor(230, 220, 40), QColor(90, 60, 20)};
  const fs::path file = zylviewer::test::WriteMap(dir, map, colours, 200, 150);
  // Each quadrant shows over most of its 200 x 150 pixels.
  const auto quadrants = [&](const QImage& S) {
    for (const QColor& c :
         {colours.TopLeft, colours.TopRight, colours.BottomLeft, colours.BottomRight})
      if (CountNear(S, c, 2) < 200 * 150 / 2) return false;
    return true;
  };
  const QImage screen = RunAndGrab(QStringLiteral(ZYL_MAPVIEWER_EXE),
                                   {QString::fromStdString(file.string())}, quadrants);
  EXPECT_TRUE(quadrants(screen));
  fs::remove_all(dir);
}

TEST(Examples, EmbeddedControlShowsItsGridAndStroke) {
  const QColor stroke(0, 0, 128);  // the sketch pad's first stroke
  const auto shown = [&](const QImage& S) { return CountNear(S, stroke, 30) > 200; };
  const QImage screen = RunAndGrab(QStringLiteral(ZYL_EMBED_EXE), {}, shown);
  EXPECT_TRUE(shown(screen)) << CountNear(screen, stroke, 30) << " stroke pixels";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
