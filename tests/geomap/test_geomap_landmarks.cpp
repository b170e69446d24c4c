// The landmark layer of the map view's picture: random sampling against the
// display threshold, OnDrawLandmark and Handled, drawing only strictly
// inside the control, caption placement and rotation, the highlighted
// landmark. Pictures are checked against a reference built from the picture
// without landmarks with the symbols and captions drawn directly where they
// belong.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geomap_view_test_util.h"
#include "support/zyl_math1.h"

namespace zyl {
namespace {

using test::HeadlessApp;

constexpr TColor kSymbolFG = 0x0000FF;
constexpr TColor kSymbolBG = 0x00FFFF;
constexpr TColor kHighFG = 0xFF00FF;
constexpr TColor kHighBG = 0x00FF00;

// One OnDrawLandmark call: the landmark's Tag, the point, and whether it came
// after OnDataRendered (the highlighted landmark).
struct TEvent {
  int32_t Tag;
  TPoint Point;
  bool AfterDataRendered;
};

// Sets C's brush and font for caption T as the layer should (rotated by the
// caption's direction).
void SetCaptionFont(TCanvas* C, const TLMTextProperties& T) {
  C->Brush()->SetColor(T.BGColor);
  C->Brush()->SetStyle(T.Transparent ? bsClear : bsSolid);
  C->Font()->SetColor(T.FGColor);
  C->Font()->SetSize(T.Size);
  C->Font()->SetStyle(T.FontStyles);
  C->Font()->SetName(T.FontName);
  C->Font()->SetOrientation(T.Direction * 10);
}

// A white 1000 by 1000 map of 40..50 N, 5..15 E in the 500 by 400 control
// at TopLeft (0, 0), magnification 1, recording OnDrawLandmark.
class GeoMapLandmarkLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessApp();
    map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 1000, 1000, false, nullptr);
    map.Paint();
    base = Snapshot();
    map.SetOnDrawLandmark([this](TObject* Sender, bool& Handled, TCanvas* Canvas, const TPoint& P,
                                 const TLandMark& LM) {
      EXPECT_EQ(Sender, &map);
      EXPECT_EQ(Canvas, map.Canvas());
      EXPECT_FALSE(Handled);
      events.push_back({LM.Tag, P, afterDataRendered});
      Handled = handledTags.count(LM.Tag) != 0;
    });
    map.SetOnDataRendered([this](TObject*, TCanvas*) { afterDataRendered = true; });
  }

  // A landmark of class Class at the position of control pixel P: a red plus
  // of size 4 on yellow, no caption.
  TLandMark At(TPoint P, int32_t Tag, uint8_t Class = 0) {
    TLandMark lm = map.LandMarkDefault();
    bool valid = false;
    lm.Latitude = map.CalcLatitude(map.ControlToMapImage(P), valid);
    lm.Longitude = map.CalcLongitude(map.ControlToMapImage(P), valid);
    lm.Tag = Tag;
    lm.ClassFlag = Class;
    lm.SymbolProps = TSymbolProperties{lmPlus, 4, kSymbolFG, kSymbolBG, false, 0, 0};
    lm.Caption.Text = TLMText();
    return lm;
  }

  // Replaces the list by Landmarks and repaints once; events holds that
  // repaint's calls.
  void Show(const std::vector<TLandMark>& Landmarks) {
    map.SetSuppressPaint(true);
    map.RemoveAllLandMarks();
    for (const TLandMark& lm : Landmarks) map.AddLandMark(lm);
    Repaint();
  }
  void Repaint() {
    events.clear();
    afterDataRendered = false;
    if (map.SuppressPaint())
      map.SetSuppressPaint(false);  // repaints
    else
      map.Paint();
  }

  std::unique_ptr<TBitmap> Snapshot() {
    auto b = std::make_unique<TBitmap>();
    b->Assign(const_cast<TBitmap*>(map.AuxBmp()));
    return b;
  }
  // The picture without landmarks, to draw the expected ones on.
  std::unique_ptr<TBitmap> Reference() {
    auto b = std::make_unique<TBitmap>();
    b->Assign(base.get());
    b->Canvas()->Pen()->SetColor(0x00FF00);
    return b;
  }
  static void DrawSymbol(TBitmap& B, TPoint P, const TSymbolProperties& S, TColor FG, TColor BG,
                         bool Transparent) {
    DrawLandMarkSymbolOnCanvas(B.Canvas(), P.X, P.Y, S.Kind, FG, BG, S.Size, S.Direction, S.Length,
                               Transparent);
  }
  static void DrawSymbol(TBitmap& B, TPoint P, const TLandMark& LM) {
    const TSymbolProperties& s = LM.SymbolProps;
    DrawSymbol(B, P, s, s.FGColor, s.BGColor, s.Transparent);
  }

  // The control's picture equals Want inside the frame (the frame is drawn
  // after the landmarks).
  ::testing::AssertionResult ShowsPicture(TBitmap& Want) {
    TCanvas* got = const_cast<TBitmap*>(map.AuxBmp())->Canvas();
    int32_t wrong = 0;
    TPoint first;
    for (int32_t y = 1; y < map.Height() - 1; ++y)
      for (int32_t x = 1; x < map.Width() - 1; ++x)
        if (got->Pixels(x, y) != Want.Canvas()->Pixels(x, y) && wrong++ == 0) first = TPoint{x, y};
    if (wrong == 0) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << wrong << " pixels differ, the first at (" << first.X << ", " << first.Y << "): 0x"
         << std::hex << got->Pixels(first.X, first.Y) << " instead of 0x"
         << Want.Canvas()->Pixels(first.X, first.Y);
    return ::testing::AssertionFailure() << text.str();
  }

  std::vector<int32_t> Tags(bool AfterDataRendered) const {
    std::vector<int32_t> t;
    for (const TEvent& e : events)
      if (e.AfterDataRendered == AfterDataRendered) t.push_back(e.Tag);
    return t;
  }

  TGeoMap map{nullptr};
  std::unique_ptr<TBitmap> base;
  std::vector<TEvent> events;
  std::set<int32_t> handledTags;
  bool afterDataRendered = false;
};

