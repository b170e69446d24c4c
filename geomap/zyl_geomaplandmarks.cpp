// The landmark layer of the map view's picture: every visible landmark as
// its symbol with its caption, thinned out to a random sample when more
// landmarks lie in the window than the display threshold allows, then
// OnDataRendered, then the highlighted landmark in its highlight colours.
//
// The landmark loops are the hot path of a repaint with a long list. Above
// the threshold, the counting pass over the whole list reads the list's
// compact spots (classes and positions), not the records. The sample is
// drawn as skips between the landmarks taken (see TSampleSkips), which read
// classes only where some class is hidden. Only the landmarks taken are
// converted to pixels (from their spots); their records are fetched ahead,
// and read only where a handler gets them or the symbol is drawn.
//
// An export draws its picture in bands (zyl_geomapexport.cpp): the canvas
// is then a band of a larger picture at the view's render offset. The
// sample is taken over the whole picture's window, landmarks are culled
// at the picture's edges, and a landmark is taken up in a band only when
// its symbol or caption reaches into it, so a caption across a band edge
// is drawn in both bands and lands on the same pixels as in one piece.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geomap/zyl_canvasstate_detail.h"
#include "geomap/zyl_geomap.h"
#include "geomap/zyl_geomapexport_detail.h"
#include "support/zyl_math1.h"

namespace zyl {

namespace geomap_detail {

class TViewLandmarks {
 public:
  static void Draw(TGeoMap& M, TCanvas* C);

 private:
  using TVisibility = std::array<bool, 256>;
  using TPosition = TLandMarkList::TSpots::TPosition;
  // The picture the canvas is part of: its size, and the canvas's position
  // in it (Offset); Band when the canvas is a band of an export.
  struct TPicture {
    TPoint Size;
    TPoint Offset;
    bool Band = false;
  };
  static TPicture PictureOf(const TGeoMap& M) noexcept;

  static void DrawLandmarks(TGeoMap& M, TCanvas* C, TFontQuality UnrotatedQuality);
  static TVisibility ClassVisibility(const TLandMarkList& L);
  // The sampling probability: threshold / (how many visible landmarks lie
  // strictly inside the picture's window) when that count exceeds the
  // threshold, else 1.
  static double SamplingProbability(const TGeoMap& M, const TPicture& Pic,
                                    const TVisibility& Visible);
  // Draws every visible landmark with probability P.
  static void DrawSample(TGeoMap& M, TCanvas* C, const TPicture& Pic, const TVisibility& Visible,
                         double P, TFontQuality UnrotatedQuality);
  // Landmark I unless the list no longer holds it: an OnDrawLandmark
  // handler may change the list, and the storage may move with it.
  static void DrawOrdinary(TGeoMap& M, TCanvas* C, const TPicture& Pic, int32_t I,
                           TFontQuality UnrotatedQuality);
  // Control position of a landmark; false when the calibration cannot
  // convert its position.
  static bool ControlPosition(const TGeoMap& M, double Lat, double Long, TPoint& P);
  // Whether a landmark at canvas position P is taken up (OnDrawLandmark
  // raised, then drawn): always on a whole canvas, so that handlers see the
  // landmarks outside it too; in a band, when P lies strictly inside the
  // picture and the symbol (Caption: with the caption) reaches into the band.
  static bool TakenUp(const TGeoMap& M, TCanvas* C, const TPicture& Pic, const TPoint& P,
                      const TLandMark& LM, bool Caption, TFontQuality UnrotatedQuality);
  // Raises OnDrawLandmark; true when the layer still draws the landmark
  // (no handler took it over and P lies strictly inside the picture).
  static bool DrawItself(TGeoMap& M, TCanvas* C, const TPicture& Pic, const TPoint& P,
                         const TLandMark& LM);
  // Sets the canvas's font for caption T.
  static void SetCaptionFont(TCanvas* C, const TLMTextProperties& T, TFontQuality UnrotatedQuality);
  // Where caption T (Text) of a landmark at P starts, in the canvas's font;
  // false for an alignment it does not know (nothing is drawn).
  static bool CaptionOrigin(TCanvas* C, const TPoint& P, const TLMTextProperties& T,
                            const String& Text, TPoint& At);
  static void DrawCaption(TCanvas* C, const TPoint& P, const TLMTextProperties& T,
                          TFontQuality UnrotatedQuality);
};

namespace {

// The sample is listed this many landmarks at a time, then drawn, with the
// records of this many landmarks ahead fetched.
constexpr size_t kDrawChunk = 1024;
constexpr size_t kFetchAhead = 8;

// PositionInMap for one quadrilateral and many positions: the parts of the
// cross products that depend on the corners alone are worked out once, in
// the same floating-point steps, so that each position gets the same answer
// with no call per position. Positions come one at a time (double) or two
// at a time (TLanes, each lane computed alone with the same operations).
using TLanes = double __attribute__((vector_size(16)));

class TWindowTest {
 public:
  explicit TWindowTest(const TCornerArray& Corners) noexcept {
    for (size_t e = 0; e < 4; ++e) {
      const TCoords& p = Corners[e];
      const TCoords& q = Corners[(e + 1) % 4];
      // Edge e runs from corner e to corner e + 1; PositionInMap takes the
      // cross product of (P, Q) = (corner e, corner e + 1), last (3, 0).
      FQLat[e] = q.Latit;
      FQLong[e] = q.Longit;
      FdLong[e] = p.Longit - q.Longit;
      FdLat[e] = p.Latit - q.Latit;
    }
  }
  // bool for double; for TLanes a lane mask (all ones inside, 0 outside).
  template <class V>
  auto Inside(V Lat, V Long) const noexcept {
    const V k0 = Cross(0, Lat, Long), k1 = Cross(1, Lat, Long), k2 = Cross(2, Lat, Long),
            k3 = Cross(3, Lat, Long);
    return (k0 * k3 > 0) & (k1 * k3 > 0) & (k2 * k3 > 0);
  }

