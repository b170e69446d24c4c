// The README's main job as a user runs it: scripts/run.sh with no
// arguments, under Xvfb (started by xvfb-run) and without a display. With a
// display the viewer's window must come up showing the sample atlas's
// political world map with its capitals; without one the script must write
// the snapshot of the same map and print its path.
//
// The script builds into ZYL_RUN_BUILD_ROOT/release, which is this build
// when the test runs in a build folder named release (as the script's own
// and the test script's are); elsewhere (the sanitizer build) the test runs
// what the script runs last, the viewer with ZYL_SAMPLE_ATLAS and no
// arguments, on an atlas the built tool makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "tests/tools/zylgeo_runner.h"

namespace {

namespace fs = std::filesystem;

// The sample atlas's political map: sea, land and the capitals' red dots.
bool IsSea(QRgb C) {
  return qAbs(qRed(C) - 0xAA) <= 6 && qAbs(qGreen(C) - 0xD3) <= 6 && qAbs(qBlue(C) - 0xE8) <= 6;
}
bool IsLand(QRgb C) {
  return qAbs(qRed(C) - 0xF2) <= 6 && qAbs(qGreen(C) - 0xEF) <= 6 && qAbs(qBlue(C) - 0xE1) <= 6;
}
bool IsCapital(QRgb C) { return qRed(C) > 170 && qGreen(C) < 70 && qBlue(C) < 70; }

struct TMapCensus {
  double Sea = 0, Land = 0;  // fractions of the picture
  int CapitalCells = 0;      // 16 x 16 cells holding a capital's red
};

TMapCensus Census(const QImage& Picture) {
  const QImage image = Picture.convertToFormat(QImage::Format_RGB32);
  int64_t sea = 0, land = 0;
  std::set<std::pair<int, int>> cells;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      sea += IsSea(row[x]) ? 1 : 0;
      land += IsLand(row[x]) ? 1 : 0;
      if (IsCapital(row[x])) cells.insert({x / 16, y / 16});
    }
  }
  const double all = double(image.width()) * image.height();
  return {sea / all, land / all, static_cast<int>(cells.size())};
}

// The world map fills most of its view, two thirds of it sea; the capitals
// of the country table (228) fall into well over a hundred cells.
void ExpectPoliticalWorldMap(const TMapCensus& C, double ViewShare) {
  EXPECT_GT(C.Sea, 0.35 * ViewShare) << "sea";
  EXPECT_GT(C.Land, 0.12 * ViewShare) << "land";
  EXPECT_GT(C.CapitalCells, 100) << "capitals";
}

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(ZYL_WORLD_ATLAS_DIR) / "countries-50m.json") ||
        !fs::exists(ZYL_EARTH_IMAGE))
      GTEST_SKIP() << "world-atlas data or the earth image is missing: run "
                      "scripts/install-deps.sh";
  }

  // The script's command line and environment, or, outside a build folder
  // named release, what it runs last.
  QProcess* Start(bool WithDisplay) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZYL_SAMPLE_ATLAS"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!WithDisplay) {
      env.remove(QStringLiteral("DISPLAY"));
      env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    p->setProcessChannelMode(QProcess::MergedChannels);
    if (QFileInfo(QStringLiteral(ZYL_BUILD_DIR)).fileName() == QLatin1String("release")) {
      env.insert(QStringLiteral("ZYL_BUILD_ROOT"),
                 QFileInfo(QStringLiteral(ZYL_BUILD_DIR)).absolutePath());
      p->setProcessEnvironment(env);
      p->start(QStringLiteral("bash"), {QStringLiteral(ZYL_RUN_SCRIPT)});
      FSnapshot = QStringLiteral(ZYL_BUILD_DIR "/sample-atlas.png");
    } else {
      FDir = fs::temp_directory_path() / ("zylgeo-run-script-" + std::to_string(::getpid()));
      fs::remove_all(FDir);
      const auto built = zyl::testing::RunZylgeo({"atlas", "build", (FDir / "atlas").string()});
      EXPECT_EQ(built.code, 0) << built.err;
      env.insert(QStringLiteral("ZYL_SAMPLE_ATLAS"),
                 QString::fromStdString((FDir / "atlas").string()));
      p->setProcessEnvironment(env);
      FSnapshot = QString::fromStdString((FDir / "sample-atlas.png").string());
      QStringList args;
      if (!WithDisplay)
        args << QStringLiteral("--snapshot") << FSnapshot << QStringLiteral("--size")
             << QStringLiteral("1280x720");
      p->start(QStringLiteral(ZYL_VIEWER_EXE), args);
    }
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }

  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  fs::path FDir;
  QString FSnapshot;
};

TEST_F(RunScript, WithADisplayTheWindowShowsTheSampleAtlas) {
  std::unique_ptr<QProcess> run(Start(true));
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // The build is up to date and the atlas takes seconds; the window then
  // opens the map as soon as its loop runs.
  TMapCensus census;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 240000 && run->state() == QProcess::Running) {
    census = Census(screen->grabWindow(0).toImage());
    if (census.Sea > 0.1 && census.CapitalCells > 100) break;
    run->waitForReadyRead(500);
  }
  ASSERT_EQ(run->state(), QProcess::Running) << "the script ended:\n"
                                             << run->readAll().toStdString();
  QThread::msleep(500);  // the last paint
  const QImage shot = screen->grabWindow(0).toImage();
  run->terminate();
  if (!run->waitForFinished(10000)) run->kill();
  run->waitForFinished(5000);
  // The window (1000 x 720 by default) on the 1280 x 800 screen; its view
  // takes most of it.
  const double viewShare = 0.6 * 1000 * 720 / (double(shot.width()) * shot.height());
  SCOPED_TRACE(run->readAll().toStdString());
  ExpectPoliticalWorldMap(Census(shot), viewShare);
}

TEST_F(RunScript, WithoutADisplayTheSnapshotShowsTheSampleAtlas) {
  std::unique_ptr<QProcess> run(Start(false));
  ASSERT_TRUE(run->waitForFinished(240000));
  const QString output = QString::fromLocal8Bit(run->readAll());
  ASSERT_EQ(run->exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.trimmed().endsWith(FSnapshot)) << output.toStdString();
  const QImage snapshot(FSnapshot);
  ASSERT_EQ(snapshot.size(), QSize(1280, 720));
  ExpectPoliticalWorldMap(Census(snapshot), 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