TEST_F(GeoMapLandmarkLayer, SamplesWhenTheWindowHoldsMoreThanTheThreshold) {
  // Every visible landmark is reported with probability p: threshold /
  // (visible landmarks strictly inside the window) when that count exceeds
  // the threshold, else 1. Hidden landmarks are neither counted nor
  // reported; the highlighted landmark (1) is reported once more after
  // OnDataRendered whatever the draw.
  struct TCase {
    int32_t Inside, Outside, HiddenInside, Threshold;
    double P;
  };
  const TCase cases[] = {
      {25000, 5000, 0, 20000, 0.8},     {15000, 15000, 0, 20000, 1.0},
      {15000, 5000, 10000, 20000, 1.0}, {30000, 0, 0, 1001, 1001.0 / 30000},
      {20000, 1, 0, 20000, 1.0},  // the count equals the threshold
  };
  const TPoint inside{250, 200}, outside{700, 600};
  SetRandomSeed(20261212);
  handledTags = {1};  // drawing is not under test here
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Inside);
    std::vector<TLandMark> list(static_cast<size_t>(c.Inside), At(inside, 1));
    list.insert(list.end(), static_cast<size_t>(c.Outside), At(outside, 1));
    list.insert(list.end(), static_cast<size_t>(c.HiddenInside), At(inside, 2, 7));
    map.SetSuppressPaint(true);
    map.SetLMClassVisible(7, false);
    map.SetLMRandomDisplayThreshold(c.Threshold);
    ASSERT_EQ(map.LMRandomDisplayThreshold(), c.Threshold);
    Show(list);
    // Raise the highlight in a second repaint: SetHighLightLandMark repaints.
    events.clear();
    afterDataRendered = false;
    map.SetHighLightLandMark(1);
    ASSERT_EQ(map.HighLightLandMark(), 1);

    const double visible = c.Inside + c.Outside;
    const double mean = visible * c.P, sigma = std::sqrt(visible * c.P * (1 - c.P));
    const std::vector<int32_t> drawn = Tags(false);
    EXPECT_NEAR(static_cast<double>(drawn.size()), mean, 5 * sigma + 1e-9);
    for (int32_t tag : drawn) ASSERT_EQ(tag, 1) << "a hidden landmark was reported";
    EXPECT_EQ(Tags(true), std::vector<int32_t>{1});
  }
}

