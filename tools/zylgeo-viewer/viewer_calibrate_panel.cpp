// The calibration window's side panel: its widgets, and how they show the
// engine's state (the point table with residuals, the quality line) and
// the marks drawn over the map.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "viewer_calibrate.h"
#include "viewer_calibrate_input.h"

namespace zylviewer {

namespace {

constexpr zyl::TColor kPendingColour = 0xFF00FF;   // magenta
constexpr zyl::TColor kSelectedColour = 0x00FFFF;  // yellow

// Column indices for setItem; colCount is the number of columns (seven).
enum TColumn { colNumber, colX, colY, colFirst, colSecond, colPixels, colMetres, colCount };

QTableWidgetItem* Cell(const QString& Text, bool Number = true) {
  auto* item = new QTableWidgetItem(Text);
  // Without ItemIsEditable, cells cannot be edited in place, while rows can still be selected.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  // Numbers are right-aligned; only the point number column is centred.
  item->setTextAlignment(Number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
  return item;
}

QString Fixed(double Value, int Decimals) { return QString::number(Value, 'f', Decimals); }

}  // namespace

QWidget* TCalibrateWindow::BuildPanel() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);

  auto* imageBox = new QGroupBox(QStringLiteral("Map image"));
  auto* imageRow = new QHBoxLayout(imageBox);
  FImageLabel = new QLabel(QStringLiteral("none"));
  FImageLabel->setWordWrap(true);
  auto* open = new QPushButton(QStringLiteral("Open image..."));
  open->setObjectName(QStringLiteral("openImage"));
  imageRow->addWidget(FImageLabel, 1);
  imageRow->addWidget(open);
  column->addWidget(imageBox);

  auto* modelBox = new QGroupBox(QStringLiteral("Model"));
  auto* modelForm = new QFormLayout(modelBox);
  FModelBox = new QComboBox;
  FModelBox->setObjectName(QStringLiteral("model"));
  for (const TModelChoice& c : ModelChoices())
    FModelBox->addItem(QString::fromUtf8(c.Title), static_cast<int>(c.Model));
  modelForm->addRow(QStringLiteral("Model"), FModelBox);
  FUtmRow = new QWidget;
  auto* utmRow = new QHBoxLayout(FUtmRow);
  utmRow->setContentsMargins(0, 0, 0, 0);
  FZone = new QSpinBox;
  FZone->setObjectName(QStringLiteral("utmZone"));
  // The spin box accepts only zones 1 to 60.
  FZone->setRange(1, 60);
  FZone->setValue(32);
  FHemisphere = new QComboBox;
  FHemisphere->setObjectName(QStringLiteral("hemisphere"));
  // The order matters: ApplyUtmZone takes index 1 as the southern hemisphere.
  FHemisphere->addItems({QStringLiteral("North"), QStringLiteral("South")});
  utmRow->addWidget(new QLabel(QStringLiteral("Zone")));
  utmRow->addWidget(FZone);
  utmRow->addWidget(FHemisphere, 1);
  modelForm->addRow(QStringLiteral("UTM"), FUtmRow);
  FGraticule = new QCheckBox(QStringLiteral("Draw the fitted graticule"));
  FGraticule->setObjectName(QStringLiteral("graticule"));
  modelForm->addRow(FGraticule);
  column->addWidget(modelBox);

  auto* pointBox = new QGroupBox(QStringLiteral("New point"));
  auto* pointForm = new QFormLayout(pointBox);
  FPixelLabel = new QLabel;
  FPixelLabel->setObjectName(QStringLiteral("pixel"));
  pointForm->addRow(QStringLiteral("Pixel"), FPixelLabel);
  FFirst = new QLineEdit;
  FFirst->setObjectName(QStringLiteral("first"));
  FSecond = new QLineEdit;
  FSecond->setObjectName(QStringLiteral("second"));
  FFirstLabel = new QLabel;
  FSecondLabel = new QLabel;
  pointForm->addRow(FFirstLabel, FFirst);
  pointForm->addRow(FSecondLabel, FSecond);
  FAdd = new QPushButton(QStringLiteral("Add point"));
  FAdd->setObjectName(QStringLiteral("addPoint"));
  pointForm->addRow(FAdd);
  column->addWidget(pointBox);

