// A small map viewer: a TGeoMap in a Qt main window.
//
// File: open a map image (BMP, JPEG) or a calibration file (which loads the
// image it names, looked up beside the file), copy to the clipboard, print
// to PDF. View: the overlay (graticule, UTM grid, calibration points), zoom
// and what a drag does (pan, zoom rectangle). The status bar shows the
// latitude, longitude and UTM position under the cursor.
//
//   zylgeo_mapviewer [map.jpg | calibration.xml ...]
//
// Without arguments it shows a generated blank map of central Europe.
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <functional>

#include "geobasics/zyl_geobasics.h"
#include "geomap/zyl_geomap.h"
#include "platform/vcl/zyl_qtwidget.h"

namespace {

zyl::String ToString(const QString& s) { return s.toStdU16String(); }

// Qt cannot carry exceptions through its event loop: every menu command
// shows its error instead.
void Run(QWidget* window, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    QMessageBox::warning(window, QStringLiteral("Map viewer"), QString::fromUtf8(e.what()));
  }
}

// Loads a calibration file (.xml) or a map image (anything else).
void Open(zyl::TGeoMap& map, const QString& file) {
  if (QFileInfo(file).suffix().compare(QStringLiteral("xml"), Qt::CaseInsensitive) == 0) {
    // The calibration names its map image, usually without a folder:
    // look for it beside the calibration file.
    const QString folder = QFileInfo(file).absolutePath();
    map.SetOnMapImageRequest([folder](zyl::TObject*, zyl::String& name) {
      const QString n = QString::fromStdU16String(name);
      if (QFileInfo(n).isRelative()) name = ToString(folder + QLatin1Char('/') + n);
    });
    map.LoadCalDataFromXML(ToString(file), u"");
    map.SetOnMapImageRequest(nullptr);
  } else {
    map.SetMapImgFile(ToString(file));
  }
  map.ZoomFitPage();
}

QString PositionText(const zyl::TGeoMap& map, int32_t x, int32_t y) {
  const zyl::TPoint p = map.ControlToMapImage(zyl::TPoint{x, y});
  QString text = QStringLiteral("pixel %1, %2").arg(p.X).arg(p.Y);
  bool valid = false;
  const double lat = map.CalcLatitude(p, valid);
  if (!valid) return text;
  const double lon = map.CalcLongitude(p, valid);
  if (!valid) return text;
  int32_t zone = 0;
  double easting = 0, northing = 0;
  zyl::LatLongToUTM(lat, lon, map.CalibData().Ellipsoid, zone, easting, northing);
  return text + QStringLiteral("   %1° %2  %3° %4   UTM %5%6 %7 E %8 N")
                    .arg(std::abs(lat), 0, 'f', 5)
                    .arg(lat < 0 ? 'S' : 'N')
                    .arg(std::abs(lon), 0, 'f', 5)
                    .arg(lon < 0 ? 'W' : 'E')
                    .arg(zone)
                    .arg(lat < 0 ? 'S' : 'N')
                    .arg(easting, 0, 'f', 0)
                    .arg(northing, 0, 'f', 0);
}