 private:
  template <class V>
  V Cross(size_t e, V Lat, V Long) const noexcept {
    return FdLong[e] * (Lat - FQLat[e]) - FdLat[e] * (Long - FQLong[e]);
  }
  std::array<double, 4> FQLat{}, FQLong{}, FdLong{}, FdLat{};
};

// Bernoulli sampling by skips: when each landmark is taken with
// probability P, the number of landmarks passed over before the next one
// taken is geometric, floor(ln U / ln(1 - P)) for U uniform in (0, 1]. One
// draw per landmark taken, not per landmark, so the pass costs what the
// sample holds. U comes from SplitMix64 (a full-period 64-bit generator of a
// few instructions), seeded with 64 draws of BRandom: a seeded BRandom still
// makes the sample reproducible.
class TSampleSkips {
 public:
  static constexpr int64_t kNever = INT64_MAX;
  explicit TSampleSkips(double P) : FAll(P >= 1), FNone(!(P > 0)) {
    if (!FAll && !FNone) FLogMiss = std::log1p(-P);
    for (int bit = 0; bit < 64; ++bit) FState = FState << 1 | (BRandom(0.5) ? 1u : 0u);
  }
  // Landmarks to pass over before the next one taken; kNever for none.
  int64_t Next() noexcept {
    if (FAll) return 0;
    if (FNone) return kNever;
    const double u = static_cast<double>((Mix() >> 11) + 1) * 0x1.0p-53;
    const double skip = std::floor(std::log(u) / FLogMiss);
    return skip < 0x1.0p62 ? static_cast<int64_t>(skip) : kNever;
  }

