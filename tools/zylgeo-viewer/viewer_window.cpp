/*
 * Builds the viewer's main window around one atlas control. The constructor sets up the atlas's
 * current map view and sends platform exceptions to message boxes. It then builds the File, View
 * and Help menus and the status bar, and finally attaches the caption declutterer to the view.
 * Every way of opening maps (start-up, menus, drops, a calibration window's callback) ends in Open
 * or ShowMap, and both refresh the status labels. Menu commands that touch the view go through
 * Run, which turns an exception into a warning box instead of letting it leave through Qt. FMouseX
 * and FMouseY are written by the atlas's mouse-move handler and read by UpdateStatus, which fills
 * the position label only after the first move.
 */
#include "viewer_window.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>
#include <cmath>
#include <functional>

#include "platform/vcl/zyl_qtwidget.h"
#include "viewer_calibrate.h"
#include "viewer_errors.h"
#include "viewer_files.h"
#include "viewer_snapshot.h"
#include "viewer_status.h"

namespace zylviewer {

namespace {

// Title of the window and of the warning, about and input boxes it raises.
const QString kTitle = QStringLiteral("zylgeo viewer");

// Collects the local-file paths among the dropped URLs and skips the others, so a drop of only web
// links gives an empty list. A null mime data also gives an empty list.
QStringList LocalFiles(const QMimeData* Data) {
  QStringList files;
  if (Data == nullptr) return files;
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

TViewerWindow::TViewerWindow() : FAtlas(std::make_unique<zyl::TGeoAtlas>(nullptr)) {
  setWindowTitle(kTitle);
  setAcceptDrops(true);
  setCentralWidget(zyl::NativeWidget(FAtlas.get()));
  zyl::TGeoMap& view = *FAtlas->CurrentMap();
  view.SetWheelZoom(true);
  // The view gets the current MaxImagePixels limit before any map is opened; SetImageLimit changes
  // it later.
  view.SetMaxMapImagePixels(MaxImagePixels());
  // Qt cannot carry exceptions through its loop: the platform hands those of
  // control handlers (paint, mouse, selector) here.
  zyl::Application->SetOnException(
      [this](zyl::TObject*, const std::exception& e) { ShowError(ErrorMessage(e)); });
  BuildFileMenu();
  BuildViewMenu();
  BuildStatusBar();
  FCaptions = std::make_unique<zyl::cli::TCaptionDeclutter>(view);
  resize(1000, 720);
}

TViewerWindow::~TViewerWindow() {
  // The handler's lambda captures this, so it is removed before the window is gone.
  zyl::Application->SetOnException(nullptr);
  takeCentralWidget();  // the atlas owns its widget
}

void TViewerWindow::OpenAtStart(const QStringList& Paths, const QString& ProgramFolder) {
  // Given paths win, and the sample atlas is then not looked at.
  if (!Paths.isEmpty()) return Open(Paths);
  const QString sample = SampleAtlasFolder(ProgramFolder);
  // The sample is opened only when its folder exists as a directory; an empty name skips it.
  if (!sample.isEmpty() && QFileInfo(sample).isDir()) return Open({sample});
  // Shown (and so created) by now: the atlas has put its own empty text.
  FAtlas->CurrentMap()->SetEmptyMsg(
      u"No map open: File > Open folder or Open calibration file(s), or drop them here. "
      u"scripts/run.sh builds and opens the sample atlas.");
  // A non-empty name here names a folder that is not a directory, and that is reported. An empty
  // name leaves only the hint in the view.
  if (!sample.isEmpty())
    ShowError(QStringLiteral("The sample atlas folder \"%1\" (ZYL_SAMPLE_ATLAS) does not exist. "
                             "scripts/run.sh builds it.")
                  .arg(sample));
}

void TViewerWindow::Open(const QStringList& Paths) {
  // An empty list, as from a cancelled file dialog, does nothing, not even a status refresh.
  if (Paths.isEmpty()) return;
  const TOpenReport report = OpenPaths(*FAtlas, Paths);
  // The status is refreshed before the error box, so the labels already show what did open.
  UpdateStatus();
  if (!report.Errors.isEmpty()) ShowError(ErrorText(report));
}

TCalibrateWindow* TViewerWindow::Calibrate(const QString& File) {
  auto* window = new TCalibrateWindow(this);
  // The window is parented to this one, so SetImageLimit finds it among the children.
  // WA_DeleteOnClose frees it when the user closes it.
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The calibration window gets ShowMap's error text back. The main window is raised only on
  // success, so after a failure the focus stays in the calibration window.
  window->SetShowInAtlas([this](const QString& CalibrationFile) {
    const QString error = ShowMap(CalibrationFile);
    if (error.isEmpty()) {
      raise();
      activateWindow();
    }
    return error;
  });
  window->show();  // first: the image is fitted into the view's final size
  window->OpenImage(File);
  return window;
}

QString TViewerWindow::ShowMap(const QString& CalibrationFile) {
  // The absolute path is used both to register the map and to find its entry below by exact
  // comparison with MapFName.
  const zyl::String name = QFileInfo(CalibrationFile).absoluteFilePath().toStdU16String();
  QString error;
  try {
    if (!FAtlas->RegisterMap(name))
      return QStringLiteral("%1: no calibration the atlas can read, or the atlas is full")
          .arg(CalibrationFile);
    int32_t index = 0;
    // Finds the first registered entry, 1..NumRegMaps, with this file name. index stays 0 when
    // none matches, and that 0 goes to SelectMap.
    for (int32_t i = 1; i <= FAtlas->NumRegMaps() && index == 0; ++i)
      if (FAtlas->Maps(i).MapFName == name) index = i;
    zyl::TGeoMap& view = *FAtlas->CurrentMap();
    // Checked in order: the selection failed; the map was selected but its image width is 0;
    // otherwise the view is fitted.
    if (!FAtlas->SelectMap(index))
      error = QStringLiteral("%1: the map could not be read").arg(CalibrationFile);
    else if (view.MapImgWidth() == 0)
      error = QStringLiteral("%1: map image \"%2\" not found beside it")
                  .arg(CalibrationFile, QString::fromStdU16String(view.CalibData().MapFName));
    else
      view.ZoomFitPage();
  } catch (const std::exception& e) {
    // An exception becomes the returned text rather than a box, and the caller decides how to show
    // it.
    error = ErrorMessage(e);
  }
  // Reached on every outcome except the early return after a failed registration, so the labels
  // match the map now shown.
  UpdateStatus();
  return error;
}

QString TViewerWindow::PositionText() const { return FPosition->text(); }
QString TViewerWindow::MapText() const { return FMap->text(); }

void TViewerWindow::dragEnterEvent(QDragEnterEvent* Event) {
  // Only drops that hold at least one local file are accepted.
  if (!LocalFiles(Event->mimeData()).isEmpty()) Event->acceptProposedAction();
}

void TViewerWindow::dropEvent(QDropEvent* Event) {
  const QStringList files = LocalFiles(Event->mimeData());
  if (files.isEmpty()) return;
  Event->acceptProposedAction();
  Open(files);
}

void TViewerWindow::BuildFileMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  // A cancelled dialog gives an empty list, which Open ignores.
  file->addAction(QStringLiteral("&Open calibration file(s)..."), QKeySequence::Open, [this] {
    Open(QFileDialog::getOpenFileNames(this, QStringLiteral("Open calibration files"), QString(),
                                       QStringLiteral("Calibration files (*.xml);;All files (*)")));
  });
  file->addAction(QStringLiteral("Open &folder..."), [this] {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Open a folder of maps"));
    if (!folder.isEmpty()) Open({folder});
  });
  // Landmark files go through the same Open as calibration files.
  file->addAction(QStringLiteral("Open &landmarks..."), [this] {
    Open(QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open landmarks"), QString(),
        QStringLiteral("Landmarks (*.xml *.gpx *.geojson *.json);;All files (*)")));
  });
  file->addAction(QStringLiteral("Calibrate a &scan..."), [this] {
    const QString image = QFileDialog::getOpenFileName(
        this, QStringLiteral("Calibrate a scanned map"), QString(),
        QStringLiteral("Map images (*.jpg *.jpeg *.bmp);;All files (*)"));
    // A cancelled dialog gives an empty name, and then no window is opened.
    if (!image.isEmpty()) Calibrate(image);
  });
  file->addSeparator();
  file->addAction(QStringLiteral("&Copy to clipboard"), QKeySequence::Copy,
                  [this] { Run([this] { FAtlas->CurrentMap()->CopyToClipboard(); }); });
  file->addAction(QStringLiteral("&Print to PDF..."), QKeySequence::Print, [this] {
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Print to PDF"),
                                     QStringLiteral("map.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty()) return;
    // name is captured by reference; Run calls the command at once, while name still exists.
    Run([this, &name] {
      zyl::TGeoMap& view = *FAtlas->CurrentMap();
      zyl::Printer()->SetOutputFileName(name.toStdU16String());
      zyl::Printer()->SetTitle(view.Caption());
      view.PrintIt(0);  // as large as the page allows
      // Shown only when PrintIt returned without throwing, and cleared after 5000 ms.
      statusBar()->showMessage(QStringLiteral("Printed to ") + name, 5000);
    });
  });
  file->addSeparator();
  file->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, this, &QWidget::close);
}

void TViewerWindow::BuildViewMenu() {
  zyl::TGeoMap& view = *FAtlas->CurrentMap();
  QMenu* menu = menuBar()->addMenu(QStringLiteral("&View"));
  QMenu* overlay = menu->addMenu(QStringLiteral("&Overlay"));
  auto* overlays = new QActionGroup(this);
  // Each overlay choice becomes a checkable action in one exclusive group. The choice equal to the
  // view's current ShowGraticule starts checked.
  const std::pair<const char*, zyl::TShowGrat> choices[] = {{"&None", zyl::sgNone},
                                                            {"&Graticule lines", zyl::sgLines},
                                                            {"&UTM grid", zyl::sgUTMGrid},
                                                            {"&Calibration points", zyl::sgPoints}};
  for (const auto& [title, value] : choices) {
    // v copies value, so each action keeps its own overlay after the local array choices is gone.
    QAction* a = overlay->addAction(QString::fromUtf8(title), [this, v = value] {
      Run([this, v] { FAtlas->CurrentMap()->SetShowGraticule(v); });
    });
    a->setCheckable(true);
    a->setChecked(value == view.ShowGraticule());
    overlays->addAction(a);
  }
  menu->addSeparator();
  // The zoom factors are reciprocal, 1.25 × 0.8 = 1, so one zoom in followed by one zoom out
  // returns to the starting magnification.
  QAction* in = menu->addAction(QStringLiteral("Zoom &in"), [this] { ZoomBy(1.25); });
  in->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
  QAction* out = menu->addAction(QStringLiteral("Zoom &out"), [this] { ZoomBy(0.8); });
  out->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
  QAction* fit = menu->addAction(QStringLiteral("Zoom to &fit"),
                                 [this] { Run([this] { FAtlas->CurrentMap()->ZoomFitPage(); }); });
  fit->setShortcut(QKeySequence(Qt::Key_0));
  menu->addAction(QStringLiteral("Map image size &limit..."), [this] { AskImageLimit(); });
  menu->addSeparator();
  auto* modes = new QActionGroup(this);
  FPointerMode = menu->addAction(QStringLiteral("&Pointer mode"), [this] { SetZoomMode(false); });
  FZoomMode = menu->addAction(QStringLiteral("&Zoom mode"), [this] { SetZoomMode(true); });
  for (QAction* a : {FPointerMode, FZoomMode}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  // Checks the action that matches the atlas's ZoomButton state when the menu is built.
  SyncModeActions();
  // The panel's own buttons switch the mode too.
  FAtlas->SetOnZoomButClick([this](zyl::TObject*) { SyncModeActions(); });
  FAtlas->SetOnPointerButClick([this](zyl::TObject*) { SyncModeActions(); });
  // The view shows a map without its image silently: say what is missing.
  FAtlas->SetOnCBoxMapsChange([this](zyl::TObject*) {
    const zyl::TGeoMap& shown = *FAtlas->CurrentMap();
    if (shown.MapImgWidth() == 0)
      ShowError(QStringLiteral("Map image \"%1\" not found")
                    .arg(QString::fromStdU16String(shown.CalibData().MapFName)));
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&About"), [this] {
    QMessageBox::about(this, kTitle,
                       QStringLiteral("<b>zylgeo viewer</b><p>An atlas of calibrated maps: "
                                      "open calibration files or folders, switch and zoom "
                                      "between maps, show GPS waypoints and tracks.</p>"
                                      "<p>Wheel: zoom. Drag: pan. Zoom mode: left click a "
                                      "more detailed map, right click a less detailed one.</p>"));
  });
}

void TViewerWindow::BuildStatusBar() {
  FPosition = new QLabel;  // filled once the pointer moves over the view
  FMap = new QLabel(QStringLiteral("no map"));
  FProgress = new QProgressBar;
  FProgress->setRange(0, 100);
  FProgress->setMaximumWidth(160);
  // Hidden until the loader reports progress. It is hidden again at psEnding and whenever an error
  // box is shown.
  FProgress->hide();
  // Stretch 1 gives the position label the free width; the progress bar and map label stay at the
  // right.
  statusBar()->addWidget(FPosition, 1);
  statusBar()->addPermanentWidget(FProgress);
  statusBar()->addPermanentWidget(FMap);

  zyl::TGeoMap& view = *FAtlas->CurrentMap();
  FAtlas->SetOnMouseMove([this](zyl::TObject*, zyl::TShiftState, int32_t X, int32_t Y) {
    // Stored so that UpdateStatus, which also runs before each repaint, can redo the position text
    // for the last cursor point.
    FMouseX = X;
    FMouseY = Y;
    UpdateStatus();
  });
  // Every repaint follows a map switch, zoom or pan: what lies under the
  // resting cursor changes with it.
  view.SetOnBeforeRenderData([this](zyl::TObject*, zyl::TCanvas*) { UpdateStatus(); });
  view.SetOnDataLoading([this](zyl::TObject*, zyl::TProgressStage Stage, uint8_t Percent, bool,
                               const zyl::TRect&, const zyl::String&) {
    // The loader runs inside a command: only the bar itself is repainted,
    // never the view that is being loaded.
    if (Stage == zyl::psEnding) {
      FProgress->hide();
      return;
    }
    // Percent feeds the 0..100 range set above. show is called only when the bar is hidden, i.e.
    // on the first report of a load.
    FProgress->setValue(Percent);
    if (!FProgress->isVisible()) FProgress->show();
    FProgress->repaint();
  });
}

// Catches std::exception and its subclasses only, and takes the message from ErrorMessage.
void TViewerWindow::Run(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& e) {
    ShowError(ErrorMessage(e));
  }
}

void TViewerWindow::ShowError(const QString& Text) {
  // The bar is hidden first so that a failed load does not leave it showing behind the box.
  FProgress->hide();
  QMessageBox::warning(this, kTitle, Text);
}

void TViewerWindow::SetImageLimit(int64_t Pixels) {
  // The limit is stored first and read back through MaxImagePixels, so every view gets the value
  // as stored.
  SetMaxImagePixels(Pixels);
  FAtlas->CurrentMap()->SetMaxMapImagePixels(MaxImagePixels());
  // Calibration windows that are already open, as children of this window, get the new limit too.
  for (TCalibrateWindow* calibrate : findChildren<TCalibrateWindow*>())
    calibrate->View().SetMaxMapImagePixels(MaxImagePixels());
}

void TViewerWindow::AskImageLimit() {
  bool ok = false;
  // Megapixels; a picture takes 4 bytes per pixel of memory.
  const double megapixels = QInputDialog::getDouble(
      this, kTitle,
      QStringLiteral(
          "Largest map image to open, in megapixels\n(each takes about 4 MB of memory):"),
      double(MaxImagePixels()) / 1e6, 0.1, 100000, 1, &ok);
  // The dialog takes 0.1..100000 with one decimal, and the value is rounded to whole pixels: 2.5
  // gives 2500000. A cancel leaves the limit as it was.
  if (ok) SetImageLimit(std::llround(megapixels * 1e6));
}

// Zooms about the map pixel in the middle of the view.
void TViewerWindow::ZoomBy(double Factor) {
  Run([this, Factor] {
    zyl::TGeoMap& view = *FAtlas->CurrentMap();
    // Without a map image there is nothing to zoom about.
    if (view.MapImgWidth() == 0) return;
    // The middle of the control, e.g. 500,360 for a 1000x720 control, is turned into the map pixel
    // under it before the zoom changes that mapping.
    const zyl::TPoint centre =
        view.ControlToMapImage(zyl::TPoint{view.Width() / 2, view.Height() / 2});
    view.SetSuppressPaint(true);  // one repaint for both changes
    try {
      view.SetMagnification(view.Magnification() * Factor);
      view.BringMapPixelToCenter(centre);
    } catch (...) {
      view.SetSuppressPaint(false);
      throw;
    }
    view.SetSuppressPaint(false);
  });
}

void TViewerWindow::SetZoomMode(bool Zoom) {
  // Clicking the panel's button applies the mode the atlas's own way.
  zyl::TSpeedButton* button = Zoom ? FAtlas->ZoomButton() : FAtlas->PointerButton();
  // Clicks only when the button is not already down, so choosing the current mode changes nothing.
  if (!button->Down()) button->Click();
  // The actions are then set from the button, so they show the mode the atlas actually took.
  SyncModeActions();
}

void TViewerWindow::SyncModeActions() {
  // The zoom button's Down state decides both actions: pointer mode is whatever is not zoom mode.
  const bool zoom = FAtlas->ZoomButton()->Down();
  FZoomMode->setChecked(zoom);
  FPointerMode->setChecked(!zoom);
}

void TViewerWindow::UpdateStatus() {
  const zyl::TGeoMap& view = *FAtlas->CurrentMap();
  FMap->setText(MapStatus(*FAtlas));
  // FMouseX stays -1 until the first mouse move, so the position label stays empty until then,
  // while the map label is refreshed every time.
  if (FMouseX >= 0) FPosition->setText(PositionStatus(view, FMouseX, FMouseY));
}

}  // namespace zylviewer