TEST_F(GeoMapLandmarkLayer, ReportsEveryConvertedLandmarkAndDrawsOnlyInside) {
  struct TCase {
    TPoint Point;
    uint8_t Class;
    bool Reported, Drawn;
  };
  const TCase cases[] = {
      {{0, 100}, 0, true, false},    {{100, 0}, 0, true, false},   {{500, 100}, 0, true, false},
      {{100, 400}, 0, true, false},  {{-50, 100}, 0, true, false}, {{900, 900}, 0, true, false},
      {{1, 1}, 0, true, true},       {{499, 399}, 0, true, true},  {{250, 200}, 0, true, true},
      {{300, 300}, 9, false, false},  // class 9 hidden
  };
  std::vector<TLandMark> list;
  for (const TCase& c : cases) list.push_back(At(c.Point, static_cast<int32_t>(list.size())));
  for (size_t i = 0; i < list.size(); ++i) list[i].ClassFlag = cases[i].Class;
  map.SetSuppressPaint(true);
  map.SetLMClassVisible(9, false);
  Show(list);

  auto want = Reference();
  std::vector<int32_t> reported;
  for (size_t i = 0; i < list.size(); ++i) {
    if (cases[i].Reported) reported.push_back(static_cast<int32_t>(i));
    if (cases[i].Drawn) DrawSymbol(*want, cases[i].Point, list[i]);
  }
  EXPECT_EQ(Tags(false), reported);
  EXPECT_TRUE(Tags(true).empty());
  for (const TEvent& e : events)
    EXPECT_EQ(e.Point, cases[static_cast<size_t>(e.Tag)].Point) << "landmark " << e.Tag;
  EXPECT_TRUE(ShowsPicture(*want));
}