 private:
  uint64_t Mix() noexcept {
    uint64_t z = (FState += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  bool FAll, FNone;
  double FLogMiss = 0;  // ln(1 - P) < 0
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

double TViewLandmarks::SamplingProbability(const TGeoMap& M, const TPicture& Pic,
                                           const TVisibility& Visible) {
  const TLandMarkList& L = M.FLandMarkList;
  const int32_t limit = L.LMRandomDisplayThreshold();
  // The picture's corners (canvas coordinates) in the order of TCorners; a
  // corner the calibration cannot convert keeps the value the conversion
  // gives.
  const int32_t x0 = -Pic.Offset.X, y0 = -Pic.Offset.Y;
  const int32_t x1 = Pic.Size.X - Pic.Offset.X, y1 = Pic.Size.Y - Pic.Offset.Y;
  const TPoint corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  TCornerArray window{};
  for (size_t k = 0; k < 4; ++k) {
    const TPoint p = M.ControlToMapImage(corners[k]);
    bool valid = false;
    window[k].Latit = M.FCalib.CalcLatitude(p, valid);
    window[k].Longit = M.FCalib.CalcLongitude(p, valid);
  }
  const TWindowTest test(window);
  const TPosition* const positions = L.FSpots.Positions();
  const uint8_t* const classes = L.FSpots.Classes();
  const size_t n = L.FSpots.Size();
  int64_t inside = 0;
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const TLanes lat = {positions[i].Latitude, positions[i + 1].Latitude};
    const TLanes lon = {positions[i].Longitude, positions[i + 1].Longitude};
    const auto in = test.Inside(lat, lon);
    inside += (Visible[classes[i]] & (in[0] != 0)) + (Visible[classes[i + 1]] & (in[1] != 0));
  }
  for (; i < n; ++i)
    inside += Visible[classes[i]] & test.Inside(positions[i].Latitude, positions[i].Longitude);
  return inside > limit ? static_cast<double>(limit) / static_cast<double>(inside) : 1.0;
}

void TViewLandmarks::DrawSample(TGeoMap& M, TCanvas* C, const TPicture& Pic,
                                const TVisibility& Visible, double P,
                                TFontQuality UnrotatedQuality) {
  const TLandMarkList& L = M.FLandMarkList;
  TSampleSkips skips(P);
  const bool allVisible = std::all_of(Visible.begin(), Visible.end(), [](bool v) { return v; });
  const auto fetch = [&L](int32_t I) {
    if (I > L.NumLandMarks()) return;
    __builtin_prefetch(&L.FSpots.Positions()[I - 1]);
    // What drawing reads of the record: the symbol and the caption's length.
    const TLandMark& lm = L.LandMark(I);
    __builtin_prefetch(&lm.SymbolProps);
    __builtin_prefetch(&lm.Caption.Text);
  };
  // The landmarks taken are listed a chunk at a time, then drawn. An
  // OnDrawLandmark handler may change the list: each chunk is listed from
  // the classes as the list holds them then, and the pass ends at the count
  // the list had at its start.
  const int32_t n = L.NumLandMarks();
  std::array<int32_t, kDrawChunk> taken{};
  int64_t at = 0;  // the last landmark passed or taken
  int64_t skip = skips.Next();
  for (size_t k = kDrawChunk; k == kDrawChunk;) {
    const int64_t end = std::min(n, L.NumLandMarks());
    const uint8_t* const classes = L.FSpots.Classes();
    for (k = 0; k < kDrawChunk; ++k) {
      if (allVisible) {
        if (skip >= end - at) break;
        at += skip + 1;
      } else {
        while (++at <= end && !(Visible[classes[at - 1]] && skip-- == 0)) {
        }
        if (at > end) break;
      }
      taken[k] = static_cast<int32_t>(at);
      skip = skips.Next();
    }
    for (size_t j = 0; j < std::min(k, kFetchAhead); ++j) fetch(taken[j]);
    for (size_t j = 0; j < k; ++j) {
      if (j + kFetchAhead < k) fetch(taken[j + kFetchAhead]);
      DrawOrdinary(M, C, Pic, taken[j], UnrotatedQuality);
    }
  }
}

void TViewLandmarks::DrawOrdinary(TGeoMap& M, TCanvas* C, const TPicture& Pic, int32_t I,
                                  TFontQuality UnrotatedQuality) {
  const TLandMarkList& L = M.FLandMarkList;
  if (I > L.NumLandMarks()) return;
  const TPosition at = L.FSpots.Positions()[I - 1];
  TPoint pt;
  if (!ControlPosition(M, at.Latitude, at.Longitude, pt)) return;
  // The record is read only when a handler gets it, the symbol is drawn or
  // the landmark's reach into a band is needed.
  if (Pic.Band && !TakenUp(M, C, Pic, pt, L.LandMark(I), true, UnrotatedQuality)) return;
  if (!DrawItself(M, C, Pic, pt, L.LandMark(I)) || I > L.NumLandMarks()) return;
  const TLandMark& lm = L.LandMark(I);
  const TSymbolProperties& s = lm.SymbolProps;
  DrawLandMarkSymbolOnCanvas(C, pt.X, pt.Y, s.Kind, s.FGColor, s.BGColor, s.Size, s.Direction,
                             s.Length, s.Transparent);
  if (!lm.Caption.Text.Empty()) DrawCaption(C, pt, lm.Caption, UnrotatedQuality);
}

bool TViewLandmarks::ControlPosition(const TGeoMap& M, double Lat, double Long, TPoint& P) {
  int32_t x = 0, y = 0;
  if (!M.FCalib.CalcPixelCoords(Lat, Long, x, y)) return false;
  P = M.MapImageToControl(TPoint{x, y});
  return true;
}

TViewLandmarks::TPicture TViewLandmarks::PictureOf(const TGeoMap& M) noexcept {
  TPicture pic{TPoint{M.Width(), M.Height()}, M.FRenderOffset, false};
  pic.Band = ExportPicture(M, pic.Size);
  return pic;
}

namespace {

// Whether the square of half-side Reach about (X, Y) meets the canvas of
// Width by Height pixels.
bool Meets(int64_t X, int64_t Y, int64_t Reach, int32_t Width, int32_t Height) noexcept {
  return X + Reach >= 0 && X - Reach < Width && Y + Reach >= 0 && Y - Reach < Height;
}

// How far a landmark symbol reaches from its centre at most (arrows: their
// shaft and head; pens and halos: a few pixels); sizes clamped as the
// symbol drawing clamps them.
int64_t SymbolReach(const TSymbolProperties& S) noexcept {
  constexpr int64_t kMax = int64_t{1} << 28;
  const int64_t s = std::min<int64_t>(std::abs(int64_t{S.Size}), kMax);
  const int64_t l = std::min<int64_t>(std::abs(int64_t{S.Length}), kMax);
  return 2 * (s + l) + 16;
}

}  // namespace

bool TViewLandmarks::TakenUp(const TGeoMap& M, TCanvas* C, const TPicture& Pic, const TPoint& P,
                             const TLandMark& LM, bool Caption, TFontQuality UnrotatedQuality) {
  if (!Pic.Band) return true;
  const int64_t x = int64_t{P.X} + Pic.Offset.X, y = int64_t{P.Y} + Pic.Offset.Y;
  if (!(x > 0 && x < Pic.Size.X && y > 0 && y < Pic.Size.Y)) return false;
  const int32_t w = M.Width(), h = M.Height();
  if (Meets(P.X, P.Y, SymbolReach(LM.SymbolProps), w, h)) return true;
  if (!Caption || LM.Caption.Text.Empty()) return false;
  // The caption's text box turned about its origin stays within its width
  // plus height of it; one more height covers glyphs that overhang the box.
  // The canvas's font is given back: a handler must find it as it would in
  // one piece.
  TFont saved;
  saved.Assign(C->Font());
  SetCaptionFont(C, LM.Caption, UnrotatedQuality);
  const String text = LM.Caption.Text.ToString();
  TPoint at;
  const bool drawn = CaptionOrigin(C, P, LM.Caption, text, at);
  const int64_t reach = int64_t{C->TextWidth(text)} + 2 * int64_t{C->TextHeight(text)};
  C->Font()->Assign(&saved);
  return drawn && Meets(at.X, at.Y, reach, w, h);
}

bool TViewLandmarks::DrawItself(TGeoMap& M, TCanvas* C, const TPicture& Pic, const TPoint& P,
                                const TLandMark& LM) {
  bool handled = false;
  if (M.FOnDrawLandmark) {
    const TCanvasStateGuard keep(C);
    M.FOnDrawLandmark(&M, handled, C, P, LM);
  }
  const int64_t x = int64_t{P.X} + Pic.Offset.X, y = int64_t{P.Y} + Pic.Offset.Y;
  return !handled && x > 0 && x < Pic.Size.X && y > 0 && y < Pic.Size.Y;
}

void TViewLandmarks::SetCaptionFont(TCanvas* C, const TLMTextProperties& T,
                                    TFontQuality UnrotatedQuality) {
  TFont* font = C->Font();
  font->SetColor(T.FGColor);
  font->SetSize(T.Size);
  font->SetStyle(T.FontStyles);
  font->SetName(T.FontName);
  // A whole number of turns draws like no turn; reducing first keeps the
  // tenths of a degree in range for any stored direction. An unrotated
  // caption gets back the font as the layer found it, whatever a rotated
  // caption before it set.
  font->SetOrientation(T.Direction % 360 * 10);
  font->SetQuality(T.Direction != 0 ? fqAntialiased : UnrotatedQuality);
}

bool TViewLandmarks::CaptionOrigin(TCanvas* C, const TPoint& P, const TLMTextProperties& T,
                                   const String& Text, TPoint& At) {
  int32_t ax = 0, ay = 0;
  const int32_t hw = C->TextWidth(Text) / 2;
  const int32_t hh = C->TextHeight(Text) / 2;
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
      return false;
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
      return false;
  }
  // The anchor (ax along the base line, ay down from the top of the text
  // box) is turned with the text; the offset (dx, dy) is not.
  const double a = T.Direction / 180.0 * std::numbers::pi;
  const double ca = std::cos(a), sa = std::sin(a);
  const int64_t x = int64_t{P.X} + T.dx + Round(-ax * ca - ay * sa);
  const int64_t y = int64_t{P.Y} + T.dy + Round(ax * sa - ay * ca);
  At = TPoint{ClampToInt32(x), ClampToInt32(y)};
  return true;
}

void TViewLandmarks::DrawCaption(TCanvas* C, const TPoint& P, const TLMTextProperties& T,
                                 TFontQuality UnrotatedQuality) {
  C->Brush()->SetColor(T.BGColor);
  C->Brush()->SetStyle(T.Transparent ? bsClear : bsSolid);
  SetCaptionFont(C, T, UnrotatedQuality);
  const String text = T.Text.ToString();
  TPoint at;
  if (CaptionOrigin(C, P, T, text, at)) C->TextOut(at.X, at.Y, text);
}

void TViewLandmarks::Draw(TGeoMap& M, TCanvas* C) {
  // Captions change the canvas's brush and font (a rotated font too); they
  // are given back at the end, also when a handler throws, so that nothing
  // drawn later, in this or the next picture (the empty message, say),
  // inherits a caption's font.
  struct TKeep {
    TCanvas* C;
    TBrush Brush;
    TFont Font;
    explicit TKeep(TCanvas* Canvas) : C(Canvas) {
      Brush.Assign(C->Brush());
      Font.Assign(C->Font());
    }
    ~TKeep() {
      C->Brush()->Assign(&Brush);
      C->Font()->Assign(&Font);
    }
    TKeep(const TKeep&) = delete;
    TKeep& operator=(const TKeep&) = delete;
  };
  const TKeep keep(C);
  DrawLandmarks(M, C, keep.Font.Quality());
}

void TViewLandmarks::DrawLandmarks(TGeoMap& M, TCanvas* C, TFontQuality UnrotatedQuality) {
  const TLandMarkList& L = M.FLandMarkList;
  C->Pen()->SetColor(0x00FF00);
  const TVisibility visible = ClassVisibility(L);
  const TPicture pic = PictureOf(M);

  if (L.NumLandMarks() > L.LMRandomDisplayThreshold()) {
    DrawSample(M, C, pic, visible, SamplingProbability(M, pic, visible), UnrotatedQuality);
  } else {
    for (int32_t i = 1; i <= L.NumLandMarks(); ++i)
      if (visible[L.LandMark(i).ClassFlag] && BRandom(1.0))
        DrawOrdinary(M, C, pic, i, UnrotatedQuality);
  }

  if (M.FOnDataRendered) {
    const TCanvasStateGuard keep(C);
    M.FOnDataRendered(&M, C);
  }

  const int32_t h = L.HighLightLandMark();
  if (h < 1 || h > L.NumLandMarks() || !visible[L.LandMark(h).ClassFlag]) return;
  TPoint pt;
  if (!ControlPosition(M, L.LandMark(h).Latitude, L.LandMark(h).Longitude, pt)) return;
  if (!TakenUp(M, C, pic, pt, L.LandMark(h), false, UnrotatedQuality)) return;
  if (!DrawItself(M, C, pic, pt, L.LandMark(h)) || h > L.NumLandMarks()) return;
  const TSymbolProperties& s = L.LandMark(h).SymbolProps;
  DrawLandMarkSymbolOnCanvas(C, pt.X, pt.Y, s.Kind, L.HighLightColorFG(), L.HighLightColorBG(),
                             s.Size, s.Direction, s.Length, L.HighLightTransparent());
}

}  // namespace geomap_detail

void TGeoMap::DrawLandmarkLayer(TCanvas* Canvas) {
  geomap_detail::TViewLandmarks::Draw(*this, Canvas);
}

}  // namespace zyl