  FMessage = new QLabel;
  FMessage->setObjectName(QStringLiteral("message"));
  FMessage->setWordWrap(true);
  // Three lines' height is reserved, so a message of up to three lines does not push the table
  // down.
  FMessage->setMinimumHeight(FMessage->fontMetrics().lineSpacing() * 3);
  FMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(FMessage);

  auto* pointsBox = new QGroupBox(QStringLiteral("Points"));
  auto* points = new QVBoxLayout(pointsBox);
  FTable = new QTableWidget(0, colCount);
  FTable->setObjectName(QStringLiteral("points"));
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  FTable->verticalHeader()->hide();
  // Rows get 6 px more than the font's line spacing.
  FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().lineSpacing() + 6);
  FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FTable->horizontalHeader()->setStretchLastSection(true);
  points->addWidget(FTable, 1);
  FQuality = new QLabel;
  FQuality->setObjectName(QStringLiteral("quality"));
  FQuality->setWordWrap(true);
  points->addWidget(FQuality);
  auto* buttons = new QHBoxLayout;
  FRemove = new QPushButton(QStringLiteral("Remove point"));
  FRemove->setObjectName(QStringLiteral("removePoint"));
  FRestore = new QPushButton(QStringLiteral("Restore point"));
  FRestore->setObjectName(QStringLiteral("restorePoint"));
  buttons->addWidget(FRemove);
  buttons->addWidget(FRestore);
  buttons->addStretch(1);
  points->addLayout(buttons);
  column->addWidget(pointsBox, 1);

  auto* saveBox = new QGroupBox(QStringLiteral("Calibration file"));
  auto* saveForm = new QFormLayout(saveBox);
  FCaption = new QLineEdit;
  FCaption->setObjectName(QStringLiteral("caption"));
  FCaption->setPlaceholderText(QStringLiteral("name shown in the atlas"));
  saveForm->addRow(QStringLiteral("Caption"), FCaption);
  auto* saveRow = new QHBoxLayout;
  FSave = new QPushButton(QStringLiteral("Save calibration..."));
  FSave->setObjectName(QStringLiteral("save"));
  FShowButton = new QPushButton(QStringLiteral("Show in atlas"));
  FShowButton->setObjectName(QStringLiteral("showInAtlas"));
  saveRow->addWidget(FSave);
  saveRow->addWidget(FShowButton);
  saveRow->addStretch(1);
  saveForm->addRow(saveRow);
  column->addWidget(saveBox);

  panel->setMinimumWidth(460);

  connect(open, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open a scanned map"), QFileInfo(FImageFile).absolutePath(),
        QStringLiteral("Map images (*.jpg *.jpeg *.bmp);;All files (*)"));
    // A cancelled dialog returns an empty name, and nothing is opened.
    if (!file.isEmpty()) OpenImage(file);
  });
  // Connected after the chooser was filled, so adding the items does not call ModelChosen.
  connect(FModelBox, &QComboBox::currentIndexChanged, this, [this] { ModelChosen(); });
  connect(FZone, &QSpinBox::valueChanged, this, [this] { UtmZoneChanged(); });
  connect(FHemisphere, &QComboBox::currentIndexChanged, this, [this] { UtmZoneChanged(); });
  connect(FGraticule, &QCheckBox::toggled, this, [this](bool On) {
    // The checkbox switches between points only and points with the graticule lines.
    Run([this, On] { FView->SetShowGraticule(On ? zyl::sgPointsAndLines : zyl::sgPoints); });
  });
  // Enter in either field and the button all go to AddPoint.
  connect(FFirst, &QLineEdit::returnPressed, this, [this] { AddPoint(); });
  connect(FSecond, &QLineEdit::returnPressed, this, [this] { AddPoint(); });
  connect(FAdd, &QPushButton::clicked, this, [this] { AddPoint(); });
  connect(FRemove, &QPushButton::clicked, this, [this] { RemovePoint(); });
  connect(FRestore, &QPushButton::clicked, this, [this] { RestorePoint(); });
  connect(FSave, &QPushButton::clicked, this, [this] { SaveAs(); });
  connect(FShowButton, &QPushButton::clicked, this, [this] { ShowInAtlas(); });
  // textEdited fires only for the user's edits, not for clear(), so OpenImage clearing the caption
  // does not mark the calibration changed.
  connect(FCaption, &QLineEdit::textEdited, this, [this] {
    FChangedSinceSave = true;
    Refresh();
  });
  connect(FTable, &QTableWidget::itemSelectionChanged, this, [this] {
    // Uses the same row-and-selection test as RemovePoint, so the button is enabled only when a
    // press can act.
    FRemove->setEnabled(FTable->currentRow() >= 0 && !FTable->selectedItems().isEmpty());
    Run([this] { FView->Paint(); });  // the selected point's ring
  });
  return panel;
}

