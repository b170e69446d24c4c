// Embedding a control of the library in a Qt main window.
//
// SketchPad is a TCustomControl subclass: Paint draws a grid and the strokes
// made so far; a left-button drag shows a rubber-band line drawn in
// exclusive-or mode straight on the control's canvas (drawing it again
// removes it) and adds the line on release; the wheel changes the grid
// spacing. The Qt side only places the control's widget in the window and
// shows the mouse position in the status bar.
//
//   zylvcl_embed [--screenshot file.png]   (the option saves the window and exits)
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/vcl/zyl_qtwidget.h"
#include "platform/vcl/zyl_vcl.h"

namespace {

class SketchPad : public zyl::TCustomControl {
 public:
  explicit SketchPad(zyl::TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(zyl::clWhite);
    SetCursor(zyl::crCross);
    // A first stroke so that a screenshot shows something.
    FLines.push_back(Stroke{{40, 40}, {260, 170}});
  }

 protected:
  void Paint() override {
    zyl::TCanvas* c = Canvas();
    c->Pen()->SetMode(zyl::pmCopy);
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(Color());
    c->FillRect(zyl::Rect(0, 0, Width(), Height()));
    c->Pen()->SetColor(0xE0E0E0);
    for (int32_t x = 0; x < Width(); x += FGrid) c->MoveTo(x, 0), c->LineTo(x, Height());
    for (int32_t y = 0; y < Height(); y += FGrid) c->MoveTo(0, y), c->LineTo(Width(), y);
    c->Pen()->SetColor(zyl::clNavy);
    c->Pen()->SetWidth(3);
    for (const Stroke& l : FLines) c->MoveTo(l.A.X, l.A.Y), c->LineTo(l.B.X, l.B.Y);
    c->Pen()->SetWidth(1);
    c->Font()->SetColor(zyl::clGray);
    c->Brush()->SetStyle(zyl::bsClear);
    c->TextOut(8, 6, u"Drag with the left button; the wheel changes the grid.");
  }

  void MouseDown(zyl::TMouseButton Button, zyl::TShiftState Shift, int32_t X, int32_t Y) override {
    if (Button == zyl::mbLeft) {
      FDragging = true;
      FFrom = FTo = zyl::TPoint{X, Y};
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseMove(zyl::TShiftState Shift, int32_t X, int32_t Y) override {
    if (FDragging) {
      Band();  // remove the old band ...
      FTo = zyl::TPoint{X, Y};
      Band();  // ... and draw the new one
    }
    TCustomControl::MouseMove(Shift, X, Y);
  }
  void MouseUp(zyl::TMouseButton Button, zyl::TShiftState Shift, int32_t X, int32_t Y) override {
    if (Button == zyl::mbLeft && FDragging) {
      FDragging = false;
      FLines.push_back(Stroke{FFrom, zyl::TPoint{X, Y}});
      Repaint();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
  bool DoMouseWheel(zyl::TShiftState Shift, int32_t WheelDelta, zyl::TPoint MousePos) override {
    FGrid = std::clamp(FGrid + (WheelDelta > 0 ? 4 : -4), 8, 80);
    Repaint();
    return TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos) || true;
  }

 private:
  void Band() {
    zyl::TCanvas* c = Canvas();
    c->Pen()->SetMode(zyl::pmXor);
    c->Pen()->SetColor(zyl::clYellow);
    c->MoveTo(FFrom.X, FFrom.Y);
    c->LineTo(FTo.X, FTo.Y);
    c->Pen()->SetMode(zyl::pmCopy);
  }

  struct Stroke {
    zyl::TPoint A, B;
  };
  std::vector<Stroke> FLines;
  zyl::TPoint FFrom, FTo;
  bool FDragging = false;
  int32_t FGrid = 24;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("zylvcl: a control in a Qt window"));

  SketchPad pad(nullptr);  // owned here; could be owned by another component
  window.setCentralWidget(zyl::NativeWidget(&pad));
  auto* position = new QLabel;
  window.statusBar()->addWidget(position);
  pad.SetOnMouseMove([position](zyl::TObject*, zyl::TShiftState, int32_t X, int32_t Y) {
    position->setText(QStringLiteral("x %1  y %2").arg(X).arg(Y));
  });
  window.resize(480, 320);
  window.show();

  if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) {
    const QString file = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(300, [&window, file] {
      window.grab().save(file);
      // The central widget belongs to the window; hand it back before both go.
      window.takeCentralWidget();
      QApplication::quit();
    });
  }
  const int rc = QApplication::exec();
  window.takeCentralWidget();  // the control deletes its own widget
  return rc;
}