// Zooms by Factor about the map pixel in the middle of the view.
void ZoomBy(zyl::TGeoMap& map, double Factor) {
  const zyl::TPoint centre = map.ControlToMapImage(zyl::TPoint{map.Width() / 2, map.Height() / 2});
  map.SetSuppressPaint(true);  // one repaint for both changes
  map.SetMagnification(map.Magnification() * Factor);
  map.BringMapPixelToCenter(centre);
  map.SetSuppressPaint(false);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  zyl::TGeoMap map(nullptr);
  window.setCentralWidget(zyl::NativeWidget(&map));
  map.SetShowGraticule(zyl::sgLines);
  window.setWindowTitle(QStringLiteral("zylgeo map viewer"));
  zyl::Application->SetOnException([&window](zyl::TObject*, const std::exception& e) {
    QMessageBox::warning(&window, QStringLiteral("Map viewer"), QString::fromUtf8(e.what()));
  });

  auto* position = new QLabel;
  window.statusBar()->addWidget(position);
  map.SetOnMouseMove([&map, position](zyl::TObject*, zyl::TShiftState, int32_t X, int32_t Y) {
    position->setText(PositionText(map, X, Y));
  });

  // ---- File
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Open map or calibration..."), QKeySequence::Open, [&] {
    const QString name = QFileDialog::getOpenFileName(
        &window, QStringLiteral("Open"), QString(),
        QStringLiteral("Maps and calibrations (*.bmp *.jpg *.jpeg *.xml);;All files (*)"));
    if (!name.isEmpty()) Run(&window, [&] { Open(map, name); });
  });
  file->addAction(QStringLiteral("&Copy view"), QKeySequence::Copy,
                  [&] { Run(&window, [&] { map.CopyToClipboard(); }); });
  file->addAction(QStringLiteral("Copy &entire map"),
                  [&] { Run(&window, [&] { map.CopyEntireMapToClipboard(); }); });
  file->addAction(QStringLiteral("&Print to PDF..."), QKeySequence::Print, [&] {
    const QString name =
        QFileDialog::getSaveFileName(&window, QStringLiteral("Print to PDF"),
                                     QStringLiteral("map.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty()) return;
    Run(&window, [&] {
      zyl::Printer()->SetOutputFileName(ToString(name));
      zyl::Printer()->SetTitle(map.Caption());
      map.PrintIt(0);  // as large as the page allows
      window.statusBar()->showMessage(QStringLiteral("Printed to ") + name, 5000);
    });
  });
  file->addSeparator();
  file->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, &window, &QWidget::close);

  // ---- View
  QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
  auto* overlays = new QActionGroup(&window);
  const std::pair<const char*, zyl::TShowGrat> overlayChoices[] = {
      {"No overlay", zyl::sgNone},  {"Calibration points", zyl::sgPoints},
      {"Graticule", zyl::sgLines},  {"Graticule and points", zyl::sgPointsAndLines},
      {"UTM grid", zyl::sgUTMGrid}, {"UTM grid and points", zyl::sgPointsAndUTMGrid}};
  for (const auto& [title, value] : overlayChoices) {
    QAction* a =
        view->addAction(QString::fromUtf8(title), [&map, v = value] { map.SetShowGraticule(v); });
    a->setCheckable(true);
    a->setChecked(value == map.ShowGraticule());
    overlays->addAction(a);
  }
  view->addSeparator();
  view->addAction(QStringLiteral("Zoom &in"), QKeySequence::ZoomIn, [&] { ZoomBy(map, 1.25); });
  view->addAction(QStringLiteral("Zoom &out"), QKeySequence::ZoomOut, [&] { ZoomBy(map, 0.8); });
  view->addAction(QStringLiteral("&Fit to window"), [&] { map.ZoomFitPage(); });
  view->addSeparator();
  auto* modes = new QActionGroup(&window);
  const std::pair<const char*, zyl::TMouseActMode> modeChoices[] = {
      {"Drag &pans", zyl::maPan}, {"Drag &zooms to a rectangle", zyl::maZoomWindow}};
  for (const auto& [title, value] : modeChoices) {
    QAction* a =
        view->addAction(QString::fromUtf8(title), [&map, v = value] { map.SetMouseAction(v); });
    a->setCheckable(true);
    a->setChecked(value == map.MouseAction());
    modes->addAction(a);
  }
  map.SetWheelZoom(true);

  window.resize(900, 650);
  window.show();
  Run(&window, [&] {
    if (argc < 2) {
      // Something to look at: a blank map with a labelled graticule.
      map.CreateEmptyMapInMemory(45, 5, 55, 20, 1, 2, 1200, 900, true, nullptr);
      map.ZoomFitPage();
    }
    for (int i = 1; i < argc; ++i) Open(map, QString::fromLocal8Bit(argv[i]));
  });
  const int rc = QApplication::exec();
  window.takeCentralWidget();  // the map view owns its widget
  return rc;
}
