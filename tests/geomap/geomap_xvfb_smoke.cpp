// The map view in a real window under Xvfb (started by xvfb-run): a map
// image file shown in a top-level Qt window, panned, zoomed with a rectangle
// and asked for a mouse box by pointer input that the X server itself
// generates (XTest), with the screen checked for the map pixels and the
// exclusive-or feedback. Every input step waits until the control has seen
// it, so the test does not depend on timing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/zyl_qtwidget.h"
#include "tests/geomap/geomap_view_test_util.h"
#include "tests/vcl/xtest_input.h"

namespace zyl {
namespace {

// What the control saw last, through its inherited mouse events.
struct TSeen {
  int downs = 0, ups = 0;
  TPoint lastMove{-1, -1};
};

// Input steps run one after the other from a timer, each waiting until its
// condition holds: the same runner works in the test's own loop and inside
// the nested loop of MouseBox. A step that stalls for 10 s ends the script
// as failed (and calls OnStall, so a waiting MouseBox gives up too).
struct TStep {
  std::function<void()> Act;
  std::function<bool()> Done;
};

class TScript {
 public:
  explicit TScript(std::vector<TStep> Steps, std::function<void()> OnStall = nullptr)
      : FSteps(std::move(Steps)), FOnStall(std::move(OnStall)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() { FTimer.start(10); }
  bool Finished() const { return FFinished; }
  bool Failed() const { return FFailed; }
  size_t StepReached() const { return FIndex; }

 private:
  void Tick() {
    if (FIndex >= FSteps.size()) return Stop(false);
    TStep& s = FSteps[FIndex];
    if (!FStarted) {
      FStarted = true;
      FClock.start();
      if (s.Act) s.Act();
      return;
    }
    if (!s.Done || s.Done()) {
      ++FIndex;
      FStarted = false;
      return;
    }
    if (FClock.elapsed() > 10000) {
      if (FOnStall) FOnStall();
      Stop(true);
    }
  }
  void Stop(bool failed) {
    FTimer.stop();
    FFinished = true;
    FFailed = failed;
  }
  std::vector<TStep> FSteps;
  std::function<void()> FOnStall;
  QTimer FTimer;
  QElapsedTimer FClock;
  size_t FIndex = 0;
  bool FStarted = false, FFinished = false, FFailed = false;
};

bool PumpUntil(const std::function<bool()>& Cond, int TimeoutMs = 15000) {
  QElapsedTimer t;
  t.start();
  while (!Cond()) {
    if (t.elapsed() > TimeoutMs) return false;
    Application->ProcessMessages();
    QThread::msleep(5);
  }
  return true;
}

void Pump(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) {
    Application->ProcessMessages();
    QThread::msleep(5);
  }
}

QColor ScreenPixel(QPoint global) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, global.x(), global.y(), 1, 1)
      .toImage()
      .pixelColor(0, 0);
}

QColor Inverted(QColor c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// The gradient map's colour of map-image pixel (x, y).
QColor MapColour(int x, int y) { return QColor(x % 256, y % 256, 128); }

class GeoMapXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Ready()) << "libX11, libXtst or the X display not available";
    dir = test::TempDir("geomap-xvfb");
    test::WriteGradientBmp(dir / "gradient.bmp", 1000, 800);
    map = std::make_unique<TGeoMap>(nullptr);
    map->SetMapImgFile((dir / "gradient.bmp").u16string());
    ASSERT_EQ(map->MapImgWidth(), 1000);
    map->SetOnMouseDown(
        [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++seen.downs; });
    map->SetOnMouseUp(
        [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++seen.ups; });
    map->SetOnMouseMove([this](TObject*, TShiftState, int32_t X, int32_t Y) {
      seen.lastMove = TPoint{X, Y};
    });
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NativeWidget(map.get()));
    window->setGeometry(100, 80, 400, 300);
    window->show();
    ASSERT_TRUE(PumpUntil([this] {
      return window->windowHandle() != nullptr && window->windowHandle()->isExposed() &&
             map->Width() == 400 && map->Height() == 300;
    }));
    Pump(200);
  }

  QPoint Global(int32_t X, int32_t Y) { return NativeWidget(map.get())->mapToGlobal(QPoint(X, Y)); }

  // Steps of a left-button drag: press at From, then one move per point,
  // each waited for until the control reported it, then the release.
  std::vector<TStep> Drag(TPoint From, std::vector<TPoint> Through, unsigned Button = 1) {
    std::vector<TStep> steps;
    steps.push_back({[this, From] { x.MoveTo(Global(From.X, From.Y)); },
                     [this, From] { return seen.lastMove == From; }});
    steps.push_back({[this, Button] {
                       downsBefore = seen.downs;
                       x.Button(Button, true);
                     },
                     [this] { return seen.downs > downsBefore; }});
    for (const TPoint p : Through)
      steps.push_back(
          {[this, p] { x.MoveTo(Global(p.X, p.Y)); }, [this, p] { return seen.lastMove == p; }});
    steps.push_back({[this, Button] {
                       upsBefore = seen.ups;
                       x.Button(Button, false);
                     },
                     [this] { return seen.ups > upsBefore; }});
    return steps;
  }

  void RunScript(std::vector<TStep> steps) {
    TScript s(std::move(steps));
    s.Start();
    ASSERT_TRUE(PumpUntil([&] { return s.Finished(); }, 60000));
    ASSERT_FALSE(s.Failed()) << "input step " << s.StepReached() << " was never seen";
    Pump(100);
  }

  test::TXTest x;
  std::filesystem::path dir;
  std::unique_ptr<TGeoMap> map;
  std::unique_ptr<QWidget> window;
  TSeen seen;
  int downsBefore = 0, upsBefore = 0;
};

