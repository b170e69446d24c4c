// The calibration window in process: a scanned map written to a temporary
// folder, points marked with real mouse events on the map view and typed
// into the panel, the residual table against the calibration engine, the
// saved file read back, and the map shown in the viewer's atlas.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <ostream>
#include <stdexcept>
#include <string>

#include "geomap/zyl_calibration.h"
#include "platform/vcl/zyl_qtwidget.h"
#include "tests/geomap/geomap_view_test_util.h"
#include "tests/viewer/viewer_test_util.h"
#include "viewer_calibrate.h"
#include "viewer_calibrate_input.h"
#include "viewer_window.h"

// Readable failure messages for Qt's strings (found by argument lookup).
inline void PrintTo(const QString& Text, std::ostream* Out) {
  *Out << '"' << Text.toStdString() << '"';
}

namespace zylviewer {
namespace {

namespace fs = test::fs;
using fs::path;

// Passes a filesystem path to Qt and to the window's file functions through its narrow string
// form.
QString Q(const path& p) { return QString::fromStdString(p.string()); }

// The four quadrant colours of the generated scan. The atlas test probes one pixel per quadrant
// against them, so distinct colours let a misplaced quadrant show.
const QColor kTopLeft(220, 30, 30), kTopRight(30, 160, 30), kBottomLeft(230, 220, 40),
    kBottomRight(120, 120, 120);

// The scan: 400 by 300 pixels, 100 pixels per degree, pixel (x, y) at
// latitude 50 - y / 100, longitude 5 + x / 100.
constexpr int kWidth = 400, kHeight = 300;
// Image row to latitude: row 0 is 50 degrees, and each 100 rows go one degree south. Row 30 gives
// 49.7, which is what kPoints types for its first point.
double LatOf(int y) { return 50 - y / 100.0; }
// Image column to longitude: column 40 gives 5.4 and column 360 gives 8.6, matching the typed
// "5.4" and "8,6".
double LonOf(int x) { return 5 + x / 100.0; }

// An image pixel to mark and the two texts to type for it. The first field takes the latitude, or
// the northing under the UTM model; the second takes the longitude or the easting.
struct TTypedPoint {
  zyl::TPoint Pixel;      // where the point is marked
  QString First, Second;  // what is typed
};

// Four points of the scan, typed in the forms a user might use.
const TTypedPoint kPoints[] = {{{40, 30}, QStringLiteral("49.7"), QStringLiteral("5.4")},
                               {{360, 40}, QStringLiteral("49.6 N"), QStringLiteral("8,6")},
                               {{50, 270}, QStringLiteral("N 47.3"), QStringLiteral("5.5°E")},
                               {{330, 250}, QStringLiteral("+47.5"), QStringLiteral("E 8.3")}};

// Finds a child widget by type and object name. It throws instead of returning null, so a renamed
// widget fails the test with its name rather than crashing.
template <typename T>
T* Widget(const QWidget& Window, const char* Name) {
  T* w = Window.findChild<T*>(QString::fromLatin1(Name));
  if (w == nullptr) throw std::runtime_error(std::string("no widget named ") + Name);
  return w;
}

// The map view is a platform control, so mouse events must go to its native Qt widget.
QWidget* MapWidget(TCalibrateWindow& Window) { return zyl::NativeWidget(&Window.View()); }

// Builds a mouse event at a widget-local point. The acting button is NoButton for moves and
// LeftButton otherwise, while Held lists the buttons still down after the event, so a release
// passes NoButton. sendEvent delivers the event synchronously, so its effect is visible on return.
void SendMouse(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButtons Held) {
  QMouseEvent e(Type, QPointF(At), Target->mapToGlobal(QPointF(At)),
                Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Qt::NoModifier);
  QCoreApplication::sendEvent(Target, &e);
}

// A left click on the map view's widget at control point At.
void ClickView(TCalibrateWindow& Window, QPoint At) {
  // A press and a release at the same point with no move between them, which the view takes as a
  // click. The first test shows that a move in between pans instead.
  QWidget* map = MapWidget(Window);
  SendMouse(map, QEvent::MouseButtonPress, At, Qt::LeftButton);
  SendMouse(map, QEvent::MouseButtonRelease, At, Qt::NoButton);
}

// Clicks the map where image pixel Pixel is shown.
void MarkPixel(TCalibrateWindow& Window, zyl::TPoint Pixel) {
  // Asks the view where the image pixel appears on the control, so callers need not assume that
  // the two coincide.
  const zyl::TPoint c = Window.View().MapImageToControl(Pixel);
  ClickView(Window, QPoint(c.X, c.Y));
}

// Types a position into the panel and presses "Add point".
void Type(TCalibrateWindow& Window, const QString& First, const QString& Second) {
  // Fills both coordinate fields and presses the add button, as a user would. The window parses
  // the two texts according to the chosen model.
  Widget<QLineEdit>(Window, "first")->setText(First);
  Widget<QLineEdit>(Window, "second")->setText(Second);
  Widget<QPushButton>(Window, "addPoint")->click();
}

void ChooseModel(TCalibrateWindow& Window, zyl::TCalibModel Model) {
  // Selects the model by the value stored as item data rather than by row, so the order of items
  // in the box does not matter. An unknown model makes findData return -1, which leaves the box
  // with no selection.
  auto* box = Widget<QComboBox>(Window, "model");
  box->setCurrentIndex(box->findData(static_cast<int>(Model)));
}

QString CellText(TCalibrateWindow& Window, int Row, int Column) {
  const QTableWidgetItem* item = Widget<QTableWidget>(Window, "points")->item(Row, Column);
  return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// Counts from the view's calibration data rather than from the table, so the tests check what is
// actually stored.
int32_t PointCount(TCalibrateWindow& Window) { return Window.View().CalibData().NumCalQuads; }

// One headless application serves the whole suite, and SetUp makes a fresh folder per test named
// after that test. Files written by one test therefore never meet another test's files.
class CalibrateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zyl::test::HeadlessApp(); }
  void SetUp() override {
    dir = zyl::test::TempDir(std::string("calibrate-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The scan as Name (its format by the extension), quadrants split at the
  // image's middle.
  path Scan(const std::string& Name = "scan.bmp") {
    // The image has the scan's size and is painted as four equal quadrants.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, kWidth / 2, kHeight / 2, kTopLeft);
    p.fillRect(kWidth / 2, 0, kWidth / 2, kHeight / 2, kTopRight);
    p.fillRect(0, kHeight / 2, kWidth / 2, kHeight / 2, kBottomLeft);
    p.fillRect(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, kBottomRight);
    p.end();
    const path file = dir / Name;
    // QImage picks the file format from the extension. A failed write throws, so no test runs on a
    // missing file.
    if (!image.save(Q(file))) throw std::runtime_error("cannot write " + file.string());
    return file;
  }

  // A shown window on the scan at magnification 1, the image's top-left in
  // the view's top-left, so that control and image pixels coincide.
  void Open(TCalibrateWindow& Window, const path& Image, zyl::TCalibModel Model) {
    Window.show();
    ChooseModel(Window, Model);
    // ASSERT inside a void helper returns only from the helper, and the caller carries on. On
    // failure the window's message text explains why the open was refused.
    ASSERT_TRUE(Window.OpenImage(Q(Image))) << Window.MessageText().toStdString();
    Window.View().SetMagnification(1);
    Window.View().SetTopLeft(zyl::TPoint{0, 0});
  }

  // Marks and types the first Count of kPoints.
  void AddPoints(TCalibrateWindow& Window, int Count) {
    // Each point is marked before it is typed. Typing with no pending pixel is refused with "Click
    // the map first".
    for (int i = 0; i < Count; ++i) {
      MarkPixel(Window, kPoints[i].Pixel);
      Type(Window, kPoints[i].First, kPoints[i].Second);
    }
  }

  // The per-test folder made in SetUp; Scan and the save tests write into it.
  path dir;
};

// Follows one calibration from start to end: drag versus click, the pending pixel, adding by
// button and by Enter, then the stored data and the residual table against the engine.
TEST_F(CalibrateTest, ClickedAndTypedPointsShowTheEnginesResidualsAndQuality) {
  TCalibrateWindow window;
  Open(window, Scan(), zyl::cmEquiRect);
  EXPECT_FALSE(window.PendingPixel());

  // A drag pans; only a click marks a pixel.
  QWidget* map = MapWidget(window);
  // Press, a move of 30 right and 20 down, then release: a drag.
  SendMouse(map, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  SendMouse(map, QEvent::MouseMove, QPoint(130, 120), Qt::LeftButton);
  SendMouse(map, QEvent::MouseButtonRelease, QPoint(130, 120), Qt::NoButton);
  EXPECT_FALSE(window.PendingPixel());
  // The drag scrolled the view, so the origin is reset to make control and image pixels coincide
  // again.
  window.View().SetTopLeft(zyl::TPoint{0, 0});

  // With magnification 1 and the origin reset, control point (40, 30) is image pixel (40, 30), the
  // first of kPoints.
  ClickView(window, QPoint(40, 30));
  ASSERT_TRUE(window.PendingPixel());
  EXPECT_EQ(window.PendingPixel()->X, 40);
  EXPECT_EQ(window.PendingPixel()->Y, 30);
  // The pending pixel is also shown to the user in the "pixel" label.
  EXPECT_EQ(Widget<QLabel>(window, "pixel")->text(), QStringLiteral("x 40, y 30"));
  Type(window, kPoints[0].First, kPoints[0].Second);
  // A successful add consumes the pending pixel.
  EXPECT_FALSE(window.PendingPixel());
  for (int i = 1; i < 3; ++i) {
    MarkPixel(window, kPoints[i].Pixel);
    // Enter in the second field adds, as the button does.
    Widget<QLineEdit>(window, "first")->setText(kPoints[i].First);
    Widget<QLineEdit>(window, "second")->setText(kPoints[i].Second);
    // This check runs before Enter is sent, so only the first point is stored at this moment.
    if (i == 1) {
      // Two points do not determine the affine fit: no residuals yet.
      EXPECT_EQ(CellText(window, 0, 5), QStringLiteral("-"));
      EXPECT_EQ(CellText(window, 0, 6), QStringLiteral("-"));
      EXPECT_TRUE(
          Widget<QLabel>(window, "quality")->text().startsWith(QStringLiteral("1 of the 3")));
    }
    // Enter goes to the second field, which adds the point as the button does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget<QLineEdit>(window, "second"), &enter);
  }
  ASSERT_EQ(PointCount(window), 3);

  // The fourth point is marked 30 pixels right of and below its place.
  const zyl::TPoint off{kPoints[3].Pixel.X + 30, kPoints[3].Pixel.Y + 30};
  // Marks (360, 280) while typing the coordinates of (330, 250), so point 4 carries a 30-pixel
  // error in x and in y.
  MarkPixel(window, off);
  Type(window, kPoints[3].First, kPoints[3].Second);
  ASSERT_EQ(PointCount(window), 4) << window.MessageText().toStdString();

  // Both are references into the view, so they reflect every later change.
  const zyl::TGeoCalibration& engine = window.View().Calibration();
  const zyl::TCalibData& d = window.View().CalibData();
  // CalQuads is indexed from 1, so kPoints[i] sits in CalQuads[i + 1]. Each typed form must parse
  // to the exact value: "8,6" to 8.6, "N 47.3" to 47.3, "5.5°E" to 5.5.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.CalQuads[i + 1].MapX, kPoints[i].Pixel.X);
    EXPECT_EQ(d.CalQuads[i + 1].MapY, kPoints[i].Pixel.Y);
    EXPECT_NEAR(d.CalQuads[i + 1].Latitude, LatOf(kPoints[i].Pixel.Y), 1e-9);
    EXPECT_NEAR(d.CalQuads[i + 1].Longitude, LonOf(kPoints[i].Pixel.X), 1e-9);
  }
  // Tracks the point with the largest pixel residual; 0 means no point has been chosen yet.
  int largest = 0;
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    // The engine's own residual for point i. The table must show the same numbers with one
    // decimal.
    const zyl::TCalibResidual r = engine.CalibPointResidual(i);
    ASSERT_TRUE(r.Valid);
    // Table row i - 1 shows point i. Column 0 holds its number, column 1 its pixel x, and columns
    // 5 and 6 its residual in pixels and in metres.
    EXPECT_EQ(CellText(window, i - 1, 0), QString::number(i));
    EXPECT_EQ(CellText(window, i - 1, 1), QString::number(d.CalQuads[i].MapX));
    EXPECT_EQ(CellText(window, i - 1, 5), QString::number(r.Pixels, 'f', 1));
    EXPECT_EQ(CellText(window, i - 1, 6), QString::number(r.Metres, 'f', 1));
    if (largest == 0 || r.Pixels > engine.CalibPointResidual(largest).Pixels) largest = i;
  }
  // The displaced fourth point has the largest residual, and it exceeds 10 pixels.
  EXPECT_EQ(largest, 4);
  EXPECT_GT(CellText(window, 3, 5).toDouble(), 10.0);
  double qx = 0, qy = 0;
  // CalibQuality fills the RMS residual of each axis. The label shows both with two decimals.
  engine.CalibQuality(qx, qy);
  EXPECT_TRUE(Widget<QLabel>(window, "quality")
                  ->text()
                  .startsWith(QStringLiteral("RMS residual: x %1 px, y %2 px over 4 points")
                                  .arg(qx, 0, 'f', 2)
                                  .arg(qy, 0, 'f', 2)))
      << Widget<QLabel>(window, "quality")->text().toStdString();
}

// Removes point 2, restores it, then shows that a restore onto a pixel that is taken again is
// refused.
TEST_F(CalibrateTest, RemovedPointComesBackOnceAndOnlyToAFreePixel) {
  TCalibrateWindow window;
  Open(window, Scan(), zyl::cmEquiRect);
  AddPoints(window, 4);
  auto* table = Widget<QTableWidget>(window, "points");
  auto* remove = Widget<QPushButton>(window, "removePoint");
  auto* restore = Widget<QPushButton>(window, "restorePoint");
  // Nothing is selected and nothing has been removed yet, so both buttons start disabled.
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_FALSE(restore->isEnabled());

  // Row 1 holds point 2, at pixel (360, 40).
  table->selectRow(1);
  ASSERT_TRUE(remove->isEnabled());
  remove->click();
  ASSERT_EQ(PointCount(window), 3);
  EXPECT_FALSE(remove->isEnabled());  // the row holds another point now
  const zyl::TCalibData& d = window.View().CalibData();
  // The remaining points are renumbered 1 to 3, and none of them has the removed pixel's x of 360.
  for (int i = 1; i <= 3; ++i) EXPECT_NE(d.CalQuads[i].MapX, kPoints[1].Pixel.X);
  ASSERT_TRUE(restore->isEnabled());
  // The restored point is appended as point 4 and keeps the latitude 49.6 parsed from "49.6 N".
  restore->click();
  ASSERT_EQ(PointCount(window), 4);
  EXPECT_EQ(d.CalQuads[4].MapX, kPoints[1].Pixel.X);
  EXPECT_EQ(d.CalQuads[4].Latitude, 49.6);
  // Only the last removed point is kept, so the button disables once it has been restored.
  EXPECT_FALSE(restore->isEnabled());

  // A restore onto a pixel that another point took meanwhile is refused.
  table->selectRow(0);
  // Removes point 1 at (40, 30), then adds a new point at that same pixel with slightly different
  // coordinates. The new point becomes point 4.
  remove->click();
  MarkPixel(window, kPoints[0].Pixel);
  Type(window, QStringLiteral("49.71"), QStringLiteral("5.41"));
  ASSERT_EQ(PointCount(window), 4);
  // The restore is refused because (40, 30) now holds point 4. The count stays at 4 and the
  // message names that point.
  restore->click();
  EXPECT_EQ(PointCount(window), 4);
  EXPECT_TRUE(window.MessageText().contains(QStringLiteral("holds point 4 now")))
      << window.MessageText().toStdString();
}

TEST_F(CalibrateTest, RefusedInputStoresNothingAndSaysWhy) {
  TCalibrateWindow window;
  Open(window, Scan(), zyl::cmEquiRect);
  // Typing before any pixel is marked.
  Type(window, QStringLiteral("47"), QStringLiteral("8"));
  EXPECT_TRUE(window.MessageText().contains(QStringLiteral("Click the map first")));
  // x = 420 lies beyond the 400-pixel-wide image at magnification 1, so the click marks nothing.
  ClickView(window, QPoint(kWidth + 20, 20));  // beside the image
  EXPECT_FALSE(window.PendingPixel());
  EXPECT_TRUE(window.MessageText().contains(QStringLiteral("off the map image")));
  AddPoints(window, 1);
  ASSERT_EQ(PointCount(window), 1);

  const struct {
    zyl::TCalibModel Model;
    const char* First;
    const char* Second;
    const char* Reason;
  } cases[] = {
      {zyl::cmEquiRect, "", "8", "Latitude is empty"},
      {zyl::cmEquiRect, "abc", "8", "Latitude: \"abc\" is not a number of degrees"},
      {zyl::cmEquiRect, "47", "8..5", "Longitude: \"8..5\" is not a number"},
      {zyl::cmEquiRect, "nan", "8", "not a number"},
      {zyl::cmEquiRect, "47", "inf", "not a number"},
      {zyl::cmEquiRect, "95", "8", "Latitude 95 is outside -90..90 degrees"},
      {zyl::cmEquiRect, "47", "-180.5", "Longitude -180.5 is outside -180..180"},
      {zyl::cmEquiRect, "47 E", "8", "Latitude: E belongs to the longitude"},
      {zyl::cmEquiRect, "47", "8 S", "Longitude: S belongs to the latitude"},
      {zyl::cmEquiRect, "-47 N", "8", "either a sign or a hemisphere letter"},
      {zyl::cmEquiRect, "N 47 S", "8", "not a number"},
      {zyl::cmEquiRect, "5817855", "391391", "choose the UTM model"},
      {zyl::cmUTM, "47.5 N", "391391", "(degrees: choose a latitude/longitude model)"},
      {zyl::cmUTM, "5817855", "8.5°", "choose a latitude/longitude model"},
      {zyl::cmUTM, "5,817,855", "391391", "Northing: \"5,817,855\" is not a number of metres"},
      {zyl::cmUTM, "5817855", "-3", "Easting -3 is outside 0..1000000 metres"},
      {zyl::cmUTM, "10000001", "391391", "outside 0..10000000"},
  };
  // Every question is answered yes, so the switch to UTM goes ahead. That switch clears the stored
  // degree point, which is why the count is taken per case and a point is added again after the
  // loop.
  window.SetConfirm([](const QString&) { return true; });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.First) + " / " + c.Second);
    ChooseModel(window, c.Model);
    // A refused entry must leave this count unchanged.
    const int32_t before = PointCount(window);
    // Pixel (200, 150) holds no point, so every refusal comes from the typed texts alone.
    MarkPixel(window, zyl::TPoint{200, 150});
    Type(window, QString::fromUtf8(c.First), QString::fromUtf8(c.Second));
    EXPECT_EQ(PointCount(window), before);
    EXPECT_TRUE(window.MessageText().contains(QString::fromUtf8(c.Reason)))
        << window.MessageText().toStdString();
    EXPECT_TRUE(window.PendingPixel());  // kept for a corrected entry
  }

