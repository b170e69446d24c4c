// zylgeo-viewer: an atlas of calibrated maps in a window, or rendered to a
// PNG file without one.
//
//   zylgeo-viewer [files or folders...]
//   zylgeo-viewer --snapshot out.png [--size WxH] [files or folders...]
#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <cstdlib>
#include <iostream>

#include "viewer_snapshot.h"
#include "viewer_window.h"

namespace {

constexpr const char* kUsage =
    "usage: zylgeo-viewer [files or folders...]\n"
    "       zylgeo-viewer --snapshot out.png [--size WxH] [files or folders...]\n";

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

}  // namespace

int main(int argc, char** argv) {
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
  window.show();
  // Open once the loop runs, so that an error box has a shown window.
  QTimer::singleShot(0, &window, [&window, &args] { window.Open(args.Options.Paths); });
  return QApplication::exec();
}