TEST_F(GeoMapXvfb, PanZoomRectangleAndMouseBoxWithRealPointerInput) {
  // Pan: the first move with the button held anchors at (200, 150); the
  // drag to (120, 80) moves the view by (80, 70) map pixels at
  // magnification 1.
  map->SetMouseAction(maPan);
  RunScript(Drag({210, 160}, {{200, 150}, {120, 80}}));
  EXPECT_EQ(map->TopLeft(), (TPoint{80, 70}));
  EXPECT_EQ(map->ZoomStack(0).Left, 80);
  // The screen shows the map moved: control pixel (cx, cy) is map pixel
  // (cx + 80, cy + 70).
  for (const QPoint c : {QPoint(20, 20), QPoint(200, 150), QPoint(380, 280)}) {
    SCOPED_TRACE(c.x() * 1000 + c.y());
    EXPECT_TRUE(PumpUntil(
        [&] { return ScreenPixel(Global(c.x(), c.y())) == MapColour(c.x() + 80, c.y() + 70); },
        5000))
        << "screen shows " << ScreenPixel(Global(c.x(), c.y())).name().toStdString();
  }

  // Zoom rectangle from (100, 50) to (300, 150): map pixels (180, 120) to
  // (380, 220), 200 by 100, fill the 400 by 300 window at magnification 2,
  // centred vertically: TopLeft (180, 120 + Round((100 - 150) / 2)).
  map->SetMouseAction(maZoomWindow);
  RunScript(Drag({100, 50}, {{200, 100}, {300, 150}}));
  EXPECT_DOUBLE_EQ(map->Magnification(), 2.0);
  EXPECT_EQ(map->TopLeft(), (TPoint{180, 95}));
  EXPECT_EQ(map->ZoomState(), zsIdle);

  // Mouse box, asked for from a deferred slot; the pointer drags from
  // (300, 220) to (60, 40). The rectangle shows inverted on the screen while
  // dragged and is gone afterwards; the pan mode does nothing meanwhile.
  map->SetMouseAction(maPan);
  Pump(200);
  const QPoint edge = Global(150, 40);  // on the final rectangle's top edge
  const QColor before = ScreenPixel(edge);
  bool boxDone = false, boxOk = false;
  int32_t box[4] = {-1, -1, -1, -1};
  std::vector<TStep> steps = Drag({300, 220}, {{200, 100}, {60, 40}});
  steps.insert(steps.end() - 1,
               TStep{nullptr, [&] { return ScreenPixel(edge) == Inverted(before); }});
  TScript script(std::move(steps), [this] { map->MouseBoxAbort(); });
  QTimer::singleShot(0, [&] {
    script.Start();
    boxOk = map->MouseBox(box[0], box[1], box[2], box[3]);
    boxDone = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return boxDone; }, 60000));
  EXPECT_FALSE(script.Failed()) << "input step " << script.StepReached() << " was never seen";
  EXPECT_TRUE(boxOk);
  EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{60, 40, 300, 220}));
  EXPECT_EQ(map->MouseAction(), maPan);
  EXPECT_EQ(map->TopLeft(), (TPoint{180, 95}));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(edge) == before; }, 5000));
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString((dir / "geomap_xvfb_smoke.png").string()));
}

}  // namespace
}  // namespace zyl

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  zyl::test::UsePrivateRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