  // A pixel that holds a point takes no second one.
  ChooseModel(window, zyl::cmEquiRect);
  AddPoints(window, 1);
  // Marking the pixel of stored point 1 is refused when clicked. The following entry adds nothing,
  // and point 1 keeps its latitude of 49.7.
  MarkPixel(window, kPoints[0].Pixel);
  EXPECT_TRUE(window.MessageText().contains(QStringLiteral("holds point 1 already")));
  Type(window, QStringLiteral("40"), QStringLiteral("7"));
  EXPECT_EQ(PointCount(window), 1);
  EXPECT_EQ(window.View().CalibData().CalQuads[1].Latitude, 49.7);
}

// ParseCoordinate returns an empty string on success and writes the value into its out parameter.
TEST_F(CalibrateTest, CoordinateTextsAcceptedInEveryForm) {
  const struct {
    const char* Text;
    TCoordField Field;
    double Value;
  } cases[] = {
      {"47.5", TCoordField::Latitude, 47.5},
      {" 47,25 ", TCoordField::Latitude, 47.25},
      {"47.5 s", TCoordField::Latitude, -47.5},
      {"S 33.9", TCoordField::Latitude, -33.9},
      {"90", TCoordField::Latitude, 90},
      {"-8.25", TCoordField::Longitude, -8.25},
      {"8.25°W", TCoordField::Longitude, -8.25},
      {"8.25° e", TCoordField::Longitude, 8.25},
      {"+180", TCoordField::Longitude, 180},
      {"5 817 855", TCoordField::Northing, 5817855},
      {"391391.5", TCoordField::Easting, 391391.5},
      {"0", TCoordField::Northing, 0},
  };
  // The cases cover a comma as decimal mark, lowercase hemisphere letters, the degree sign, spaces
  // as digit groups, and the inclusive bounds 90, +180 and 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Preset to -999, so a success that writes nothing is caught.
    double value = -999;
    EXPECT_EQ(ParseCoordinate(QString::fromUtf8(c.Text), c.Field, value), QString());
    EXPECT_DOUBLE_EQ(value, c.Value);
  }
}