TEST_F(GeoMapLandmarkLayer, HandledSuppressesSymbolAndCaption) {
  std::vector<TLandMark> list = {At({100, 100}, 1), At({300, 200}, 2)};
  for (TLandMark& lm : list) {
    lm.Caption.Text = u"Caption";  // the default caption: centred, vaTop, dy 8
    lm.Caption.Transparent = false;
    lm.Caption.BGColor = kSymbolBG;
  }
  handledTags = {1};
  Show(list);
  auto want = Reference();
  DrawSymbol(*want, {300, 200}, list[1]);
  const TLMTextProperties& t = list[1].Caption;
  SetCaptionFont(want->Canvas(), t);
  const int32_t hw = want->Canvas()->TextWidth(u"Caption") / 2;
  want->Canvas()->TextOut(300 + t.dx - hw, 200 + t.dy, u"Caption");
  EXPECT_EQ(Tags(false), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(ShowsPicture(*want));
}

TEST_F(GeoMapLandmarkLayer, CaptionAnchorTurnsWithTheText) {
  // The text cell's top-left lies at (x + dx, y + dy) plus the listed
  // multiples of hw and hh (half the text's width and height, truncated):
  // the anchor point (ax along the base line, ay down from the top) of the
  // turned text lands on the landmark moved by the unturned (dx, dy).
  struct TCase {
    TAlignment H;
    TVerticalAlignment V;
    int32_t Direction;
    bool Transparent;
    int32_t Xw, Xh, Yw, Yh;
    bool Written;
  };
  const TCase cases[] = {
      {taCenter, vaTop, 0, false, -1, 0, 0, 0, true},        // odd width: x + dx - (w - 1) / 2
      {taRightJustify, vaTop, 90, false, 0, 0, 2, 0, true},  // ends at the landmark
      {taLeftJustify, vaBottom, 0, true, 0, 0, 0, -2, true},
      {taCenter, vaCenter, 180, false, 1, 0, 0, 1, true},
      {taRightJustify, vaCenter, 270, true, 0, 1, -2, 0, true},
      {taLeftJustify, vaBottom, -90, false, 0, 2, 0, 0, true},
      {taCenter, vaCenter, 0, false, -1, 0, 0, -1, true},  // unrotated after turned ones
      {static_cast<TAlignment>(3), vaTop, 0, false, 0, 0, 0, 0, false},
      {taLeftJustify, static_cast<TVerticalAlignment>(3), 0, false, 0, 0, 0, 0, false},
  };
  // A text of odd width in the caption font, so that halving truncates.
  TLandMark lm = At({250, 200}, 1);
  lm.SymbolProps.Kind = lmUserDef;
  TLMTextProperties& t = lm.Caption;
  t.Size = 11;
  t.FontName = u"DejaVu Sans";
  t.FGColor = 0x800000;
  t.BGColor = kSymbolBG;
  t.dx = 7;
  t.dy = -5;
  TBitmap probe;
  SetCaptionFont(probe.Canvas(), t);
  String text;
  for (const char16_t* candidate :
       {u"Mill", u"Mills", u"Old mill", u"Mill 1", u"Mill 12", u"Milly"})
    if (text.empty() && probe.Canvas()->TextWidth(candidate) % 2 == 1) text = candidate;
  ASSERT_FALSE(text.empty()) << "no candidate text of odd width";
  t.Text = text;
  const int32_t hw = probe.Canvas()->TextWidth(text) / 2, hh = probe.Canvas()->TextHeight(text) / 2;

  int32_t orientationAtStart = -1;
  map.SetOnBeforeRenderData(
      [&](TObject*, TCanvas* C) { orientationAtStart = C->Font()->Orientation(); });
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.H} << "/" << int{c.V} << " at " << c.Direction);
    t.HAlignment = c.H;
    t.VAlignment = c.V;
    t.Direction = c.Direction;
    t.Transparent = c.Transparent;
    Show({lm});
    auto want = Reference();
    DrawSymbol(*want, {250, 200}, lm);
    if (c.Written) {
      SetCaptionFont(want->Canvas(), t);
      want->Canvas()->TextOut(250 + t.dx + c.Xw * hw + c.Xh * hh,
                              200 + t.dy + c.Yw * hw + c.Yh * hh, text);
    }
    EXPECT_TRUE(ShowsPicture(*want));
    // Nothing of the caption's font reaches the next picture.
    Repaint();
    EXPECT_EQ(orientationAtStart, 0);
  }
}

TEST_F(GeoMapLandmarkLayer, HighlightIsDrawnLastInItsColoursWithoutCaption) {
  // Landmark 2's caption covers part of its symbol; the highlight is drawn
  // over both and the caption is not written again.
  struct TCase {
    int32_t Highlight;
    bool RemoveThird, HideSecond, HandleSecond, Highlighted;
  };
  const TCase cases[] = {
      {2, false, false, false, true},
      {3, true, false, false, false},  // 3 of 2 landmarks after a removal
      {2, false, true, false, false},
      {2, false, false, true, false},
  };
  std::vector<TLandMark> list = {At({100, 100}, 1), At({300, 200}, 2, 5), At({400, 300}, 3)};
  TLMTextProperties& t = list[1].Caption;
  t.Text = u"Gate";
  t.Transparent = false;
  t.BGColor = 0xC0C0C0;
  t.dy = 0;
  t.HAlignment = taLeftJustify;
  map.SetHighLightProperties(kHighFG, kHighBG, false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Highlight);
    map.SetSuppressPaint(true);
    map.SetLMClassVisible(5, !c.HideSecond);
    handledTags = c.HandleSecond ? std::set<int32_t>{2} : std::set<int32_t>{};
    Show(list);
    map.SetSuppressPaint(true);
    map.SetHighLightLandMark(c.Highlight);
    if (c.RemoveThird) map.RemoveLastLandMark();
    Repaint();

    auto want = Reference();
    DrawSymbol(*want, {100, 100}, list[0]);
    if (!c.HideSecond && !c.HandleSecond) {
      DrawSymbol(*want, {300, 200}, list[1]);
      SetCaptionFont(want->Canvas(), t);
      want->Canvas()->TextOut(300, 200, u"Gate");
    }
    if (!c.RemoveThird) DrawSymbol(*want, {400, 300}, list[2]);
    if (c.Highlighted) DrawSymbol(*want, {300, 200}, list[1].SymbolProps, kHighFG, kHighBG, false);
    EXPECT_TRUE(ShowsPicture(*want));
    const bool reported = !c.HideSecond && !c.RemoveThird;
    EXPECT_EQ(Tags(true), reported ? std::vector<int32_t>{2} : std::vector<int32_t>{});
  }
}

