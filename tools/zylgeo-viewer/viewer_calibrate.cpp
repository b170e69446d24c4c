// The calibration window: opening the image, the points entered, removed
// and restored through the engine, the model switch and the saved file.
#include "viewer_calibrate.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <cmath>

#include "geomap/zyl_xmltext.h"
#include "platform/vcl/zyl_qtwidget.h"
#include "tools/zylgeo/cli_files.h"
#include "viewer_calibrate_input.h"
#include "viewer_errors.h"

namespace zylviewer {

namespace {

const QString kTitle = QStringLiteral("Calibrate a scan");
// The data set name the library's own calibration writers use.
constexpr const char16_t* kCalDataId = u"ZYL_geomap_caldata";
// A press and release this close together (control pixels) is a click, not
// a pan.
constexpr int32_t kClickSlop = 3;

// Picks the singular wording only for exactly one: Points(1) gives "1 point", while Points(0) and
// Points(4) give "0 points" and "4 points".
QString Points(int32_t Count) {
  return Count == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(Count);
}

}  // namespace

// The view is built in the initializer, and BuildPanel runs before ConnectView, ChosenModel and
// Refresh below, because those read the panel's widgets (FModelBox, the labels, the table).
TCalibrateWindow::TCalibrateWindow(QWidget* Parent)
    : QMainWindow(Parent), FView(std::make_unique<zyl::TGeoMap>(nullptr)) {
  setWindowTitle(kTitle);
  // By default the question is a yes/no message box. SetConfirm can replace it; with a null
  // handler, every caller below treats the question as answered no.
  FConfirm = [this](const QString& Question) {
    return QMessageBox::question(this, kTitle, Question) == QMessageBox::Yes;
  };
  auto* splitter = new QSplitter;
  splitter->addWidget(zyl::NativeWidget(FView.get()));
  splitter->addWidget(BuildPanel());
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // Starts with 760 px for the map and 480 for the panel; the stretch factors give any extra width
  // to the map only.
  splitter->setSizes({760, 480});
  setCentralWidget(splitter);
  ConnectView();
  // Puts the engine on the chooser's first entry, so ChosenModel and FView->CalibModel agree
  // before any point exists; ModelChosen returns early while they match.
  Run([this] { FView->SetCalibModel(ChosenModel()); });
  resize(1200, 760);
  // Sets the labels, the empty table and the button states for the no-image state.
  Refresh();
}

TCalibrateWindow::~TCalibrateWindow() {
  // The view goes first: its handlers reach into the panel.
  FView.reset();
}

void TCalibrateWindow::ConnectView() {
  zyl::TGeoMap& view = *FView;
  view.SetWheelZoom(true);
  view.SetKeyboardNavigation(true);
  view.SetShowGraticule(zyl::sgPoints);
  view.SetEmptyMsg(u"Open a scanned map image to calibrate it");
  view.SetMaxMapImagePixels(MaxImagePixels());
  // A left press only records where it happened; the release decides whether it was a click.
  view.SetOnMouseDown(
      [this](zyl::TObject*, zyl::TMouseButton Button, zyl::TShiftState, int32_t X, int32_t Y) {
        if (Button == zyl::mbLeft) FPressAt = zyl::TPoint{X, Y};
      });
  view.SetOnMouseUp(
      [this](zyl::TObject*, zyl::TMouseButton Button, zyl::TShiftState, int32_t X, int32_t Y) {
        // A release with no recorded left press is ignored, and resetting FPressAt makes each
        // press count once.
        if (Button != zyl::mbLeft || !FPressAt) return;
        const zyl::TPoint press = *FPressAt;
        FPressAt.reset();
        // Anything longer was a drag that panned the map.
        if (std::abs(X - press.X) <= kClickSlop && std::abs(Y - press.Y) <= kClickSlop)
          MarkPixel(X, Y);
      });
  // After each render, the point numbers, the selection ring and the pending cross are drawn over
  // the map.
  view.SetOnDataRendered([this](zyl::TObject*, zyl::TCanvas* Canvas) { DrawPointLabels(Canvas); });
}

bool TCalibrateWindow::OpenImage(const QString& File) {
  const QFileInfo info(File);
  const QString suffix = info.suffix().toLower();
  QString reason;
  // The path checks come first, so a missing or wrongly typed file is refused before the question
  // or the view is touched. The suffix test ignores case, so "MAP.JPG" passes.
  if (!info.exists())
    reason = QStringLiteral("no such file");
  else if (!info.isFile() || !info.isReadable())
    reason = QStringLiteral("not a readable file");
  else if (suffix != QLatin1String("bmp") && suffix != QLatin1String("jpg") &&
           suffix != QLatin1String("jpeg"))
    reason = QStringLiteral("the map view shows BMP and JPEG images only");
  // The drop question is asked only when the file passed the checks, an image is open, it has
  // points and they changed since the last save. A saved calibration, or one without points, is
  // dropped without asking.
  const int32_t count = FView->CalibData().NumCalQuads;
  if (reason.isEmpty() && !FImageFile.isEmpty() && count > 0 && FChangedSinceSave &&
      (!FConfirm ||
       !FConfirm(QStringLiteral("Drop the unsaved calibration of %1 (%2) and open %3?")
                     .arg(QFileInfo(FImageFile).fileName(), Points(count), info.fileName()))))
    return false;
  // The image is loaded only after the question is answered yes. If loading fails, the state
  // fields below stay as they were, so the earlier calibration is kept.
  if (reason.isEmpty()) reason = LoadImage(info.absoluteFilePath());
  if (!reason.isEmpty()) {
    QString text = QStringLiteral("Cannot open %1: %2").arg(File, reason);
    if (!FImageFile.isEmpty())
      text +=
          QStringLiteral(". The calibration of %1 stays.").arg(QFileInfo(FImageFile).fileName());
    ShowMessage(text, true);
    Refresh();
    return false;
  }
  // A new image, a new calibration.
  FImageFile = info.absoluteFilePath();
  FSavedFile.clear();
  FPending.reset();
  // The engine's last removed point belongs to the old image, so Restore must not bring it into
  // this one.
  FRestorable = false;
  FChangedSinceSave = false;
  FCaption->clear();
  FImageLabel->setText(QStringLiteral("%1\n%2 × %3 pixels")
                           .arg(info.fileName())
                           .arg(FView->MapImgWidth())
                           .arg(FView->MapImgHeight()));
  FImageLabel->setToolTip(FImageFile);
  setWindowTitle(kTitle + QStringLiteral(" - ") + info.fileName());
  // Old points are cleared first, and under UTM the zone is set before SetCalibModel. The page is
  // fitted last so the new image shows whole. An exception stops the remaining steps and lands in
  // the message line through Run.
  Run([this] {
    FView->ClearCalibData();
    FView->SetCaption(u"");
    if (UsesMetres(ChosenModel())) ApplyUtmZone();
    FView->SetCalibModel(ChosenModel());
    FView->ZoomFitPage();
  });
  Refresh();
  ShowMessage(QStringLiteral("Click a place on the map whose position you know, then type it."),
              false);
  return true;
}

QString TCalibrateWindow::LoadImage(const QString& File) {
  QString reason;
  try {
    // A reader that fails leaves the view's picture as it was.
    FView->SetMapImgFile(File.toStdU16String());
    // Success needs both dimensions to be positive; a result 0 pixels wide or high counts as a
    // failure.
    if (FView->MapImgWidth() > 0 && FView->MapImgHeight() > 0) return {};
    reason = QStringLiteral("the image holds no pixels");
  } catch (const std::exception& e) {
    // An exception returns its text at once, without the reload below.
    return ErrorMessage(e);
  }
  // The empty picture replaced the one before: show that one again (or none).
  Run([this] { FView->SetMapImgFile(FImageFile.toStdU16String()); });
  return reason;
}

// Only the last suffix is replaced: "/scans/alps.v2.jpg" gives "/scans/alps.v2.xml". Without an
// image the name is empty.
QString TCalibrateWindow::DefaultCalibrationFile() const {
  if (FImageFile.isEmpty()) return {};
  const QFileInfo image(FImageFile);
  return image.absolutePath() + QLatin1Char('/') + image.completeBaseName() +
         QStringLiteral(".xml");
}

bool TCalibrateWindow::SaveCalibration(const QString& File) {
  if (FImageFile.isEmpty()) {
    ShowMessage(QStringLiteral("Open a map image first."), true);
    return false;
  }
  const QFileInfo target(File);
  // The atlas looks for the image in the calibration file's folder.
  const QString mapName = QDir(target.absolutePath()).relativeFilePath(FImageFile);
  const QString caption = FCaption->text().trimmed();
  // Both texts are checked before anything is written, so a refused text leaves the engine, the
  // file and the saved state unchanged; what only labels the message.
  for (const auto& [what, text] : {std::pair{"caption", caption}, std::pair{"map name", mapName}}) {
    const zyl::String why = zyl::UnwritableAttributeReason(text.toStdU16String());
    if (!why.empty()) {
      ShowMessage(QStringLiteral("Cannot save: the %1 holds %2.")
                      .arg(QLatin1String(what), QString::fromStdU16String(why)),
                  true);
      return false;
    }
  }
  // Written beside the target and moved over it at the end: a failed write
  // never leaves a truncated calibration behind.
  try {
    // The engine's caption, extents and resolution are updated first, so the record copied below
    // carries them.
    FView->SetCaption(caption.toStdU16String());
    FView->CalcExtentsAndResolution();
    zyl::TCalibData data = FView->CalibData();
    // Only the copy gets the relative map name; the engine's record keeps its own.
    data.MapFName = mapName.toStdU16String();
    // The callback writes the whole XML into the part file it is given and closes it before
    // returning.
    zyl::cli::WriteReplacing(
        target.absoluteFilePath().toStdU16String(), [&](const zyl::String& Part) {
          zyl::TTextFile file;
          file.Rewrite(Part);
          zyl::WriteRawCalDataToOpenXMLFile(file, true, kCalDataId, data, FView->CalibModel());
          file.Close();
        });
  } catch (const std::exception& e) {
    ShowMessage(QStringLiteral("Cannot save %1: %2").arg(File, ErrorMessage(e)), true);
    return false;
  }
  // The saved path and the clean state are recorded only after the write succeeded.
  FSavedFile = target.absoluteFilePath();
  FChangedSinceSave = false;
  QString text = QStringLiteral("Saved to %1.").arg(FSavedFile);
  // QDir::relativeFilePath uses '/' separators, so a slash means the image is not in the
  // calibration file's folder: "../scans/alps.jpg" adds the hint, while "alps.jpg" does not.
  if (mapName.contains(QLatin1Char('/')))
    text += QStringLiteral(
                " The atlas looks for the map image beside the calibration file: "
                "put a copy of %1 there.")
                .arg(QFileInfo(FImageFile).fileName());
  // A save with too few points still succeeds; the message only names the model's minimum, for
  // example 6 for the biquadratic polynomial.
  if (!ModelCanFit())
    text += QStringLiteral(" The model needs %1 points before the map can be placed.")
                .arg(ModelChoice(FView->CalibModel()).MinPoints);
  ShowMessage(text, false);
  Refresh();
  return true;
}

// Refresh makes the button's visibility follow whether a handler is set.
void TCalibrateWindow::SetShowInAtlas(TShowInAtlas Handler) {
  FShowInAtlas = std::move(Handler);
  Refresh();
}

QString TCalibrateWindow::MessageText() const { return FMessage->text(); }

void TCalibrateWindow::MarkPixel(int32_t ControlX, int32_t ControlY) {
  if (FImageFile.isEmpty()) return;
  // The view's zoom and pan map control pixels to image pixels. A click in the margin beside the
  // image gives a position outside 0..width-1 or 0..height-1.
  const zyl::TPoint p = FView->ControlToMapImage(zyl::TPoint{ControlX, ControlY});
  if (p.X < 0 || p.Y < 0 || p.X >= FView->MapImgWidth() || p.Y >= FView->MapImgHeight()) {
    ShowMessage(QStringLiteral("That click lies off the map image."), true);
    return;
  }
  // A pixel already in use still becomes pending, with a warning now; AddPoint refuses it again
  // unless another pixel is marked or that point is removed.
  FPending = p;
  if (const int32_t used = PointAt(p))
    ShowMessage(
        QStringLiteral("Pixel x %1, y %2 holds point %3 already.").arg(p.X).arg(p.Y).arg(used),
        true);
  else
    ShowMessage(
        QStringLiteral("Pixel marked: type its %1, then press Enter.")
            .arg(UsesMetres(ChosenModel()) ? "northing and easting" : "latitude and longitude"),
        false);
  Refresh();
  // The repaint shows the pending cross. The first field is then focused with its text selected,
  // ready to be overwritten.
  Run([this] { FView->Paint(); });
  FFirst->setFocus();
  FFirst->selectAll();
}

zyl::TCalibModel TCalibrateWindow::ChosenModel() const {
  // BuildPanel stores each model enum as the item's int data; it is cast back here.
  return static_cast<zyl::TCalibModel>(FModelBox->currentData().toInt());
}

void TCalibrateWindow::ApplyUtmZone() {
  FView->SetUTMZone(FZone->value());
  // Index 1 of the hemisphere chooser is "South" and index 0 is "North", as BuildPanel adds them.
  FView->SetUTMHemisphere(FHemisphere->currentIndex() == 1 ? zyl::hemiSouth : zyl::hemiNorth);
}

// Searches CalQuads[1..NumCalQuads] in order (1-based) and returns the first point at that pixel.
int32_t TCalibrateWindow::PointAt(zyl::TPoint Pixel) const {
  const zyl::TCalibData& d = FView->CalibData();
  for (int32_t i = 1; i <= d.NumCalQuads; ++i)
    if (d.CalQuads[i].MapX == Pixel.X && d.CalQuads[i].MapY == Pixel.Y) return i;
  return 0;
}

bool TCalibrateWindow::ModelCanFit() const {
  // Example: the biquadratic model with 5 points gives 5 < 6, so false.
  return FView->CalibData().NumCalQuads >= ModelChoice(FView->CalibModel()).MinPoints;
}

void TCalibrateWindow::ModelChosen() {
  const zyl::TCalibModel next = ChosenModel(), current = FView->CalibModel();
  // Nothing to do when the chooser already matches the engine.
  if (next == current) return;
  const int32_t count = FView->CalibData().NumCalQuads;
  bool cleared = false;
  // Only a switch between degrees and metres touches the points. Switching among the degree models
  // keeps them, and the engine fits them again.
  if (count > 0 && UsesMetres(next) != UsesMetres(current)) {
    const QString question = QStringLiteral("The %1 model takes %2: clear the %3 in %4?")
                                 .arg(QString::fromUtf8(ModelChoice(next).Title),
                                      UsesMetres(next) ? "UTM metres" : "degrees", Points(count),
                                      UsesMetres(current) ? "UTM metres" : "degrees");
    if (!FConfirm || !FConfirm(question)) {
      // Signals are blocked while the chooser is put back, so this handler does not run again for
      // the restored index.
      const QSignalBlocker hold(FModelBox);
      FModelBox->setCurrentIndex(FModelBox->findData(static_cast<int>(current)));
      return;
    }
    if (!Run([this] { FView->ClearCalibData(); })) return;
    FRestorable = false;  // the removed point holds the other kind of coordinates
    cleared = true;
  }
  // The zone is set before the model, so a UTM fit starts from the chooser's zone and hemisphere.
  Run([this, next] {
    if (UsesMetres(next)) ApplyUtmZone();
    FView->SetCalibModel(next);
  });
  // Marked as changed even without points, because the saved file records the model too.
  FChangedSinceSave = true;
  Refresh();
  const QString model = QString::fromUtf8(ModelChoice(next).Title);
  // Without points and without a clear, no message is shown, so the previous message stays.
  if (cleared)
    ShowMessage(QStringLiteral("Model %1: %2 cleared.").arg(model, Points(count)), false);
  else if (count > 0)
    ShowMessage(QStringLiteral("Model %1: %2 fitted again.").arg(model, Points(count)), false);
}

void TCalibrateWindow::UtmZoneChanged() {
  // Zone changes are ignored under degree models; the chooser's values are applied when UTM is
  // chosen or a point is added.
  if (!UsesMetres(FView->CalibModel())) return;
  Run([this] {
    ApplyUtmZone();
    FView->RecalcCalibration();  // the corners' positions depend on the zone
  });
  FChangedSinceSave = true;
  Refresh();
}

void TCalibrateWindow::AddPoint() {
  if (FImageFile.isEmpty()) return ShowMessage(QStringLiteral("Open a map image first."), true);
  if (!FPending)
    return ShowMessage(QStringLiteral("Click the map first to mark the point's pixel."), true);
  // The kind of coordinate follows the engine's model, which ModelChosen keeps in step with the
  // chooser.
  const bool metres = UsesMetres(FView->CalibModel());
  double first = 0, second = 0;
  // wrong names the field to focus: it stays FFirst if the first field fails and moves to FSecond
  // only once the second is parsed. Example: "47.5 N" and "8.25 X" put the focus on the second
  // field.
  QString error = ParseCoordinate(FFirst->text(),
                                  metres ? TCoordField::Northing : TCoordField::Latitude, first);
  QLineEdit* wrong = FFirst;
  if (error.isEmpty()) {
    error = ParseCoordinate(FSecond->text(), metres ? TCoordField::Easting : TCoordField::Longitude,
                            second);
    wrong = FSecond;
  }
  if (!error.isEmpty()) {
    ShowMessage(error, true);
    wrong->setFocus();
    wrong->selectAll();
    return;
  }
  const zyl::TPoint p = *FPending;
  // Checked again because the points may have changed since the pixel was marked, for example by a
  // restore onto it.
  if (const int32_t used = PointAt(p))
    return ShowMessage(QStringLiteral("Pixel x %1, y %2 holds point %3 already: remove that point "
                                      "or mark another pixel.")
                           .arg(p.X)
                           .arg(p.Y)
                           .arg(used),
                       true);
  bool stored = false;
  // Under UTM, the chooser's zone is applied first, then read back from the view, so the point is
  // stored with it.
  const bool ran = Run([&] {
    if (metres) {
      ApplyUtmZone();
      stored =
          FView->AddCalibPoint(first, second, FView->UTMZone(), FView->UTMHemisphere(), p.X, p.Y);
    } else {
      stored = FView->AddCalibPoint(first, second, p.X, p.Y);
    }
  });
  // After an exception, the pending pixel and the typed text stay for another try.
  if (!ran) return;
  // AddCalibPoint returning false is reported as a full table.
  if (!stored)
    return ShowMessage(QStringLiteral("The table is full: a calibration holds %1 points at most. "
                                      "Remove a point first.")
                           .arg(zyl::MaxCalQuads),
                       true);
  FPending.reset();
  FFirst->clear();
  FSecond->clear();
  FChangedSinceSave = true;
  Refresh();
  FTable->scrollToBottom();
  // Repainting without FPending removes the cross.
  Run([this] { FView->Paint(); });  // without the pending mark
  // The new point is the last row, so its number equals the new count.
  ShowMessage(QStringLiteral("Point %1 added.").arg(FView->CalibData().NumCalQuads), false);
  FFirst->setFocus();
}

void TCalibrateWindow::RemovePoint() {
  const int32_t row = FTable->currentRow();
  const zyl::TCalibData& d = FView->CalibData();
  // Table row r shows CalQuads[r+1]. A current row with no selection, as left by
  // setCurrentCell(-1,-1) below, is refused.
  if (row < 0 || row >= d.NumCalQuads || FTable->selectedItems().isEmpty())
    return ShowMessage(QStringLiteral("Select a point in the table first."), true);
  // The point is copied before the engine shifts its record.
  const zyl::TCalQuad q = d.CalQuads[row + 1];
  bool removed = false;
  // Points are removed by pixel, not by index; pixels are distinct because AddPoint and
  // RestorePoint refuse a pixel in use.
  if (!Run([&] { removed = FView->RemoveCalibPoint(q.MapX, q.MapY); })) return;
  if (!removed) return;
  // Enables Restore for the point just removed.
  FRestorable = true;
  FChangedSinceSave = true;
  // Another point moved into the row: a second press must not remove it.
  FTable->setCurrentCell(-1, -1);
  Refresh();
  ShowMessage(QStringLiteral("Point %1 (pixel x %2, y %3) removed; Restore point brings it back.")
                  .arg(row + 1)
                  .arg(q.MapX)
                  .arg(q.MapY),
              false);
}

void TCalibrateWindow::RestorePoint() {
  const zyl::TGeoCalibration& engine = FView->Calibration();
  // Both the window's flag and the engine's own test must allow a restore. The flag is false after
  // a new image or after a clear for the other kind of coordinates.
  if (!FRestorable || !engine.RestoreBiQuadOK()) return;
  const zyl::TCalQuad q = engine.BiQuadOops();
  // The engine would drop the point it restores when it cannot store it.
  if (FView->CalibData().NumCalQuads >= zyl::MaxCalQuads)
    return ShowMessage(QStringLiteral("The table is full: remove a point before restoring."), true);
  if (const int32_t used = PointAt(zyl::TPoint{q.MapX, q.MapY}))
    return ShowMessage(QStringLiteral("Pixel x %1, y %2 holds point %3 now: remove it before "
                                      "restoring.")
                           .arg(q.MapX)
                           .arg(q.MapY)
                           .arg(used),
                       true);
  const bool ran = Run([this] {
    // Under UTM, the chooser's zone is applied before the engine restores the point.
    if (UsesMetres(FView->CalibModel())) ApplyUtmZone();
    FView->RestoreLastDeletedCalPoint();
  });
  if (!ran) return;
  FRestorable = false;
  FChangedSinceSave = true;
  Refresh();
  // The message gives the restored point the count as its number, that is, the last row.
  ShowMessage(QStringLiteral("Point restored as point %1.").arg(FView->CalibData().NumCalQuads),
              false);
}

void TCalibrateWindow::SaveAs() {
  if (FImageFile.isEmpty()) return ShowMessage(QStringLiteral("Open a map image first."), true);
  // The dialog offers the last saved file, or else the image-based name. Cancelling returns an
  // empty name, and nothing is saved.
  const QString file =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save calibration"),
                                   FSavedFile.isEmpty() ? DefaultCalibrationFile() : FSavedFile,
                                   QStringLiteral("Calibration files (*.xml)"));
  if (!file.isEmpty()) SaveCalibration(file);
}

void TCalibrateWindow::ShowInAtlas() {
  // Does nothing without a handler or before a save. This method does not itself test
  // FChangedSinceSave or the fit; Refresh's button state does.
  if (!FShowInAtlas || FSavedFile.isEmpty()) return;
  const QString error = FShowInAtlas(FSavedFile);
  if (error.isEmpty())
    ShowMessage(QStringLiteral("%1 is shown in the atlas.").arg(QFileInfo(FSavedFile).fileName()),
                false);
  else
    ShowMessage(error, true);
}

// Returns whether Operation ran to its end. Only std::exception is caught and turned into an error
// message; other exception types propagate.
bool TCalibrateWindow::Run(const std::function<void()>& Operation) {
  try {
    Operation();
    return true;
  } catch (const std::exception& e) {
    ShowMessage(ErrorMessage(e), true);
    return false;
  }
}

}  // namespace zylviewer
