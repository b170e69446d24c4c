// The landmark layer of the map view's picture: every visible landmark as
// its symbol with its caption, thinned out to a random sample when more
// landmarks lie in the window than the display threshold allows, then
// OnDataRendered, then the highlighted landmark in its highlight colours.
//
// The landmark loops are the hot path of a repaint with a long list. Above
// the threshold, both passes over the whole list (counting, then the random
// draws) read the list's compact spots (position and class, a tenth of a
// record) and test the class first; the drawing touches, fetched ahead, only
// the records the draw selects, and only those are converted to pixels. The
// draws of those passes come from a small fast generator seeded from
// BRandom's, one draw per visible landmark in list order as with BRandom
// itself, so that a seeded BRandom still makes a repaint reproducible.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "geomap/zyl_geomap.h"
#include "support/zyl_math1.h"

namespace zyl {

namespace geomap_detail {

class TViewLandmarks {
 public:
  static void Draw(TGeoMap& M, TCanvas* C);

 private:
  using TVisibility = std::array<bool, 256>;
  using TSpot = TLandMarkList::TSpot;

  static void DrawLandmarks(TGeoMap& M, TCanvas* C, TFontQuality UnrotatedQuality);
  static TVisibility ClassVisibility(const TLandMarkList& L);
  // The sampling probability: threshold / (how many visible landmarks lie
  // strictly inside the window) when that count exceeds the threshold, else 1.
  static double SamplingProbability(const TGeoMap& M, const TVisibility& Visible);
  // Draws every visible landmark with probability P.
  static void DrawSample(TGeoMap& M, TCanvas* C, const TVisibility& Visible, double P,
                         TFontQuality UnrotatedQuality);
  // Landmark I unless the list no longer holds it: an OnDrawLandmark
  // handler may change the list, and the storage may move with it.
  static void DrawOrdinary(TGeoMap& M, TCanvas* C, int32_t I, TFontQuality UnrotatedQuality);
  // Control position of a landmark; false when the calibration cannot
  // convert its position.
  static bool ControlPosition(const TGeoMap& M, const TLandMark& LM, TPoint& P);
  // Raises OnDrawLandmark; true when the layer still draws the landmark
  // (no handler took it over and P lies strictly inside the control).
  static bool DrawItself(TGeoMap& M, TCanvas* C, const TPoint& P, const TLandMark& LM);
  static void DrawCaption(TCanvas* C, const TPoint& P, const TLMTextProperties& T,
                          TFontQuality UnrotatedQuality);
};

namespace {

constexpr int32_t kPrefetchAhead = 16;

// SplitMix64: a full-period 64-bit generator of a few instructions per draw.
class TFastDraw {
 public:
  // Seeded with 64 draws of BRandom, which advance its generator.
  TFastDraw() {
    for (int bit = 0; bit < 64; ++bit) FState = FState << 1 | (BRandom(0.5) ? 1u : 0u);
  }
  // True with probability P, as BRandom: a uniform double of 53 bits below P.
  bool operator()(double P) noexcept {
    uint64_t z = (FState += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53 < P;
  }

 private:
  uint64_t FState = 0;
};

int32_t ClampToInt32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TViewLandmarks::TVisibility TViewLandmarks::ClassVisibility(const TLandMarkList& L) {
  TVisibility v{};
  for (int32_t c = 0; c < 256; ++c) v[static_cast<size_t>(c)] = L.LMClassVisible(c);
  return v;
}

double TViewLandmarks::SamplingProbability(const TGeoMap& M, const TVisibility& Visible) {
  const TLandMarkList& L = M.FLandMarkList;
  const int32_t limit = L.LMRandomDisplayThreshold();
  // The window's corners in the order of TCorners; a corner the calibration
  // cannot convert keeps the value the conversion gives.
  const TPoint corners[4] = {{0, 0}, {0, M.Height()}, {M.Width(), M.Height()}, {M.Width(), 0}};
  TCornerArray window{};
  for (size_t k = 0; k < 4; ++k) {
    const TPoint p = M.ControlToMapImage(corners[k]);
    bool valid = false;
    window[k].Latit = M.FCalib.CalcLatitude(p, valid);
    window[k].Longit = M.FCalib.CalcLongitude(p, valid);
  }
  int64_t inside = 0;
  for (const TSpot& s : L.FSpots)
    if (Visible[s.ClassFlag] && PositionInMap(s.Latitude, s.Longitude, window)) ++inside;
  return inside > limit ? static_cast<double>(limit) / static_cast<double>(inside) : 1.0;
}

void TViewLandmarks::DrawSample(TGeoMap& M, TCanvas* C, const TVisibility& Visible, double P,
                                TFontQuality UnrotatedQuality) {
  const TLandMarkList& L = M.FLandMarkList;
  TFastDraw draw;
  // Draws are made in blocks, in list order, and the selected records are
  // fetched ahead of their drawing. An OnDrawLandmark handler may change the
  // list: each block reads the spots as the list holds them then, and the
  // pass ends at the count the list had at its start.
  const int32_t n = L.NumLandMarks();
  std::array<int32_t, kPrefetchAhead> selected{};
  for (int32_t b = 1; b <= std::min(n, L.NumLandMarks()); b += kPrefetchAhead) {
    const int32_t e = std::min({n, L.NumLandMarks(), b + kPrefetchAhead - 1});
    const TSpot* spots = L.FSpots.data();
    size_t k = 0;
    for (int32_t i = b; i <= e; ++i)
      if (Visible[spots[i - 1].ClassFlag] && draw(P)) {
        selected[k++] = i;
        __builtin_prefetch(&L.LandMark(i));
      }
    for (size_t j = 0; j < k; ++j) DrawOrdinary(M, C, selected[j], UnrotatedQuality);
  }
}

void TViewLandmarks::DrawOrdinary(TGeoMap& M, TCanvas* C, int32_t I,
                                  TFontQuality UnrotatedQuality) {
  const TLandMarkList& L = M.FLandMarkList;
  TPoint pt;
  if (I > L.NumLandMarks() || !ControlPosition(M, L.LandMark(I), pt)) return;
  if (!DrawItself(M, C, pt, L.LandMark(I)) || I > L.NumLandMarks()) return;
  const TLandMark& lm = L.LandMark(I);
  const TSymbolProperties& s = lm.SymbolProps;
  DrawLandMarkSymbolOnCanvas(C, pt.X, pt.Y, s.Kind, s.FGColor, s.BGColor, s.Size, s.Direction,
                             s.Length, s.Transparent);
  if (!lm.Caption.Text.Empty()) DrawCaption(C, pt, lm.Caption, UnrotatedQuality);
}

bool TViewLandmarks::ControlPosition(const TGeoMap& M, const TLandMark& LM, TPoint& P) {
  int32_t x = 0, y = 0;
  if (!M.FCalib.CalcPixelCoords(LM.Latitude, LM.Longitude, x, y)) return false;
  P = M.MapImageToControl(TPoint{x, y});
  return true;
}

bool TViewLandmarks::DrawItself(TGeoMap& M, TCanvas* C, const TPoint& P, const TLandMark& LM) {
  bool handled = false;
  if (M.FOnDrawLandmark) M.FOnDrawLandmark(&M, handled, C, P, LM);
  return !handled && P.X > 0 && P.X < M.Width() && P.Y > 0 && P.Y < M.Height();
}

void TViewLandmarks::DrawCaption(TCanvas* C, const TPoint& P, const TLMTextProperties& T,
                                 TFontQuality UnrotatedQuality) {
  TBrush* brush = C->Brush();
  TFont* font = C->Font();
  brush->SetColor(T.BGColor);
  font->SetColor(T.FGColor);
  font->SetSize(T.Size);
  font->SetStyle(T.FontStyles);
  font->SetName(T.FontName);
  brush->SetStyle(T.Transparent ? bsClear : bsSolid);
  // A whole number of turns draws like no turn; reducing first keeps the
  // tenths of a degree in range for any stored direction. An unrotated
  // caption gets back the font as the layer found it, whatever a rotated
  // caption before it set.
  font->SetOrientation(T.Direction % 360 * 10);
  font->SetQuality(T.Direction != 0 ? fqAntialiased : UnrotatedQuality);

  int32_t ax = 0, ay = 0;
  const String text = T.Text.ToString();
  const int32_t hw = C->TextWidth(text) / 2;
  const int32_t hh = C->TextHeight(text) / 2;
  switch (T.HAlignment) {
    case taLeftJustify:
      ax = 0;
      break;
    case taRightJustify:
      ax = 2 * hw;
      break;
    case taCenter:
      ax = hw;
      break;
    default:
      return;
  }
  switch (T.VAlignment) {
    case vaTop:
      ay = 0;
      break;
    case vaCenter:
      ay = hh;
      break;
    case vaBottom:
      ay = 2 * hh;
      break;
    default:
      return;
  }
  // The anchor (ax along the base line, ay down from the top of the text
  // box) is turned with the text; the offset (dx, dy) is not.
  const double a = T.Direction / 180.0 * std::numbers::pi;
  const double ca = std::cos(a), sa = std::sin(a);
  const int64_t x = int64_t{P.X} + T.dx + Round(-ax * ca - ay * sa);
  const int64_t y = int64_t{P.Y} + T.dy + Round(ax * sa - ay * ca);
  C->TextOut(ClampToInt32(x), ClampToInt32(y), text);
}

void TViewLandmarks::Draw(TGeoMap& M, TCanvas* C) {
  // Captions change the canvas's brush and font (a rotated font too); they
  // are given back at the end so that nothing drawn later, in this or the
  // next picture (the empty message, say), inherits a caption's font.
  TBrush savedBrush;
  TFont savedFont;
  savedBrush.Assign(C->Brush());
  savedFont.Assign(C->Font());
  DrawLandmarks(M, C, savedFont.Quality());
  C->Brush()->Assign(&savedBrush);
  C->Font()->Assign(&savedFont);
}

void TViewLandmarks::DrawLandmarks(TGeoMap& M, TCanvas* C, TFontQuality UnrotatedQuality) {
  const TLandMarkList& L = M.FLandMarkList;
  C->Pen()->SetColor(0x00FF00);
  const TVisibility visible = ClassVisibility(L);

  if (L.NumLandMarks() > L.LMRandomDisplayThreshold()) {
    DrawSample(M, C, visible, SamplingProbability(M, visible), UnrotatedQuality);
  } else {
    for (int32_t i = 1; i <= L.NumLandMarks(); ++i)
      if (visible[L.LandMark(i).ClassFlag] && BRandom(1.0)) DrawOrdinary(M, C, i, UnrotatedQuality);
  }

  if (M.FOnDataRendered) M.FOnDataRendered(&M, C);

  const int32_t h = L.HighLightLandMark();
  if (h < 1 || h > L.NumLandMarks() || !visible[L.LandMark(h).ClassFlag]) return;
  TPoint pt;
  if (!ControlPosition(M, L.LandMark(h), pt)) return;
  if (!DrawItself(M, C, pt, L.LandMark(h)) || h > L.NumLandMarks()) return;
  const TSymbolProperties& s = L.LandMark(h).SymbolProps;
  DrawLandMarkSymbolOnCanvas(C, pt.X, pt.Y, s.Kind, L.HighLightColorFG(), L.HighLightColorBG(),
                             s.Size, s.Direction, s.Length, L.HighLightTransparent());
}

}  // namespace geomap_detail

void TGeoMap::DrawLandmarkLayer(TCanvas* Canvas) {
  geomap_detail::TViewLandmarks::Draw(*this, Canvas);
}

}  // namespace zyl