TEST_F(GeoMapLandmarkLayer, HandlerThatEmptiesTheListEndsTheLayer) {
  // The handler's change must not make the layer read landmarks that are
  // gone (the storage shrinks when the list becomes empty).
  map.SetOnDrawLandmark([this](TObject*, bool&, TCanvas*, const TPoint&, const TLandMark& LM) {
    events.push_back({LM.Tag, TPoint{}, afterDataRendered});
    map.SetSuppressPaint(true);
    map.RemoveAllLandMarks();
  });
  std::vector<TLandMark> list;
  for (int32_t i = 1; i <= 1500; ++i) list.push_back(At({100 + i % 300, 100}, i));
  // A short list, and a long one that is sampled (all 1500 inside: p 1001/1500).
  for (const int32_t threshold : {20000, 1001}) {
    SCOPED_TRACE(threshold);
    map.SetSuppressPaint(true);
    map.SetLMRandomDisplayThreshold(threshold);
    do Show(list);
    while (events.empty());  // the sample may hold none
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(map.NumLandMarks(), 0);
    map.SetSuppressPaint(false);
    EXPECT_TRUE(ShowsPicture(*base));
  }
}

TEST_F(GeoMapLandmarkLayer, LongListFollowsEveryChangeOfTheList) {
  // Above the threshold the layer counts and draws from positions and
  // classes the list keeps apart from the records. With exactly the
  // threshold of visible landmarks strictly inside the window (those on its
  // corners are not), p is 1 and each repaint must report every visible
  // landmark, in list order, at its own point -- after every change.
  std::vector<TLandMark> list;
  std::map<int32_t, TPoint> pointOf;
  const auto add = [&](TPoint P, uint8_t Class) {
    const auto tag = static_cast<int32_t>(list.size());
    list.push_back(At(P, tag, Class));
    pointOf[tag] = P;
  };
  for (int32_t t = 0; t < 1001; ++t) add({2 + t % 40 * 12, 2 + t / 40 * 15}, 0);
  const TPoint corners[] = {{0, 0}, {0, 400}, {500, 400}, {500, 0}};
  for (int32_t t = 0; t < 400; ++t) add(corners[t % 4], 0);
  for (int32_t t = 0; t < 200; ++t) add({700 + t, 600}, 0);
  for (int32_t t = 0; t < 100; ++t) add({250, 200}, 7);
  map.SetSuppressPaint(true);
  map.SetLMClassVisible(7, false);
  map.SetLMRandomDisplayThreshold(1001);
  handledTags.clear();
  Show(list);

  const auto check = [&] {
    ASSERT_GT(map.NumLandMarks(), 1001);
    std::vector<int32_t> want;
    for (int32_t i = 1; i <= map.NumLandMarks(); ++i)
      if (map.LMClassVisible(map.LandMarkData(i).ClassFlag))
        want.push_back(map.LandMarkData(i).Tag);
    ASSERT_EQ(Tags(false), want);
    for (const TEvent& e : events) ASSERT_EQ(e.Point, pointOf[e.Tag]) << "landmark " << e.Tag;
  };
  check();

  bool valid = false;
  const auto latOf = [&](TPoint P) { return map.CalcLatitude(map.ControlToMapImage(P), valid); };
  const auto longOf = [&](TPoint P) { return map.CalcLongitude(map.ControlToMapImage(P), valid); };
  const std::vector<std::function<void()>> changes = {
      [&] {
        EXPECT_GT(map.RemoveLandMark(latOf({100, 100}), longOf({100, 100}), -1, 0.3), 0);
      },
      [&] { EXPECT_EQ(map.RemoveLandMark(3), 3); },
      [&] { EXPECT_EQ(map.RemoveAllLandMarks(uint8_t{7}), 100); },
      [&] {
        // A visible landmark becomes hidden, a hidden one moves and shows.
        TLandMark lm = map.LandMarkData(5);
        lm.ClassFlag = 7;
        map.SetLandMarkData(5, lm);
        map.AddLandMark(At({250, 200}, 5000, 7));
        pointOf[5000] = {300, 100};
        lm = map.LandMarkData(map.NumLandMarks());
        lm.Latitude = latOf({300, 100});
        lm.Longitude = longOf({300, 100});
        lm.ClassFlag = 0;
        map.SetLandMarkData(map.NumLandMarks(), lm);
      },
      [&] { map.RemoveLastLandMark(); },
  };
  for (size_t c = 0; c < changes.size(); ++c) {
    SCOPED_TRACE("change " + std::to_string(c));
    map.SetSuppressPaint(true);
    changes[c]();
    Repaint();
    check();
  }
}