TEST_F(CalibrateTest, ModelSwitchRefitsDegreePointsAndClearsThemForUtmOnlyWhenConfirmed) {
  TCalibrateWindow window;
  Open(window, Scan(), zyl::cmEquiRect);
  AddPoints(window, 4);
  // The biquadratic model needs 6 points. The 4 stored points stay, but no residuals are shown
  // yet.
  ChooseModel(window, zyl::cmBiquadraticPn);
  EXPECT_EQ(window.View().CalibModel(), zyl::cmBiquadraticPn);
  ASSERT_EQ(PointCount(window), 4);
  EXPECT_EQ(CellText(window, 3, 5), QStringLiteral("-"));  // 6 points needed
  EXPECT_TRUE(Widget<QLabel>(window, "quality")->text().startsWith(QStringLiteral("4 of the 6")));
  // The Miller fit with the same 4 points gives residuals again; the table shows point 1's
  // residual with one decimal.
  ChooseModel(window, zyl::cmMillerCylindrical);
  EXPECT_EQ(CellText(window, 0, 5),
            QString::number(window.View().Calibration().CalibPointResidual(1).Pixels, 'f', 1));

  QString asked;
  // Records the question and answers no.
  window.SetConfirm([&asked](const QString& Question) {
    asked = Question;
    return false;
  });
  ChooseModel(window, zyl::cmUTM);
  EXPECT_EQ(asked,
            QStringLiteral(
                "The UTM grid (metres) model takes UTM metres: clear the 4 points in degrees?"));
  // After the refusal, both the view and the model box stay on the Miller model, and the points
  // are kept.
  EXPECT_EQ(window.View().CalibModel(), zyl::cmMillerCylindrical);
  EXPECT_EQ(Widget<QComboBox>(window, "model")->currentData().toInt(), zyl::cmMillerCylindrical);
  EXPECT_EQ(PointCount(window), 4);

  window.SetConfirm([](const QString&) { return true; });
  // The zone is set before the switch; it is checked later through UTMZone.
  Widget<QSpinBox>(window, "utmZone")->setValue(33);
  ChooseModel(window, zyl::cmUTM);
  EXPECT_EQ(window.View().CalibModel(), zyl::cmUTM);
  EXPECT_EQ(PointCount(window), 0);
  EXPECT_FALSE(Widget<QPushButton>(window, "restorePoint")->isEnabled());
  EXPECT_EQ(Widget<QTableWidget>(window, "points")->horizontalHeaderItem(3)->text(),
            QStringLiteral("Northing\n(m)"));
  // Grid metres of zone 33 south: 1 metre per pixel, northing down the image.
  Widget<QComboBox>(window, "hemisphere")->setCurrentIndex(1);
  const zyl::TPoint pixels[] = {{20, 20}, {380, 30}, {30, 280}, {350, 260}};
  // The northing is 6000000 - y and the easting is 400000 + x. Pixel (380, 30) thus gets northing
  // 5999970 and easting 400380, stored in point 2's Latitude and Longitude fields.
  for (const zyl::TPoint p : pixels) {
    MarkPixel(window, p);
    Type(window, QString::number(6000000 - p.Y), QStringLiteral("%1").arg(400000 + p.X));
  }
  ASSERT_EQ(PointCount(window), 4) << window.MessageText().toStdString();
  EXPECT_EQ(window.View().UTMZone(), 33);
  EXPECT_EQ(window.View().UTMHemisphere(), zyl::hemiSouth);
  EXPECT_EQ(window.View().CalibData().CalQuads[2].Latitude, 6000000 - 30);
  EXPECT_EQ(window.View().CalibData().CalQuads[2].Longitude, 400380);
  // These points lie on an exact metre grid, so each residual must be under one metre.
  for (int i = 1; i <= 4; ++i) {
    const zyl::TCalibResidual r = window.View().Calibration().CalibPointResidual(i);
    ASSERT_TRUE(r.Valid);
    EXPECT_LT(r.Metres, 1.0);
    EXPECT_EQ(CellText(window, i - 1, 6), QString::number(r.Metres, 'f', 1));
  }
}

