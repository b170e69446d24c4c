/*
 * Runs the viewer without a window. It takes the named paths, or the sample atlas folder when none
 * are named. It builds an atlas sized to the output, applies the pixel limit, opens the paths with
 * OpenPaths, renders the current view into a 24-bit bitmap and saves that as PNG. Each failure
 * prints one line on Err and returns 1. Only success prints the output path on Out.
 */
#include "viewer_snapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <exception>

#include "tools/zylgeo/gui_captions.h"
#include "tools/zylgeo/gui_png.h"
#include "viewer_errors.h"
#include "viewer_files.h"

namespace zylviewer {

namespace {
// Upper bound for each edge in ParseSize: 10000x10000 passes, 10001x1 fails.
constexpr int32_t kMaxEdge = 10000;
}

QString SampleAtlasFolder(const QString& ProgramFolder) {
  const QString fromEnvironment = qEnvironmentVariable("ZYL_SAMPLE_ATLAS");
  // A non-empty variable wins even when it names no folder. RunSnapshot checks that case and
  // reports it separately.
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QString beside = QDir(ProgramFolder).filePath(QStringLiteral("sample-atlas"));
  // Empty when there is no sample-atlas folder beside the program, which RunSnapshot reports as
  // nothing to show.
  return QFileInfo(beside).isDir() ? beside : QString();
}

bool ParseSize(const QString& Text, int32_t& Width, int32_t& Height) {
  // Up to five digits per edge, with x in either case: "1024x768" and "800X600" match. "0x10"
  // matches but fails the range check below.
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
  const QRegularExpressionMatch m = pattern.match(Text);
  if (!m.hasMatch()) return false;
  const int32_t w = m.captured(1).toInt(), h = m.captured(2).toInt();
  if (w < 1 || h < 1 || w > kMaxEdge || h > kMaxEdge) return false;
  Width = w;
  Height = h;
  return true;
}

QImage RenderView(zyl::TGeoAtlas& Atlas, int32_t Width, int32_t Height) {
  zyl::TGeoMap& view = *Atlas.CurrentMap();
  zyl::TBitmap picture;
  picture.SetPixelFormat(zyl::pf24bit);
  picture.SetSize(Width, Height);
  // The export raises the view's OnDataRendered, so the atlas draws the
  // outlines into the picture as on screen.
  view.CopyToBMP(&picture, view.TopLeft(), view.Magnification(), 0, 0, Width, Height);
  return zyl::cli::BitmapToImage(picture);
}

int RunSnapshot(const TSnapshotOptions& Options, const QString& ProgramFolder, std::ostream& Out,
                std::ostream& Err) {
  QStringList paths = Options.Paths;
  if (paths.isEmpty()) {
    const QString sample = SampleAtlasFolder(ProgramFolder);
    if (sample.isEmpty()) {
      Err << "zylgeo-viewer: nothing to show: name files or folders, or set ZYL_SAMPLE_ATLAS\n";
      return 1;
    }
    if (!QFileInfo(sample).isDir()) {
      Err << "zylgeo-viewer: sample atlas folder \"" << sample.toStdString() << "\" not found\n";
      return 1;
    }
    paths << sample;
  }
  try {
    zyl::TGeoAtlas atlas(nullptr);
    // Held for the whole try block, so it spans both opening and rendering.
    const zyl::cli::TCaptionDeclutter captions(*atlas.CurrentMap());
    atlas.SetCmdPanelVisible(false);
    // Set before OpenPaths, so an image above the limit fails while opening. That error arrives
    // with the size message built by ErrorMessage.
    atlas.CurrentMap()->SetMaxMapImagePixels(MaxImagePixels());
    // The view takes the snapshot's size before a map is fitted to it.
    atlas.SetBounds(0, 0, Options.Width, Options.Height);
    // Any error in the report stops the run with no PNG, even when a map did open.
    const TOpenReport report = OpenPaths(atlas, paths);
    if (!report.Errors.isEmpty()) {
      Err << ErrorText(report).toStdString() << '\n';
      return 1;
    }
    // A width of 0 means no map image is loaded, for example when only landmark files were given.
    if (atlas.CurrentMap()->MapImgWidth() == 0) {
      Err << "zylgeo-viewer: no calibrated map among the files\n";
      return 1;
    }
    const QImage image = RenderView(atlas, Options.Width, Options.Height);
    // A null image and a failed save both produce the same cannot-write message.
    if (image.isNull() || !image.save(Options.Output, "PNG")) {
      Err << "zylgeo-viewer: cannot write \"" << Options.Output.toStdString() << "\"\n";
      return 1;
    }
  } catch (const std::exception& e) {
    Err << "zylgeo-viewer: " << ErrorMessage(e).toStdString() << '\n';
    return 1;
  }
  Out << Options.Output.toStdString() << '\n';
  return 0;
}

}  // namespace zylviewer
