// The viewer's main window: the atlas control in the centre, menus, the
// status bar (cursor position, current map, image loading progress) and
// file drops.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "geoatlas/zyl_geoatlas.h"
#include "tools/zylgeo/gui_captions.h"

class QAction;
class QLabel;
class QProgressBar;

namespace zylviewer {

class TCalibrateWindow;

class TViewerWindow : public QMainWindow {
 public:
  TViewerWindow();
  ~TViewerWindow() override;
  TViewerWindow(const TViewerWindow&) = delete;
  TViewerWindow& operator=(const TViewerWindow&) = delete;

  /// Opens files and folders (see OpenPaths); errors are shown in a message
  /// box after all paths were tried.
  void Open(const QStringList& Paths);
  /// What the program opens once its window is shown: Paths when given,
  /// else the sample atlas (SampleAtlasFolder of ProgramFolder). Without
  /// either the view says how to open maps; a sample atlas folder named by
  /// ZYL_SAMPLE_ATLAS that does not exist is an error shown in a box.
  void OpenAtStart(const QStringList& Paths, const QString& ProgramFolder);
  /// Sets the largest map image the viewer's views take (MaxImagePixels),
  /// for the atlas's view and the calibration windows opened after.
  void SetImageLimit(int64_t Pixels);

  /// Opens a calibration window (non-modal, owned by this window, deleted
  /// when closed) on the map image File, its "Show in atlas" wired to
  /// ShowMap. The window shows why when the image cannot be opened.
  TCalibrateWindow* Calibrate(const QString& File);
  /// Registers the calibration file (or refreshes its entry), selects it
  /// and fits it into the view.
  /// @return the reason of a failure (the file holds no calibration, the
  ///   atlas is full, the map image is not found beside the file); empty
  ///   on success.
  QString ShowMap(const QString& CalibrationFile);

  zyl::TGeoAtlas& Atlas() { return *FAtlas; }
  /// The status bar's texts: the cursor position and the shown map.
  QString PositionText() const;
  QString MapText() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void BuildFileMenu();
  void BuildViewMenu();
  void BuildStatusBar();
  // Runs a command; an error is shown instead of leaving through Qt.
  void Run(const std::function<void()>& Command);
  void ShowError(const QString& Text);
  void ZoomBy(double Factor);
  void AskImageLimit();
  void SetZoomMode(bool Zoom);
  void SyncModeActions();
  void UpdateStatus();

  std::unique_ptr<zyl::TGeoAtlas> FAtlas;
  std::unique_ptr<zyl::cli::TCaptionDeclutter> FCaptions;
  QLabel* FPosition = nullptr;
  QLabel* FMap = nullptr;
  QProgressBar* FProgress = nullptr;
  QAction* FPointerMode = nullptr;
  QAction* FZoomMode = nullptr;
  int32_t FMouseX = -1, FMouseY = -1;  // last cursor position on the view
};

}  // namespace zylviewer