TEST_F(CalibrateTest, BadImagesAreRefusedWithTheirReason) {
  // Plain text behind a .jpg name; the decoder reports "Not a JPEG file".
  const path junk = dir / "junk.jpg";
  {
    QFile f(Q(junk));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no JPEG");
  }
  // A bitmap header of 0 by 0 pixels.
  const path empty = dir / "empty.bmp";
  {
    QByteArray header(54, '\0');
    header[0] = 'B';
    header[1] = 'M';
    header[2] = 54;
    header[10] = 54;
    header[14] = 40;
    header[26] = 1;
    header[28] = 24;
    QFile f(Q(empty));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header);
  }
  // A PNG that Qt can read is still refused, because only BMP and JPEG are accepted.
  const path png = Scan("scan.png");
  const path good = Scan();
  const struct {
    path Image;
    const char* Reason;
    // The pixel limit used for each case. The last case uses 1000, so the valid scan of 120,000
    // pixels is refused.
    int64_t PixelLimit;
  } cases[] = {
      {dir / "absent.bmp", "no such file", zyl::TGeoMap::DefaultMaxMapImagePixels},
      {dir, "not a readable file", zyl::TGeoMap::DefaultMaxMapImagePixels},
      {png, "BMP and JPEG images only", zyl::TGeoMap::DefaultMaxMapImagePixels},
      {junk, "Not a JPEG file", zyl::TGeoMap::DefaultMaxMapImagePixels},
      {empty, "the image holds no pixels", zyl::TGeoMap::DefaultMaxMapImagePixels},
      {good, "has 400 x 300 pixels (120,000), more than the limit of 1,000 pixels", 1000},
  };
  // Without an image before, the window shows none and takes no point; with
  // one, that image and its points stay.
  for (const bool before : {false, true}) {
    TCalibrateWindow window;
    window.show();
    window.SetConfirm([](const QString&) { return true; });
    // The second round opens the good scan first and stores one point, to show that a failed open
    // keeps both.
    if (before) {
      ASSERT_TRUE(window.OpenImage(Q(good)));
      AddPoints(window, 1);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Image.string() + (before ? " after an image" : ""));
      // The limit is raised again right after the attempt, so the next case and the next round
      // open images under the default limit.
      window.View().SetMaxMapImagePixels(c.PixelLimit);
      EXPECT_FALSE(window.OpenImage(Q(c.Image)));
      window.View().SetMaxMapImagePixels(zyl::TGeoMap::DefaultMaxMapImagePixels);
      EXPECT_TRUE(window.MessageText().startsWith(QStringLiteral("Cannot open ") + Q(c.Image)));
      EXPECT_TRUE(window.MessageText().contains(QString::fromUtf8(c.Reason)))
          << window.MessageText().toStdString();
      if (before) {
        EXPECT_TRUE(
            window.MessageText().endsWith(QStringLiteral("The calibration of scan.bmp stays.")));
        EXPECT_EQ(window.ImageFile(), Q(good));
        EXPECT_EQ(window.View().MapImgWidth(), kWidth);
        EXPECT_EQ(PointCount(window), 1);
        continue;
      }
      // With no earlier image, nothing is open and entry and saving are disabled. SaveCalibration
      // then refuses and writes no file.
      EXPECT_TRUE(window.ImageFile().isEmpty());
      EXPECT_EQ(window.View().MapImgWidth(), 0);
      for (const char* name : {"addPoint", "save", "first", "second"})
        EXPECT_FALSE(Widget<QWidget>(window, name)->isEnabled()) << name;
      EXPECT_FALSE(window.SaveCalibration(Q(dir / "none.xml")));
      EXPECT_FALSE(fs::exists(dir / "none.xml"));
    }
  }
}

