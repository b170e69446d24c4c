// The viewer's calibration window: the user opens a scanned map image,
// picks a model, clicks pixels on the map and types their positions, sees
// each point's residual and the quality of the fit as points come and go,
// and saves a calibration file the atlas can open.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "geomap/zyl_geomap.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zylviewer {

/// A non-modal window: the map view with the image on the left (wheel zoom,
/// drag to pan, the calibration points drawn with their numbers), the panel
/// on the right.
///
/// The panel's widgets carry object names for scripted use: "openImage",
/// "model", "utmZone", "hemisphere", "graticule", "pixel", "first"
/// (latitude or northing), "second" (longitude or easting), "addPoint",
/// "message", "points", "quality", "removePoint", "restorePoint", "caption",
/// "save", "showInAtlas".
///
/// A left click on the map without dragging marks the pending pixel; Enter
/// in either coordinate field or "Add point" stores the point with it. Input
/// that cannot be stored (no pixel, a pixel off the image or already used by
/// a point, a text that is not a coordinate of the model, a full table) is
/// refused with the reason in the message line; nothing is stored then.
/// No operation of the window raises: failures land in the message line.
class TCalibrateWindow : public QMainWindow {
 public:
  /// Asked whether to go on, with the question; true: go on.
  using TConfirm = std::function<bool(const QString& Question)>;
  /// Shows a saved calibration file in the atlas; returns the reason of a
  /// failure, empty on success.
  using TShowInAtlas = std::function<QString(const QString& CalibrationFile)>;

  explicit TCalibrateWindow(QWidget* Parent = nullptr);
  ~TCalibrateWindow() override;
  TCalibrateWindow(const TCalibrateWindow&) = delete;
  TCalibrateWindow& operator=(const TCalibrateWindow&) = delete;

  /// Shows the map image File (BMP or JPEG) fitted into the view and starts
  /// a new calibration of it under the chosen model: earlier points, the
  /// caption and the saved state are dropped, after the confirmation
  /// question when points were changed since the last save.
  /// @return false when the question was answered no, or when the image
  ///   cannot be shown (missing, unreadable, of another format, empty,
  ///   above the view's pixel limit; the reason then in the message line):
  ///   the image shown before and its calibration stay.
  bool OpenImage(const QString& File);
  /// The map image shown (absolute path); empty without one.
  const QString& ImageFile() const noexcept { return FImageFile; }

  /// The calibration file name offered first: the image's folder and base
  /// name with ".xml".
  QString DefaultCalibrationFile() const;
  /// Writes the calibration (model, points, UTM zone, corners, resolution,
  /// the caption field's text) to File, replacing it only once the whole
  /// file was written. The map image is named relative to File's folder,
  /// which is where the atlas looks for it: when the image lies elsewhere
  /// the message line says so.
  /// @return false (the reason in the message line) without an image, for
  ///   a caption the file cannot hold, or when the file cannot be written.
  bool SaveCalibration(const QString& File);
  /// The file last saved; empty before the first save of this image.
  const QString& SavedFile() const noexcept { return FSavedFile; }

  /// The handler behind "Show in atlas"; without one the button is hidden.
  void SetShowInAtlas(TShowInAtlas Handler);
  /// The question asked before points are dropped: by switching between the
  /// degree models and the UTM model, or by opening another image while
  /// points are unsaved (a message box by default).
  void SetConfirm(TConfirm Handler) { FConfirm = std::move(Handler); }

  zyl::TGeoMap& View() { return *FView; }
  /// The pixel a click marked for the next point; none after adding it.
  const std::optional<zyl::TPoint>& PendingPixel() const noexcept { return FPending; }
  /// The message line's text (the last error or confirmation).
  QString MessageText() const;

 private:
  // The side panel, its widgets connected.
  QWidget* BuildPanel();
  void ConnectView();
  void ModelChosen();
  void UtmZoneChanged();
  void AddPoint();
  void RemovePoint();
  void RestorePoint();
  void SaveAs();
  void ShowInAtlas();
  void MarkPixel(int32_t ControlX, int32_t ControlY);
  // Shows File in the view; the reason when it cannot (the view then shows
  // what it showed before).
  QString LoadImage(const QString& File);
  // The calibration model of the chooser.
  zyl::TCalibModel ChosenModel() const;
  // Stores the chooser's UTM zone and hemisphere in the record.
  void ApplyUtmZone();
  // Number of the point at Pixel (1..N), 0 for none.
  int32_t PointAt(zyl::TPoint Pixel) const;
  bool ModelCanFit() const;
  // Table, quality line, field labels and button states from the engine.
  void Refresh();
  void RefreshTable();
  void DrawPointLabels(zyl::TCanvas* Canvas);
  void ShowMessage(const QString& Text, bool Error);
  // Runs an operation on the engine; an exception becomes an error message.
  bool Run(const std::function<void()>& Operation);

  std::unique_ptr<zyl::TGeoMap> FView;
  QString FImageFile;
  QString FSavedFile;
  std::optional<zyl::TPoint> FPending;
  std::optional<zyl::TPoint> FPressAt;  // control position of a left press
  // The engine holds a point removed here that may be restored: not after a
  // new image or after the points were cleared for the other coordinates.
  bool FRestorable = false;
  bool FChangedSinceSave = false;
  TConfirm FConfirm;
  TShowInAtlas FShowInAtlas;

  QLabel* FImageLabel = nullptr;
  QComboBox* FModelBox = nullptr;
  QSpinBox* FZone = nullptr;
  QComboBox* FHemisphere = nullptr;
  QWidget* FUtmRow = nullptr;
  QCheckBox* FGraticule = nullptr;
  QLabel* FPixelLabel = nullptr;
  QLabel* FFirstLabel = nullptr;
  QLabel* FSecondLabel = nullptr;
  QLineEdit* FFirst = nullptr;
  QLineEdit* FSecond = nullptr;
  QPushButton* FAdd = nullptr;
  QLabel* FMessage = nullptr;
  QTableWidget* FTable = nullptr;
  QLabel* FQuality = nullptr;
  QPushButton* FRemove = nullptr;
  QPushButton* FRestore = nullptr;
  QLineEdit* FCaption = nullptr;
  QPushButton* FSave = nullptr;
  QPushButton* FShowButton = nullptr;
};

}  // namespace zylviewer