void TCalibrateWindow::Refresh() {
  const bool image = !FImageFile.isEmpty();
  // The field labels follow the chooser, while RefreshTable follows the engine's model;
  // ModelChosen keeps the two equal.
  const bool metres = UsesMetres(ChosenModel());
  FUtmRow->setEnabled(metres);
  FFirstLabel->setText(metres ? QStringLiteral("Northing (m)") : QStringLiteral("Latitude (°)"));
  FSecondLabel->setText(metres ? QStringLiteral("Easting (m)") : QStringLiteral("Longitude (°)"));
  FFirst->setPlaceholderText(metres ? QStringLiteral("e.g. 5817855")
                                    : QStringLiteral("e.g. 47.25 or 47.25 N"));
  FSecond->setPlaceholderText(metres ? QStringLiteral("e.g. 391391")
                                     : QStringLiteral("e.g. 8.5 or 8.5 E"));
  // Shows the pending pixel if there is one, else a hint that depends on whether an image is open.
  FPixelLabel->setText(FPending ? QStringLiteral("x %1, y %2").arg(FPending->X).arg(FPending->Y)
                       : image  ? QStringLiteral("click the map")
                                : QStringLiteral("no image"));
  // Remove, Restore and Show in atlas are enabled separately below.
  for (QWidget* w : std::initializer_list<QWidget*>{FFirst, FSecond, FAdd, FSave, FCaption})
    w->setEnabled(image);
  RefreshTable();

  const int32_t count = FView->CalibData().NumCalQuads;
  const int32_t needed = ModelChoice(FView->CalibModel()).MinPoints;
  QString quality;
  // Example: the biquadratic model with 4 points shows "4 of the 6 points the model needs at
  // least."
  if (!image) {
    quality = QStringLiteral("No image.");
  } else if (count < needed) {
    quality =
        QStringLiteral("%1 of the %2 points the model needs at least.").arg(count).arg(needed);
  } else {
    double qx = 0, qy = 0;
    FView->CalibQuality(qx, qy);
    quality = QStringLiteral("RMS residual: x %1 px, y %2 px over %3 points")
                  .arg(Fixed(qx, 2), Fixed(qy, 2))
                  .arg(count);
    const double resolution = FView->CalibData().Resolution;
    // The resolution is shown only when positive and finite: 2 decimals below 10 m/pixel,
    // otherwise 1, so 4.5 shows as "4.50" and 12 as "12.0".
    if (resolution > 0 && std::isfinite(resolution))
      quality += QStringLiteral(", %1 m/pixel").arg(Fixed(resolution, resolution < 10 ? 2 : 1));
    // At exactly the minimum, the line asks for one more point.
    if (count == needed) quality += QStringLiteral(" (add a point to check the fit)");
  }
  FQuality->setText(quality);
  FRemove->setEnabled(FTable->currentRow() >= 0 && !FTable->selectedItems().isEmpty());
  // The same guard as RestorePoint, plus an open image.
  FRestore->setEnabled(image && FRestorable && FView->Calibration().RestoreBiQuadOK());
  FShowButton->setVisible(static_cast<bool>(FShowInAtlas));
  // Enabled only after a save, with nothing changed since, and with enough points for the model.
  FShowButton->setEnabled(!FSavedFile.isEmpty() && !FChangedSinceSave && ModelCanFit());
}