// ---- canvas state around the render handlers --------------------------------

// A map with everything the view draws with the canvas's pen, brush and font
// after a handler: graticule and calibration markers, symbols of several
// kinds with plain, filled and turned captions, and a highlighted landmark.
void BuildScene(TGeoMap& Map) {
  HeadlessApp();
  Map.SetSuppressPaint(true);
  Map.CreateEmptyMapInMemory(40, 5, 50, 15, 1, 1, 1000, 1000, false, nullptr);
  Map.SetShowGraticule(sgPointsAndLines);
  const TLandMarkElement kinds[] = {lmPlus, lmSquare, lmTriangle, lmCircle, lmArrowTo, lmCrossBox};
  for (int32_t i = 0; i < 6; ++i) {
    TLandMark lm = Map.LandMarkDefault();
    bool valid = false;
    const TPoint at{60 + 70 * i, 80 + 50 * (i % 3)};
    lm.Latitude = Map.CalcLatitude(Map.ControlToMapImage(at), valid);
    lm.Longitude = Map.CalcLongitude(Map.ControlToMapImage(at), valid);
    lm.Tag = i + 1;
    lm.SymbolProps = TSymbolProperties{kinds[i], 6, 0x0000FF, 0x00FFFF, i % 2 == 0, 30 * i, 12};
    lm.Caption.Text = u"Mark";
    lm.Caption.Transparent = i % 2 == 1;
    lm.Caption.BGColor = 0xC0FFC0;
    lm.Caption.Direction = i == 4 ? 45 : 0;
    Map.AddLandMark(lm);
  }
  Map.SetHighLightProperties(0xFF00FF, 0x00FF00, false);
  Map.SetHighLightLandMark(3);
  Map.SetSuppressPaint(false);
}

std::vector<TColor> PictureOf(const TGeoMap& Map) {
  TCanvas* c = const_cast<TBitmap*>(Map.AuxBmp())->Canvas();
  std::vector<TColor> v;
  for (int32_t y = 0; y < Map.Height(); ++y)
    for (int32_t x = 0; x < Map.Width(); ++x) v.push_back(c->Pixels(x, y));
  return v;
}

::testing::AssertionResult SamePicture(const std::vector<TColor>& Got,
                                       const std::vector<TColor>& Want, int32_t Width) {
  if (Got.size() != Want.size()) return ::testing::AssertionFailure() << "sizes differ";
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < Got.size(); ++i)
    if (Got[i] != Want[i] && wrong++ == 0) first = i;
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << wrong << " pixels differ, the first at (" << first % static_cast<size_t>(Width) << ", "
         << first / static_cast<size_t>(Width) << ")";
}