TEST_F(CalibrateTest, AnotherImageDropsUnsavedPointsOnlyWhenConfirmed) {
  const path first = Scan(), second = Scan("second.jpg");
  TCalibrateWindow window;
  Open(window, first, zyl::cmEquiRect);
  AddPoints(window, 2);
  QStringList asked;
  // The first answer is no, so the image and its two points stay.
  bool answer = false;
  window.SetConfirm([&](const QString& Question) {
    asked << Question;
    return answer;
  });
  EXPECT_FALSE(window.OpenImage(Q(second)));
  EXPECT_EQ(window.ImageFile(), Q(first));
  EXPECT_EQ(PointCount(window), 2);
  // Saving marks the points as saved, so the next open asks nothing. The only recorded question is
  // from the refused attempt.
  ASSERT_TRUE(window.SaveCalibration(window.DefaultCalibrationFile()));
  EXPECT_TRUE(window.OpenImage(Q(second)));  // saved: nothing to ask
  EXPECT_EQ(asked,
            QStringList{QStringLiteral(
                "Drop the unsaved calibration of scan.bmp (2 points) and open second.jpg?")});
  EXPECT_EQ(window.ImageFile(), Q(second));
  EXPECT_EQ(PointCount(window), 0);
  // Opening another image forgets the saved file name.
  EXPECT_TRUE(window.SavedFile().isEmpty());
  AddPoints(window, 1);
  // One unsaved point gives the singular "1 point" in the question, and the yes answer drops it.
  answer = true;
  EXPECT_TRUE(window.OpenImage(Q(first)));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(
      asked[1],
      QStringLiteral("Drop the unsaved calibration of second.jpg (1 point) and open scan.bmp?"));
  EXPECT_EQ(PointCount(window), 0);
}