void TCalibrateWindow::RefreshTable() {
  const zyl::TCalibData& d = FView->CalibData();
  const bool metres = UsesMetres(FView->CalibModel());
  // Two-line headers keep the seven columns within the panel's width.
  FTable->setHorizontalHeaderLabels(
      {QStringLiteral("#"), QStringLiteral("x\n(px)"), QStringLiteral("y\n(px)"),
       metres ? QStringLiteral("Northing\n(m)") : QStringLiteral("Latitude\n(°)"),
       metres ? QStringLiteral("Easting\n(m)") : QStringLiteral("Longitude\n(°)"),
       QStringLiteral("Residual\n(px)"), QStringLiteral("Residual\n(m)")});
  // Blocking signals keeps itemSelectionChanged from firing while rows are rebuilt. The current
  // row is remembered and selected again by index: with row 2 selected and only 2 rows left, no
  // row is selected.
  const QSignalBlocker hold(FTable);
  const int selected = FTable->currentRow();
  FTable->clearContents();
  // One row per point; row i-1 shows CalQuads[i].
  FTable->setRowCount(d.NumCalQuads);
  // Residuals are asked for only when the model has enough points; otherwise a value-initialized
  // residual is used.
  const bool fitted = ModelCanFit();
  // Metres are shown with 1 decimal and degrees with 6.
  const int decimals = metres ? 1 : 6;
  for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
    const zyl::TCalQuad& q = d.CalQuads[i];
    const int row = i - 1;
    FTable->setItem(row, colNumber, Cell(QString::number(i), false));
    FTable->setItem(row, colX, Cell(QString::number(q.MapX)));
    FTable->setItem(row, colY, Cell(QString::number(q.MapY)));
    // Under the metre model, these fields appear under the Northing and Easting headers.
    FTable->setItem(row, colFirst, Cell(Fixed(q.Latitude, decimals)));
    FTable->setItem(row, colSecond, Cell(Fixed(q.Longitude, decimals)));
    const zyl::TCalibResidual r =
        fitted ? FView->Calibration().CalibPointResidual(i) : zyl::TCalibResidual{};
    FTable->setItem(row, colPixels, Cell(r.Valid ? Fixed(r.Pixels, 1) : QStringLiteral("-")));
    FTable->setItem(row, colMetres, Cell(r.Valid ? Fixed(r.Metres, 1) : QStringLiteral("-")));
  }
  if (selected >= 0 && selected < d.NumCalQuads) FTable->selectRow(selected);
}

void TCalibrateWindow::DrawPointLabels(zyl::TCanvas* Canvas) {
  if (FImageFile.isEmpty()) return;
  const zyl::TCalibData& d = FView->CalibData();
  // Black 9-point numbers on a solid white background.
  Canvas->Font()->SetSize(9);
  Canvas->Font()->SetColor(0x000000);
  Canvas->Brush()->SetStyle(zyl::bsSolid);
  Canvas->Brush()->SetColor(0xFFFFFF);
  for (int32_t i = 1; i <= d.NumCalQuads; ++i) {
    const zyl::TPoint c =
        FView->MapImageToControl(zyl::TPoint{d.CalQuads[i].MapX, d.CalQuads[i].MapY});
    // The number's bottom edge sits 12 px above and its left edge 12 px right of the point.
    Canvas->TextOut(c.X + 12, c.Y - 12 - Canvas->TextHeight(u"0"),
                    QString::number(i).toStdU16String());
  }
  const int row = FTable->currentRow();
  // The ring marks the selected row's point, using the same row-and-selection test as RemovePoint.
  if (row >= 0 && row < d.NumCalQuads && !FTable->selectedItems().isEmpty()) {
    const zyl::TCalQuad& q = d.CalQuads[row + 1];
    const zyl::TPoint c = FView->MapImageToControl(zyl::TPoint{q.MapX, q.MapY});
    zyl::DrawLandMarkSymbolOnCanvas(Canvas, c.X, c.Y, zyl::lmCircle, kSelectedColour, 0, 28, 0, 0,
                                    true);
  }
  // The cross marks the pending pixel; AddPoint resets FPending, so the cross goes once the point
  // is stored.
  if (FPending) {
    const zyl::TPoint c = FView->MapImageToControl(*FPending);
    zyl::DrawLandMarkSymbolOnCanvas(Canvas, c.X, c.Y, zyl::lmCross, kPendingColour, 0xFFFFFF, 16, 0,
                                    0, false);
  }
}

void TCalibrateWindow::ShowMessage(const QString& Text, bool Error) {
  FMessage->setText(Text);
  // Red for errors and green otherwise; each message replaces the previous one.
  FMessage->setStyleSheet(Error ? QStringLiteral("color: #b00020;")
                                : QStringLiteral("color: #1b5e20;"));
}

}  // namespace zylviewer