enum class THandler { BeforeRenderData, DataRendered, DrawLandmark };

// Installs Body as the handler Which (Handled stays false), or removes it.
void Install(TGeoMap& Map, THandler Which, const std::function<void(TCanvas*)>& Body) {
  TRenderEvent render;
  TDrawLandMarkEvent draw;
  if (Body) {
    render = [Body](TObject*, TCanvas* C) { Body(C); };
    draw = [Body](TObject*, bool&, TCanvas* C, const TPoint&, const TLandMark&) { Body(C); };
  }
  if (Which == THandler::BeforeRenderData) Map.SetOnBeforeRenderData(render);
  if (Which == THandler::DataRendered) Map.SetOnDataRendered(render);
  if (Which == THandler::DrawLandmark) Map.SetOnDrawLandmark(draw);
}

TEST(GeoMapCanvasState, HandlerChangesNeverReachTheViewsDrawing) {
  TGeoMap plain{nullptr};
  BuildScene(plain);
  plain.Paint();
  const std::vector<TColor> want = PictureOf(plain);

  struct TChange {
    const char* Name;
    std::function<void(TCanvas*)> Apply;
  };
  const TChange changes[] = {
      {"wide pen", [](TCanvas* C) { C->Pen()->SetWidth(7); }},
      {"pen colour, style and mode",
       [](TCanvas* C) {
         C->Pen()->SetColor(0x00FFFF);
         C->Pen()->SetStyle(psDot);
         C->Pen()->SetMode(pmXor);
       }},
      {"brush",
       [](TCanvas* C) {
         C->Brush()->SetColor(0x804020);
         C->Brush()->SetStyle(bsClear);
       }},
      {"font",
       [](TCanvas* C) {
         C->Font()->SetName(u"DejaVu Serif");
         C->Font()->SetSize(20);
         C->Font()->SetColor(0x00FF00);
         C->Font()->SetStyle(fsBold | fsItalic);
         C->Font()->SetOrientation(900);
         C->Font()->SetQuality(fqNonAntialiased);
       }},
      {"copy and stretch mode",
       [](TCanvas* C) {
         C->SetCopyMode(cmSrcInvert);
         C->SetStretchMode(smHalftone);
       }},
  };
  const std::pair<THandler, const char*> handlers[] = {
      {THandler::BeforeRenderData, "OnBeforeRenderData"},
      {THandler::DataRendered, "OnDataRendered"},
      {THandler::DrawLandmark, "OnDrawLandmark"}};
  for (const auto& [which, handlerName] : handlers)
    for (const TChange& change : changes) {
      SCOPED_TRACE(std::string(handlerName) + ": " + change.Name);
      // The handler draws with what it set, off the picture so that only the
      // view's own drawing is compared.
      const std::function<void(TCanvas*)> draws = [&change](TCanvas* C) {
        change.Apply(C);
        C->Rectangle(-40, -40, -10, -10);
        C->TextOut(-200, -200, u"handler");
      };
      TGeoMap map{nullptr};
      BuildScene(map);
      Install(map, which, draws);
      map.Paint();
      map.Paint();  // what the first repaint's handler left
      EXPECT_TRUE(SamePicture(PictureOf(map), want, map.Width()));

      // A handler that throws is given back the state all the same.
      TGeoMap thrown{nullptr};
      BuildScene(thrown);
      Install(thrown, which, [&draws](TCanvas* C) {
        draws(C);
        throw EZYLGeoMapError(u"handler failed");
      });
      EXPECT_THROW(thrown.Paint(), EZYLGeoMapError);
      Install(thrown, which, nullptr);
      thrown.Paint();
      EXPECT_TRUE(SamePicture(PictureOf(thrown), want, thrown.Width()));
    }
}

}  // namespace
}  // namespace zyl
