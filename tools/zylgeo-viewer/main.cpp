// zylgeo-viewer: an atlas of calibrated maps in a window, or rendered to a
// PNG file without one.
//
//   zylgeo-viewer [--max-pixels N] [files or folders...]
//   zylgeo-viewer --snapshot out.png [--size WxH] [--max-pixels N] [files or folders...]
//
// Without files or folders both open the sample atlas.
//
// With ZYL_VIEWER_EXIT_AFTER_FIRST_FRAME=1 the window quits as soon as it
// has painted a map for the first time and prints how long that took (for
// the start-up benchmark).
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geomap/zyl_geomap.h"
#include "platform/vcl/zyl_qtwidget.h"
#include "viewer_errors.h"
#include "viewer_snapshot.h"
#include "viewer_window.h"

namespace {

constexpr const char* kUsage =
    "usage: zylgeo-viewer [--max-pixels N] [files or folders...]\n"
    "       zylgeo-viewer --snapshot out.png [--size WxH] [--max-pixels N] [files or folders...]\n"
    "Without files or folders it opens the sample atlas: ZYL_SAMPLE_ATLAS, else\n"
    "the folder sample-atlas beside the program.\n"
    "--max-pixels N: the largest map image to open, in pixels or megapixels (72M);\n"
    "each pixel takes 4 bytes of memory (default 3000000).\n";

struct TArguments {
  bool Snapshot = false;
  zylviewer::TSnapshotOptions Options;
};

// False (with a message on stderr) for a malformed command line.
bool ParseArguments(int argc, char** argv, TArguments& Args) {
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const bool hasValue = i + 1 < argc;
    if (arg == QLatin1String("--snapshot")) {
      if (!hasValue) return std::cerr << "zylgeo-viewer: --snapshot needs a file name\n", false;
      Args.Snapshot = true;
      Args.Options.Output = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == QLatin1String("--size")) {
      if (!hasValue || !zylviewer::ParseSize(QString::fromLocal8Bit(argv[++i]), Args.Options.Width,
                                             Args.Options.Height))
        return std::cerr << "zylgeo-viewer: --size needs WxH (1..10000 each)\n", false;
      sizeGiven = true;
    } else if (arg == QLatin1String("--max-pixels")) {
      int64_t pixels = 0;
      if (!hasValue || !zylviewer::ParsePixelCount(QString::fromLocal8Bit(argv[++i]), pixels))
        return std::cerr << "zylgeo-viewer: --max-pixels needs a pixel count (72000000 or 72M)\n",
               false;
      zylviewer::SetMaxImagePixels(pixels);
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg.startsWith(QLatin1String("--"))) {
      return std::cerr << "zylgeo-viewer: unknown option " << argv[i] << '\n' << kUsage, false;
    } else {
      Args.Options.Paths << arg;
    }
  }
  if (sizeGiven && !Args.Snapshot)
    return std::cerr << "zylgeo-viewer: --size applies to --snapshot only\n", false;
  return true;
}

// Without a display the snapshot runs on Qt's offscreen platform; this must
// be decided before the application object exists.
void ChoosePlatformForSnapshot() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Milliseconds since the kernel started this process (its start time in
// /proc/self/stat, in clock ticks since boot, against the boot-time clock);
// negative where that cannot be read. Resolution: one clock tick (10 ms).
double MillisecondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // Field 22; the command name (field 2) may hold blanks, but ends at the
  // last ')'.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (fields.fail() || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double started = std::stod(field) / double(ticksPerSecond);
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started) * 1000;
}

std::chrono::steady_clock::time_point gMainEntered;  // set first thing in main

// Quits the application right after the first paint of the view that shows
// a map, printing "first frame: P ms since process start, M ms since main".
class TFirstFrameExit : public QObject {
 public:
  explicit TFirstFrameExit(zyl::TGeoMap& View) : FView(View) {
    zyl::NativeWidget(&View)->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !FDone && FView.MapImgWidth() > 0) {
      FDone = true;
      // Queued, so that it runs once this paint has finished.
      QTimer::singleShot(0, this, [] {
        const double sinceMain = std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - gMainEntered)
                                     .count();
        std::cout << "first frame: " << MillisecondsSinceProcessStart()
                  << " ms since process start, " << sinceMain << " ms since main" << std::endl;
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  zyl::TGeoMap& FView;
  bool FDone = false;
};

}  // namespace

int main(int argc, char** argv) {
  gMainEntered = std::chrono::steady_clock::now();
  TArguments args;
  if (!ParseArguments(argc, argv, args)) return 1;
  if (args.Snapshot) {
    ChoosePlatformForSnapshot();
    QApplication app(argc, argv);
    return zylviewer::RunSnapshot(args.Options, QCoreApplication::applicationDirPath(), std::cout,
                                  std::cerr);
  }
  QApplication app(argc, argv);
  zylviewer::TViewerWindow window;
  std::unique_ptr<TFirstFrameExit> firstFrame;
  if (qEnvironmentVariable("ZYL_VIEWER_EXIT_AFTER_FIRST_FRAME") == QLatin1String("1"))
    firstFrame = std::make_unique<TFirstFrameExit>(*window.Atlas().CurrentMap());
  window.show();
  // Open once the loop runs, so that an error box has a shown window.
  QTimer::singleShot(0, &window, [&window, &args] {
    window.OpenAtStart(args.Options.Paths, QCoreApplication::applicationDirPath());
  });
  return QApplication::exec();
}