TEST_F(CalibrateTest, FullTableRefusesTheNextPoint) {
  TCalibrateWindow window;
  Open(window, Scan(), zyl::cmEquiRect);
  zyl::TGeoMap& view = window.View();
  // Fills the table through the view, 20 points per row: x steps by 19 from 10 and y by 28 from
  // 10. For example, i = 21 gives (29, 38).
  for (int i = 0; i < zyl::MaxCalQuads; ++i) {
    const int x = 10 + (i % 20) * 19, y = 10 + (i / 20) * 28;
    ASSERT_TRUE(view.AddCalibPoint(LatOf(y), LonOf(x), x, y));
  }
  // Pixel (5, 5) holds no point, so the refusal comes from the full table, and the pending pixel
  // is kept.
  MarkPixel(window, zyl::TPoint{5, 5});
  Type(window, QStringLiteral("49.95"), QStringLiteral("5.05"));
  EXPECT_EQ(PointCount(window), zyl::MaxCalQuads);
  EXPECT_TRUE(window.MessageText().startsWith(QStringLiteral("The table is full")));
  EXPECT_TRUE(window.PendingPixel());
}

TEST_F(CalibrateTest, SavedFileReadsBackAndItsMapShowsInTheAtlas) {
  const path image = Scan();
  TViewerWindow viewer;
  // The viewer opens a calibration window on the image and returns it, or null.
  TCalibrateWindow* window = viewer.Calibrate(Q(image));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->ImageFile(), Q(image));
  // Set here because the Open helper is not used; this makes control and image pixels coincide for
  // AddPoints.
  window->View().SetMagnification(1);
  window->View().SetTopLeft(zyl::TPoint{0, 0});
  AddPoints(*window, 4);
  Widget<QLineEdit>(*window, "caption")->setText(QStringLiteral("My scan"));
  auto* show = Widget<QPushButton>(*window, "showInAtlas");
  // The show button stays disabled until the calibration has been saved.
  EXPECT_FALSE(show->isEnabled());

  // Unwritable places and an unwritable caption leave nothing behind.
  const path blocker = dir / "file";
  {
    // A plain file, so a save path beneath it cannot be created.
    QFile f(Q(blocker));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The save fails with a "Cannot save" message and the show button stays disabled.
  EXPECT_FALSE(window->SaveCalibration(Q(blocker / "scan.xml")));
  EXPECT_TRUE(window->MessageText().startsWith(QStringLiteral("Cannot save")));
  EXPECT_FALSE(show->isEnabled());

  const QString file = window->DefaultCalibrationFile();
  // By default the calibration is named after the image, with .xml, in the image's folder.
  EXPECT_EQ(file, Q(dir / "scan.xml"));
  ASSERT_TRUE(window->SaveCalibration(file)) << window->MessageText().toStdString();
  EXPECT_EQ(window->SavedFile(), file);
  // After a successful save, no file with the part-file name is left.
  EXPECT_FALSE(fs::exists(dir / "scan.zylgeo-part.xml"));
  Widget<QLineEdit>(*window, "caption")->setText(QStringLiteral("say \"hi\""));
  // A caption with a double quote is refused. The caption is set back afterwards so that the view
  // again matches what was saved.
  EXPECT_FALSE(window->SaveCalibration(file));
  EXPECT_TRUE(window->MessageText().contains(QStringLiteral("caption holds a double quote")));
  Widget<QLineEdit>(*window, "caption")->setText(QStringLiteral("My scan"));

  zyl::TGeoCalibration read;
  // Reads the file back with a separate engine, to compare it with the window's data.
  read.LoadCalDataFromXML(file.toStdU16String(), u"");
  ASSERT_TRUE(read.LastReadFoundSet());
  EXPECT_EQ(read.CalibModel(), zyl::cmEquiRect);
  EXPECT_EQ(read.Caption(), u"My scan");
  // The image lies beside the calibration file, so it is named without a folder.
  EXPECT_EQ(read.CalibData().MapFName, u"scan.bmp");
  const zyl::TCalibData& saved = window->View().CalibData();
  ASSERT_EQ(read.CalibData().NumCalQuads, 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(read.CalibData().CalQuads[i], saved.CalQuads[i]);

  ASSERT_TRUE(show->isEnabled());
  show->click();
  EXPECT_TRUE(window->MessageText().contains(QStringLiteral("shown in the atlas")))
      << window->MessageText().toStdString();
  zyl::TGeoAtlas& atlas = viewer.Atlas();
  ASSERT_EQ(atlas.NumRegMaps(), 1);
  // The one registered map is also the selected one.
  EXPECT_EQ(atlas.MapSelector()->ItemIndex(), 0);
  zyl::TGeoMap& shown = *atlas.CurrentMap();
  ASSERT_EQ(shown.MapImgWidth(), kWidth);
  EXPECT_EQ(shown.Caption(), u"My scan");
  EXPECT_TRUE(viewer.MapText().startsWith(QStringLiteral("My scan")))
      << viewer.MapText().toStdString();
  bool valid = false;
  // Pixel row 100 is 49 degrees; 0.05 degrees of tolerance.
  EXPECT_NEAR(shown.CalcLatitude(zyl::TPoint{200, 100}, valid), LatOf(100), 0.05);
  EXPECT_TRUE(valid);
  zyl::TBitmap picture;
  // Renders the shown map at scale 1 from its origin over the full 400 by 300 pixels. Then one
  // pixel per quadrant is probed.
  shown.CopyToBMP(&picture, zyl::TPoint{0, 0}, 1.0, 0, 0, kWidth, kHeight);
  const struct {
    int X, Y;
    QColor Colour;
  } probes[] = {{100, 100, kTopLeft},
                {300, 60, kTopRight},
                {120, 250, kBottomLeft},
                {330, 200, kBottomRight}};
  for (const auto& p : probes)
    EXPECT_EQ(picture.Canvas()->Pixels(p.X, p.Y), test::ToTColor(p.Colour)) << p.X << ", " << p.Y;

  // A change after saving: the atlas would show the old file.
  window->View().SetTopLeft(zyl::TPoint{0, 0});
  // Adds a fifth point after saving. The file is now out of date, so the show button disables.
  MarkPixel(*window, zyl::TPoint{200, 100});
  Type(*window, QStringLiteral("49"), QStringLiteral("7"));
  EXPECT_FALSE(show->isEnabled());
}

TEST_F(CalibrateTest, ImageOutsideTheCalibrationFolderIsNamedRelativeAndTheUserTold) {
  const path image = Scan();
  fs::create_directories(dir / "cal");
  TCalibrateWindow window;
  Open(window, image, zyl::cmEquiRect);
  AddPoints(window, 3);
  // Saves into the subfolder "cal". The image, one level up, is stored as "../scan.bmp", and the
  // message tells the user so.
  ASSERT_TRUE(window.SaveCalibration(Q(dir / "cal" / "scan.xml")));
  EXPECT_TRUE(window.MessageText().contains(QStringLiteral("beside the calibration file")));
  zyl::TCalibData data;
  zyl::TCalibModel model = zyl::cmUndefined;
  ASSERT_TRUE(zyl::ParseCalibData((dir / "cal" / "scan.xml").u16string(), u"", data, model));
  EXPECT_EQ(data.MapFName, u"../scan.bmp");
}

}  // namespace
}  // namespace zylviewer
