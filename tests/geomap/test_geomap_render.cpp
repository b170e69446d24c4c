// Rendering of the map view: layers, the scaled-image cache, the
// calibration overlay of every model, the frame and the render events.
// Expected pictures are computed here from the calibration's own
// conversions and the view formula (control = Round((image - TopLeft) ×
// Magnification)), never from the drawing code.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geomap/zyl_geomap.h"
#include "support/zyl_drawframe.h"
#include "tests/geomap/geomap_view_test_util.h"

namespace zyl::test {
namespace {

constexpr TColor kMapColour = 0x404040;
constexpr TColor kBackground = 0x123456;
constexpr TColor kGrat = 0xFF0000;    // default ColorGraticule
constexpr TColor kPoints = 0x0000FF;  // default ColorCalibPoints

using TPolyline = std::vector<TPoint>;

// Pixel (x, y) has RGB(x mod 256, y mod 256, 128) (as WriteGradientBmp).
TColor Gradient(int64_t x, int64_t y) { return RGB(x % 256, y % 256, 128); }
void FillGradient(TBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.Canvas()->SetPixels(x, y, Gradient(x, y));
}

// Multiples of Step from trunc(Low / Step) × Step up to (not including) High.
std::vector<double> LinesFrom(double Low, double High, double Step) {
  std::vector<double> v;
  const double first = std::trunc(Low / Step) * Step;
  for (int k = 0; first + k * Step < High; ++k) v.push_back(first + k * Step);
  return v;
}

double SegmentDistance(double px, double py, TPoint a, TPoint b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.X) * dx + (py - a.Y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.X + t * dx), py - (a.Y + t * dy));
}

class GeoMapRender : public ::testing::Test {
 protected:
  TGeoMap map{nullptr};

  void SetUp() override { map.SetColorBackGnd(kBackground); }

  void Load(TBitmap& b) { map.SetMapBitmap(&b); }
  void LoadPlain(int32_t W, int32_t H) {
    TBitmap b;
    b.SetSize(W, H);
    b.Canvas()->Brush()->SetColor(kMapColour);
    b.Canvas()->FillRect(Rect(0, 0, W, H));
    Load(b);
  }
  void View(int32_t W, int32_t H, TPoint TopLeft, double Mag) {
    map.SetSuppressPaint(true);
    map.SetBounds(0, 0, W, H);
    map.SetTopLeft(TopLeft);
    map.SetMagnification(Mag);
    map.SetSuppressPaint(false);
  }
  TCanvas* Aux() { return const_cast<TBitmap*>(map.AuxBmp())->Canvas(); }
  TColor Px(int32_t x, int32_t y) { return Aux()->Pixels(x, y); }
  bool Interior(TPoint p) {
    return p.X >= 1 && p.Y >= 1 && p.X < map.Width() - 1 && p.Y < map.Height() - 1;
  }
  std::vector<TColor> Picture(TCanvas* c) {
    std::vector<TColor> v;
    for (int32_t y = 0; y < map.Height(); ++y)
      for (int32_t x = 0; x < map.Width(); ++x) v.push_back(c->Pixels(x, y));
    return v;
  }
  int CountColour(TColor Colour) {
    int n = 0;
    for (int32_t y = 1; y < map.Height() - 1; ++y)
      for (int32_t x = 1; x < map.Width() - 1; ++x) n += Px(x, y) == Colour;
    return n;
  }
  TPoint ToControl(TPoint p) {
    const double m = map.Magnification();
    const TPoint tl = map.TopLeft();
    return TPoint{static_cast<int32_t>(Round((p.X - tl.X) * m)),
                  static_cast<int32_t>(Round((p.Y - tl.Y) * m))};
  }
  TPoint GeoToControl(double Lat, double Long) {
    int32_t x = 0, y = 0;
    map.CalcPixelCoords(Lat, Long, x, y);
    return ToControl(TPoint{x, y});
  }

  // The lines must be drawn in Colour: every vertex inside the frame but
  // the last of each line carries it, and every pixel of that colour inside
  // the frame lies within a pixel of one of the lines or of the Optional
  // ones (which may be drawn or not).
  void ExpectLines(TColor Colour, const std::vector<TPolyline>& Lines,
                   const std::vector<TPolyline>& Optional = {}) {
    std::vector<std::pair<TPoint, TPoint>> segs;
    const int32_t w = map.Width(), h = map.Height();
    std::vector<TPolyline> all = Lines;
    all.insert(all.end(), Optional.begin(), Optional.end());
    for (size_t j = 0; j < all.size(); ++j) {
      const TPolyline& l = all[j];
      for (size_t i = 0; i + 1 < l.size(); ++i) {
        if (j < Lines.size() && Interior(l[i]) && !(l[i] == l[i + 1])) {
          EXPECT_EQ(Px(l[i].X, l[i].Y), Colour) << "vertex " << l[i].X << "," << l[i].Y;
        }
        const TPoint a = l[i], b = l[i + 1];
        if (std::max(a.X, b.X) < -2 || std::min(a.X, b.X) > w + 2 || std::max(a.Y, b.Y) < -2 ||
            std::min(a.Y, b.Y) > h + 2)
          continue;
        segs.emplace_back(a, b);
      }
    }
    int stray = 0;
    for (int32_t y = 1; y < h - 1; ++y)
      for (int32_t x = 1; x < w - 1; ++x) {
        if (Px(x, y) != Colour) continue;
        double best = 1e9;
        for (const auto& s : segs) best = std::min(best, SegmentDistance(x, y, s.first, s.second));
        if (best > 1.0 && ++stray <= 5) ADD_FAILURE() << "stray line pixel " << x << "," << y;
      }
    EXPECT_EQ(stray, 0);
  }

  // Geographic bounds of the graticule from the record's corners: the
  // lower latitude of the bottom corners, the higher of the top ones, the
  // lower longitude of the left corners, the higher of the right ones.
  struct TBounds {
    double latLow, latHigh, longLow, longHigh;
  };
  TBounds Bounds() {
    const TCornerArray& k = map.CalibData().Corners;
    return {std::min(k[gcoBottomLeft].Latit, k[gcoBottomRight].Latit),
            std::max(k[gcoTopLeft].Latit, k[gcoTopRight].Latit),
            std::min(k[gcoTopLeft].Longit, k[gcoBottomLeft].Longit),
            std::max(k[gcoTopRight].Longit, k[gcoBottomRight].Longit)};
  }
  // Parallels and meridians every Step degrees from the truncated lower
  // bounds, each from the bounds in Segments pieces (meridians straight
  // when Straight).
  std::vector<TPolyline> Graticule(double LatStep, double LongStep, int Segments,
                                   bool Straight = false) {
    const TBounds b = Bounds();
    return Graticule(LinesFrom(b.latLow, b.latHigh, LatStep),
                     LinesFrom(b.longLow, b.longHigh, LongStep), Segments, Straight);
  }
  std::vector<TPolyline> Graticule(const std::vector<double>& Lats,
                                   const std::vector<double>& Longs, int Segments,
                                   bool Straight = false) {
    const auto [latLow, latHigh, longLow, longHigh] = Bounds();
    std::vector<TPolyline> v;
    for (const double lat : Lats) {
      TPolyline l;
      for (int i = 0; i <= Segments; ++i)
        l.push_back(GeoToControl(lat, longLow + i * (longHigh - longLow) / Segments));
      v.push_back(l);
    }
    for (const double lon : Longs) {
      TPolyline l;
      const int n = Straight ? 1 : Segments;
      for (int i = 0; i <= n; ++i)
        l.push_back(GeoToControl(latLow + i * (latHigh - latLow) / n, lon));
      v.push_back(l);
    }
    return v;
  }

  // Marker at control point (x, y): cross and diamond 8 in the point
  // colour, diamond 9 white, diamond 10 in the point colour.
  void ExpectMarker(TPoint p) {
    const std::pair<int, TColor> rings[] = {
        {0, kPoints}, {4, kPoints}, {8, kPoints}, {9, 0xFFFFFF}, {10, kPoints}};
    for (const auto& [r, colour] : rings) {
      const TPoint at[] = {{p.X + r, p.Y}, {p.X, p.Y - r}, {p.X - r, p.Y}, {p.X, p.Y + r}};
      for (const TPoint q : at)
        if (Interior(q)) {
          EXPECT_EQ(Px(q.X, q.Y), colour) << "marker " << p.X << "," << p.Y;
        }
    }
    if (Interior({p.X + 11, p.Y})) {
      EXPECT_NE(Px(p.X + 11, p.Y), kPoints);
    }
  }

  // Under Model: lat = LatTop - (y - Bow (x - W/2)²) / PerDegLat, lon = 10 +
  // x / PerDegLong on a W by H image, from NumPoints exact points (a bow
  // bends the parallels, which only the biquadratic model follows).
  void AffineCalibration(TCalibModel Model, int32_t W, int32_t H, double LatTop, double PerDegLat,
                         double PerDegLong, int NumPoints = 3, double Bow = 0) {
    const TPoint pts[] = {
        {0, 0}, {W, 0}, {0, H}, {W, H}, {W / 2, H / 2}, {W / 4, 3 * H / 4}, {3 * W / 4, H / 5}};
    map.SetSuppressPaint(true);
    map.SetCalibModel(Model);
    for (int i = 0; i < NumPoints; ++i)
      map.AddCalibPoint(
          LatTop - (pts[i].Y - Bow * (pts[i].X - W / 2) * (pts[i].X - W / 2)) / PerDegLat,
          10 + pts[i].X / PerDegLong, pts[i].X, pts[i].Y);
    map.RecalcCalibration();
    map.SetSuppressPaint(false);
  }
};

// ---- layers, empty display, frame, events -----------------------------------

TEST_F(GeoMapRender, EmptyDisplayShowsMessageAndFrameWithoutEvents) {
  int events = 0;
  map.SetOnBeforeRenderData([&](TObject*, TCanvas*) { ++events; });
  map.SetOnDataRendered([&](TObject*, TCanvas*) { ++events; });
  map.SetColorFrame(0x0000FF);
  map.SetEmptyMsg(u"MMMM");
  map.SetBounds(0, 0, 200, 100);
  map.Paint();
  EXPECT_EQ(events, 0);
  TCanvas* c = Aux();
  const int32_t tw = c->TextWidth(u"MMMM"), th = c->TextHeight(u"MMMM");
  int textPixels = 0, exact = 0, stray = 0;
  for (int32_t y = 1; y < 99; ++y)
    for (int32_t x = 1; x < 199; ++x) {
      const bool inText = x >= 10 && x < 10 + tw && y >= 10 && y < 10 + th;
      const TColor p = Px(x, y);
      if (inText) {
        textPixels += p != kBackground;
        exact += p == 0x0000FF;
      } else {
        stray += p != kBackground;
      }
    }
  EXPECT_GT(textPixels, 20);
  EXPECT_GT(exact, 0);
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(Px(0, 0), 0x000000u);  // fsSimple frame
  EXPECT_EQ(Px(199, 99), 0x000000u);
  EXPECT_EQ(Picture(map.Canvas()), Picture(Aux()));  // copied to the control

  // A loaded map still shows the empty display while designing.
  LoadPlain(300, 200);
  EXPECT_EQ(Px(150, 50), kMapColour);
  map.SetComponentState(csDesigning);
  map.Paint();
  EXPECT_EQ(Px(150, 50), kBackground);
  EXPECT_EQ(events, 2);  // both from the one repaint with the map
}

TEST_F(GeoMapRender, SuppressPaintChangesNothing) {
  LoadPlain(300, 200);
  map.SetBounds(0, 0, 120, 90);
  map.Paint();
  const auto aux = Picture(Aux()), control = Picture(map.Canvas());
  map.SetSuppressPaint(true);
  map.SetColorBackGnd(0x00FF00);
  map.SetTopLeft(TPoint{-50, -50});
  map.Paint();
  EXPECT_EQ(Picture(Aux()), aux);
  EXPECT_EQ(Picture(map.Canvas()), control);
  map.SetSuppressPaint(false);
  EXPECT_EQ(Px(10, 10), 0x00FF00u);
}

TEST_F(GeoMapRender, InvisibleControlGetsOnlyTheFrame) {
  LoadPlain(300, 200);
  map.SetBounds(0, 0, 120, 90);
  map.Paint();
  map.SetVisible(false);
  map.SetFrameStyle(fsLowered);  // repaints
  EXPECT_EQ(Px(60, 45), kMapColour);
  EXPECT_EQ(Px(60, 0), 0x808080u);  // the new frame's outer top edge
}

TEST_F(GeoMapRender, PictureIsComposedOnTheControlsSurfaceOfItsSize) {
  map.SetBounds(0, 0, 50, 40);
  LoadPlain(100, 80);
  EXPECT_EQ(map.AuxBmp(), map.Surface());
  for (const TPoint size : {TPoint{200, 150}, TPoint{50, 40}}) {
    map.SetBounds(0, 0, size.X, size.Y);
    map.Paint();
    EXPECT_EQ(map.AuxBmp()->Width(), size.X);
    EXPECT_EQ(map.AuxBmp()->Height(), size.Y);
    EXPECT_EQ(Px(size.X / 4, size.Y / 4), kMapColour);
  }
}

// Only what the map leaves free is background, also where the view shows
// the map's edges, at every path of the image (cache, direct, smooth or
// not), so no pixel keeps an older picture.
TEST_F(GeoMapRender, BackgroundFillsExactlyWhatTheMapLeavesFree) {
  LoadPlain(100, 80);
  map.SetBounds(0, 0, 160, 120);
  map.SetFrameStyle(fsNone);
  struct TCase {
    double Mag;
    TPoint TopLeft;
    bool AntiAlias;
  };
  for (const TCase& k :
       {TCase{1, {-20, -10}, true}, TCase{0.5, {-30, -40}, true}, TCase{0.5, {30, 40}, false},
        TCase{2, {60, 50}, true}, TCase{1.7, {-3, -7}, false}, TCase{0.3, {0, 0}, true}}) {
    SCOPED_TRACE(k.Mag);
    map.SetSuppressPaint(true);
    map.SetAntiAlias(k.AntiAlias);
    map.SetMagnification(k.Mag);
    map.SetTopLeft(k.TopLeft);
    // Leave a picture in the surface that must not survive anywhere.
    map.Canvas()->Brush()->SetColor(0x5A6B7C);
    map.Canvas()->FillRect(Rect(0, 0, map.Width(), map.Height()));
    map.SetSuppressPaint(false);
    for (int32_t y = 0; y < map.Height(); ++y)
      for (int32_t x = 0; x < map.Width(); ++x) {
        const TColor c = Px(x, y);
        if (c == 0x5A6B7Cu) FAIL() << "stale pixel at " << x << ", " << y;
        // Map pixels lie where the view shows the image, background elsewhere.
        const double u = k.TopLeft.X + (x + 0.5) / k.Mag, v = k.TopLeft.Y + (y + 0.5) / k.Mag;
        const bool deepInside =
            u > 2 / k.Mag && v > 2 / k.Mag && u < 100 - 2 / k.Mag && v < 80 - 2 / k.Mag;
        const bool farOutside =
            u < -2 / k.Mag || v < -2 / k.Mag || u > 100 + 2 / k.Mag || v > 80 + 2 / k.Mag;
        if (deepInside) {
          EXPECT_EQ(c, kMapColour) << x << ", " << y;
        }
        if (farOutside) {
          EXPECT_EQ(c, map.ColorBackGnd()) << x << ", " << y;
        }
      }
  }
}

TEST_F(GeoMapRender, FramePixelsPerStyle) {
  LoadPlain(300, 200);
  map.SetBounds(0, 0, 60, 40);
  struct TCase {
    TFrameStyle style;
    TColor outerTL, outerBR, innerTL, innerBR;  // colours at (30,0)/(30,39) and (30,1)/(30,38)
  };
  const TColor white = 0xFFFFFF, light = 0xC0C0C0, gray = 0x808080, black = 0;
  const TCase cases[] = {
      {fsNone, kMapColour, kMapColour, kMapColour, kMapColour},
      {fsSimple, black, black, kMapColour, kMapColour},
      {fsLowered, gray, white, black, light},
      {fsRaised, light, black, white, gray},
      {fsEmbossed, white, gray, gray, white},
      {fsEngraved, gray, white, white, gray},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    map.SetFrameStyle(c.style);
    map.Paint();
    EXPECT_EQ(Px(30, 0), c.outerTL);
    EXPECT_EQ(Px(0, 20), c.outerTL);
    EXPECT_EQ(Px(30, 39), c.outerBR);
    EXPECT_EQ(Px(59, 20), c.outerBR);
    EXPECT_EQ(Px(30, 1), c.innerTL);
    EXPECT_EQ(Px(30, 38), c.innerBR);
    EXPECT_EQ(Px(30, 20), kMapColour);
  }
}

TEST_F(GeoMapRender, RenderEventsComeBetweenImageOverlayAndFrame) {
  LoadPlain(300, 200);
  AffineCalibration(cmEquiRect, 300, 200, 50.5, 100, 100);
  map.SetBounds(0, 0, 300, 200);
  const TPoint onParallel = GeoToControl(50.0, 11.0);
  std::vector<std::string> log;
  map.SetOnBeforeRenderData([&](TObject* s, TCanvas* c) {
    EXPECT_EQ(s, &map);
    EXPECT_EQ(c, Aux());
    EXPECT_EQ(c->Pixels(onParallel.X, onParallel.Y), kMapColour);  // no overlay yet
    log.push_back("before");
  });
  map.SetOnDataRendered([&](TObject* s, TCanvas* c) {
    EXPECT_EQ(s, &map);
    EXPECT_EQ(c, Aux());
    EXPECT_EQ(c->Pixels(onParallel.X, onParallel.Y), kGrat);  // overlay drawn
    c->SetPixels(0, 0, 0x00FF00);                             // the frame comes later
    c->SetPixels(50, 60, 0x00FF00);                           // part of the picture
    log.push_back("rendered");
  });
  map.SetShowGraticule(sgLines);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "rendered"}));
  EXPECT_EQ(Px(0, 0), 0u);
  EXPECT_EQ(map.Canvas()->Pixels(50, 60), 0x00FF00u);
}

// ---- map image and cache --------------------------------------------------

// Image pixel i covers the control pixels from ToControl(i) up to
// ToControl(i + 1), the positions overlays are drawn at, at every
// magnification: the wheel's largest (1024) included, where a rounded
// source rectangle would be empty.
TEST_F(GeoMapRender, MapImageFollowsTheViewAtEveryMagnification) {
  TBitmap b;
  b.SetSize(300, 200);
  FillGradient(b);
  Load(b);
  struct TCase {
    TPoint tl;
    double mag;
    bool smooth;
  };
  for (const TCase& c :
       {TCase{{50, 30}, 1.0, false}, TCase{{10, 20}, 2.0, false}, TCase{{250, 150}, 1.0, false},
        TCase{{-20, -10}, 4.0, false}, TCase{{100, 60}, 0.8, false}, TCase{{140, 95}, 40, false},
        TCase{{140, 95}, 40, true}, TCase{{149, 99}, 300, false}, TCase{{299, 199}, 300, true},
        TCase{{150, 100}, 1024, false}, TCase{{150, 100}, 1024, true},
        TCase{{-2, -1}, 300, false}}) {
    SCOPED_TRACE(testing::Message() << "magnification " << c.mag << (c.smooth ? " smooth" : ""));
    map.SetAntiAlias(c.smooth);
    View(500, 400, c.tl, c.mag);
    EXPECT_EQ(map.CacheMag(), 0);
    // The image column (row) whose control span holds control pixel v.
    const auto covering = [&](int32_t v, int32_t tl) {
      int64_t i = static_cast<int64_t>(std::floor(tl + v / c.mag)) - 1;
      const auto at = [&](int64_t k) { return Round((k - tl) * c.mag); };
      while (at(i + 1) <= v) ++i;
      EXPECT_TRUE(at(i) <= v && v < at(i + 1));
      return i;
    };
    int probed = 0;
    for (int32_t y = 1; y < 399; y += 13)
      for (int32_t x = 1; x < 499; x += 16) {
        const int64_t sx = covering(x, c.tl.X), sy = covering(y, c.tl.Y);
        const bool inside = sx >= 0 && sx < 300 && sy >= 0 && sy < 200;
        // A smooth picture blends neighbours within a control pixel of the
        // span's edges; elsewhere it shows the pixel itself.
        if (c.smooth && c.mag > 1 &&
            (ToControl({static_cast<int32_t>(sx), 0}).X >= x - 1 ||
             ToControl({static_cast<int32_t>(sx + 1), 0}).X <= x + 1 ||
             ToControl({0, static_cast<int32_t>(sy)}).Y >= y - 1 ||
             ToControl({0, static_cast<int32_t>(sy + 1)}).Y <= y + 1))
          continue;
        ++probed;
        ASSERT_EQ(Px(x, y), inside ? Gradient(sx, sy) : kBackground) << x << "," << y;
      }
    EXPECT_GT(probed, 100);
    // Overlays use the library's conversion: the same spans.
    for (const TPoint p : {TPoint{0, 0}, TPoint{151, 101}, TPoint{299, 7}})
      EXPECT_TRUE(map.MapImageToControl(p) == ToControl(p));
  }
}

TEST_F(GeoMapRender, CachePolicy) {
  TBitmap b;
  b.SetSize(300, 200);
  FillGradient(b);
  Load(b);
  map.SetAntiAlias(false);
  View(100, 80, TPoint{21, 11}, 0.5);
  EXPECT_EQ(map.CacheMag(), 0.5);
  EXPECT_EQ(map.ImgCache()->Width(), 150);
  EXPECT_EQ(map.ImgCache()->Height(), 100);
  // One-to-one copy from the cache at (Round(0.5 × 21), Round(0.5 × 11)) =
  // (10, 6), halves to even.
  const auto expectFromSource = [&](const char* what, std::function<TColor(int, int)> Source) {
    SCOPED_TRACE(what);
    for (int32_t y = 1; y < 79; y += 7)
      for (int32_t x = 1; x < 99; x += 7) ASSERT_EQ(Px(x, y), Source(x, y)) << x << "," << y;
  };
  expectFromSource("built", [](int x, int y) { return Gradient(2 * (x + 10), 2 * (y + 6)); });

  // The map image changes behind the view's back: only a rebuild shows it.
  map.MapBitmap()->Canvas()->Brush()->SetColor(0x00FF00);
  map.MapBitmap()->Canvas()->FillRect(Rect(0, 0, 300, 200));
  map.SetTopLeft(TPoint{43, 29});  // panning copies from the cache at (22, 14)
  expectFromSource("panned", [](int x, int y) { return Gradient(2 * (x + 22), 2 * (y + 14)); });
  map.SetCacheMagLimit(0.3);  // below FCacheMag: still used while Magnification equals it
  EXPECT_EQ(Px(50, 40), Gradient(2 * 72, 2 * 54));
  map.SetMagnification(0.4);  // at or above the limit: straight from the image
  EXPECT_EQ(Px(50, 40), 0x00FF00u);
  EXPECT_EQ(map.CacheMag(), 0.5);
  map.SetMagnification(0.5);
  EXPECT_EQ(Px(50, 40), Gradient(2 * 72, 2 * 54));
  map.SetCacheMagLimit(2.0 / 3);

  map.SetAntiAlias(true);  // rebuilds once
  EXPECT_EQ(Px(50, 40), 0x00FF00u);
  map.MapBitmap()->Canvas()->Brush()->SetColor(0x0000FF);
  map.MapBitmap()->Canvas()->FillRect(Rect(0, 0, 300, 200));
  map.SetAntiAlias(true);
  EXPECT_EQ(Px(50, 40), 0x00FF00u);

  map.SetMagnification(1.0);  // no cache, the image itself
  EXPECT_EQ(Px(50, 40), 0x0000FFu);
  EXPECT_EQ(map.CacheMag(), 0.5);
}

TEST_F(GeoMapRender, MagnificationOneNeverBuildsTheCache) {
  LoadPlain(300, 200);
  View(100, 80, TPoint{0, 0}, 1.0);
  map.SetTopLeft(TPoint{5, 5});
  EXPECT_EQ(map.CacheMag(), 0);
  EXPECT_TRUE(map.ImgCache()->Empty());
}

// ---- calibration overlay ------------------------------------------------------

TEST_F(GeoMapRender, AutomaticAndFixedGraticuleSpacing) {
  struct TCase {
    const char* name;
    double latTop, perDegLat, perDegLong, gratDist;
    double latStep, longStep;
  };
  // 400 by 350 image: latitude ranges 0.35 and 12 degrees, longitude 4 and
  // 40; 0.25 fixed; a negative latitude range starts at the truncated value.
  const TCase cases[] = {
      {"range 0.35", 50.03, 1000, 100, 0, 0.1, 1},
      {"range 12", 60.5, 350.0 / 12, 10, 0, 1, 1},
      {"fixed 0.25", 50.03, 1000, 100, 0.25, 0.25, 0.25},
  };
  LoadPlain(400, 350);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    map.ClearCalibData();
    AffineCalibration(cmEquiRect, 400, 350, c.latTop, c.perDegLat, c.perDegLong);
    map.SetGratLineDist(c.gratDist);
    map.SetShowGraticule(sgLines);
    View(200, 150, TPoint{100, 100}, 1.5);
    const auto lines = Graticule(c.latStep, c.longStep, 10);
    EXPECT_GE(lines.size(), 4u);
    ExpectLines(kGrat, lines);
    EXPECT_GT(CountColour(kGrat), 200);
  }
}

TEST_F(GeoMapRender, FirstParallelIsTruncatedTowardZero) {
  // A 100-pixel map of latitudes -3.7 .. -2.7 and 3.7 .. 4.7 seen with the
  // rows below it: -4 is never drawn, 3 is (outside the map, on the
  // background).
  LoadPlain(200, 100);
  for (const double top : {-2.7, 4.7}) {
    SCOPED_TRACE(top);
    map.ClearCalibData();
    AffineCalibration(cmEquiRect, 200, 100, top, 100, 100);
    map.SetShowGraticule(sgLines);
    map.SetGratLineDist(1);
    View(200, 300, TPoint{0, 0}, 1.0);
    const std::vector<double> parallels =
        top < 0 ? std::vector<double>{-3} : std::vector<double>{3, 4};
    ExpectLines(kGrat, Graticule(parallels, {10, 11}, 10));
    const TPoint p = GeoToControl(parallels[0], 10.5);
    EXPECT_EQ(Px(p.X, p.Y), kGrat);
  }
  EXPECT_EQ(Px(100, 170), kGrat);  // parallel 3 at row 170, over the background
}

TEST_F(GeoMapRender, GraticuleOfEveryPointModel) {
  struct TCase {
    const char* name;
    TCalibModel model;
    int points, segments;
    double bow;
  };
  // A bow of 100 pixels at the edges: ten segments would miss the curve by
  // more than a pixel between their ends.
  const TCase cases[] = {
      {"biquadratic", cmBiquadraticPn, 6, 100, 0.0025},
      {"biquadratic straight", cmBiquadraticPn, 7, 100, 0},
      {"miller", cmMillerCylindrical, 3, 100, 0},
      {"equirect", cmEquiRect, 3, 10, 0},
  };
  LoadPlain(400, 350);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    map.ClearCalibData();
    AffineCalibration(c.model, 400, 350, 50.5, 350, 100, c.points, c.bow);
    map.SetGratLineDist(0.25);
    map.SetShowGraticule(sgLines);
    View(220, 160, TPoint{60, 40}, 1.25);
    ExpectLines(kGrat, Graticule(0.25, 0.25, c.segments));
    EXPECT_GT(CountColour(kGrat), 400);
  }
}

TEST_F(GeoMapRender, ConicGraticuleHasStraightMeridians) {
  // Concentric parallels about an apex far above the map.
  const auto lat = [](double x, double y) { return 60 - 0.002 * std::hypot(x - 200, y + 4000); };
  const auto lon = [](double x, double y) { return 10 + 30 * std::atan((x - 200) / (y + 4000)); };
  LoadPlain(400, 350);
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmConicConformal);
  for (const TPoint p : {TPoint{0, 0}, {400, 0}, {0, 350}, {400, 350}, {200, 175}, {100, 50}})
    map.AddCalibPoint(lat(p.X, p.Y), lon(p.X, p.Y), p.X, p.Y);
  map.RecalcCalibration();
  map.SetGratLineDist(0.25);
  map.SetShowGraticule(sgLines);
  View(300, 250, TPoint{30, 20}, 1.0);
  const auto lines = Graticule(0.25, 0.25, 100, true);
  EXPECT_GE(lines.size(), 10u);
  ExpectLines(kGrat, lines);
  // Each meridian is one straight line: every pixel of the midpoint line
  // between its ends (row y0 + round-half-up(t dy / dx) in column x0 + t,
  // axes exchanged when steeper).
  int checked = 0;
  for (const TPolyline& l : lines) {
    if (l.size() != 2) continue;
    const TPoint a = l[0], b = l[1];
    const bool steep = std::abs(b.Y - a.Y) > std::abs(b.X - a.X);
    const int n = steep ? std::abs(b.Y - a.Y) : std::abs(b.X - a.X);
    for (int t = 0; t < n; ++t) {
      const double f = static_cast<double>(t) / n;
      const TPoint p = steep
                           ? TPoint{a.X + static_cast<int32_t>(std::floor(f * (b.X - a.X) + 0.5)),
                                    a.Y + (b.Y > a.Y ? t : -t)}
                           : TPoint{a.X + (b.X > a.X ? t : -t),
                                    a.Y + static_cast<int32_t>(std::floor(f * (b.Y - a.Y) + 0.5))};
      if (!Interior(p)) continue;
      ++checked;
      ASSERT_EQ(Px(p.X, p.Y), kGrat) << p.X << "," << p.Y;
    }
  }
  EXPECT_GT(checked, 500);
}

TEST_F(GeoMapRender, FittedCurvesSpanTheVisibleColumns) {
  LoadPlain(400, 350);
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmParabolicIp);
  for (const int32_t t : {0, 100, 200}) {
    map.AddCalibPoint(gtlMeridian, 10, 150, 50 + t);
    map.AddCalibPoint(gtlParallel, 50, 100 + t, 120);
  }
  // y = 200 + 20 (1 - ((x - 200) / 100)²) through three points.
  map.AddCalibPoint(gtlParallel, 49, 100, 200);
  map.AddCalibPoint(gtlParallel, 49, 200, 220);
  map.AddCalibPoint(gtlParallel, 49, 300, 200);
  map.RecalcCalibration();
  map.SetShowGraticule(sgLines);
  for (const double mag : {1.0, 2.0, 0.75}) {
    SCOPED_TRACE(mag);
    View(200, 150, TPoint{60, 90}, mag);
    std::vector<TPolyline> lines(3);
    for (int64_t x = 60; x <= 60 + std::ceil(200 / mag); ++x) {
      const double u = (x - 200) / 100.0;
      const int32_t xi = static_cast<int32_t>(x);
      lines[0].push_back(ToControl({xi, 120}));
      lines[1].push_back(ToControl({xi, static_cast<int32_t>(Round(200 + 20 * (1 - u * u)))}));
    }
    for (int32_t y = 90; y <= 90 + std::ceil(150 / mag); ++y)
      lines[2].push_back(ToControl({150, y}));
    ExpectLines(kGrat, lines);
    EXPECT_GT(CountColour(kGrat), 300);
  }
  // Markers at the points of every line.
  map.SetShowGraticule(sgPoints);
  View(400, 350, TPoint{0, 0}, 1.0);
  EXPECT_EQ(CountColour(kGrat), 0);
  for (const TPoint p : {TPoint{150, 150}, {200, 120}, {200, 220}, {300, 200}}) ExpectMarker(p);
}

TEST_F(GeoMapRender, MarkersAndQuadThresholds) {
  LoadPlain(400, 350);
  // Five quads are too few for biquadratic lines; markers are drawn anyway.
  AffineCalibration(cmBiquadraticPn, 400, 350, 50.5, 350, 100, 5);
  map.SetShowGraticule(sgPointsAndLines);
  View(400, 350, TPoint{0, 0}, 1.0);
  EXPECT_EQ(CountColour(kGrat), 0);
  const TCalibData& cd = map.CalibData();
  for (int q = 1; q <= cd.NumCalQuads; ++q)
    ExpectMarker({cd.CalQuads[q].MapX, cd.CalQuads[q].MapY});
  map.ClearCalibData();
  AffineCalibration(cmBiquadraticPn, 400, 350, 50.5, 350, 100, 6);
  EXPECT_GT(CountColour(kGrat), 400);
  ExpectMarker(ToControl({200, 175}));
  // sgPoints: markers only, at the view's positions.
  map.SetShowGraticule(sgPoints);
  View(300, 200, TPoint{100, 50}, 2.0);
  EXPECT_EQ(CountColour(kGrat), 0);
  ExpectMarker(ToControl({200, 175}));
}

TEST_F(GeoMapRender, UTMGridOnlyUnderTheUTMModel) {
  LoadPlain(400, 350);
  AffineCalibration(cmEquiRect, 400, 350, 50.5, 350, 100);
  View(300, 200, TPoint{20, 20}, 1.0);
  map.SetShowGraticule(sgNone);
  const auto plain = Picture(Aux());
  for (const TShowGrat sg : {sgUTMGrid, sgPointsAndUTMGrid}) {
    map.SetShowGraticule(sg);
    EXPECT_EQ(Picture(Aux()), plain) << static_cast<int>(sg);
  }
}

class GeoMapRenderUTM : public GeoMapRender {
 protected:
  // Zone 33 north, MetresPerPixel, pixel (0, 0) at northing 5820000,
  // easting 390000 (x east, y south), on a W by H image.
  void UTMCalibration(int32_t W, int32_t H, double MetresPerPixel) {
    LoadPlain(W, H);
    map.SetSuppressPaint(true);
    map.SetCalibModel(cmUTM);
    map.SetUTMZone(33);
    map.AddCalibPoint(5820000.0, 390000.0, 33, hemiNorth, 0, 0);
    map.AddCalibPoint(5820000.0, 390000.0 + W * MetresPerPixel, 33, hemiNorth, W, 0);
    map.AddCalibPoint(5820000.0 - H * MetresPerPixel, 390000.0, 33, hemiNorth, 0, H);
    map.RecalcCalibration();
    map.SetSuppressPaint(false);
  }
  // Grid lines every Step metres (from the calibration's own row and
  // column of each northing and easting) inside the map image; with Edges,
  // only those on its edges (whether they are drawn depends on the last
  // digits of the corners' conversion).
  std::vector<TPolyline> Grid(double Step, bool Edges = false) {
    std::vector<TPolyline> v;
    const int32_t w = map.MapImgWidth(), h = map.MapImgHeight();
    const TGeoCalibration& cal = map.Calibration();
    for (double n = 5820000 - 1e6; n <= 5820000 + 1; n += Step) {
      const int32_t y0 = cal.CalcUTMyFromNorthingX(n, 0), y1 = cal.CalcUTMyFromNorthingX(n, w);
      if (std::min(y0, y1) >= 0 && std::max(y0, y1) <= h &&
          Edges == (std::min(y0, y1) == 0 || std::max(y0, y1) == h))
        v.push_back({ToControl({0, y0}), ToControl({w, y1})});
    }
    for (double e = 390000; e <= 390000 + 1e6; e += Step) {
      const int32_t x0 = cal.CalcUTMxFromEastingY(e, 0), x1 = cal.CalcUTMxFromEastingY(e, h);
      if (std::min(x0, x1) >= 0 && std::max(x0, x1) <= w &&
          Edges == (std::min(x0, x1) == 0 || std::max(x0, x1) == w))
        v.push_back({ToControl({x0, 0}), ToControl({x1, h})});
    }
    return v;
  }
};

TEST_F(GeoMapRenderUTM, GridStepsAutomaticAndFixed) {
  struct TCase {
    const char* name;
    int32_t w, h;
    double perPixel;
    int32_t gridDist;
    double step;
  };
  const TCase cases[] = {
      {"8000 m high: Round125(800)", 500, 400, 20, 0, 1000},
      {"25000 m high: Round125(2500)", 500, 500, 50, 0, 2000},
      {"fixed 500", 500, 400, 20, 500, 500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    map.ClearCalibData();
    UTMCalibration(c.w, c.h, c.perPixel);
    map.SetUTMGridDist(c.gridDist);
    map.SetShowGraticule(sgUTMGrid);
    View(300, 200, TPoint{60, 70}, 1.0);
    ExpectLines(kGrat, Grid(c.step), Grid(c.step, true));
    EXPECT_GT(CountColour(kGrat), 200);
  }
}

TEST_F(GeoMapRenderUTM, SkewedGridReachesTheHigherCorners) {
  // Northing grows to the right along the top edge (0.2 m per metre east)
  // and the top-left corner sits at 5820500: the 5821000 line crosses the
  // top edge at column 250 and runs through the top-right part of the map.
  LoadPlain(500, 400);
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmUTM);
  map.SetUTMZone(33);
  map.AddCalibPoint(5820500.0, 390000.0, 33, hemiNorth, 0, 0);
  map.AddCalibPoint(5821500.0, 395000.0, 33, hemiNorth, 500, 0);
  map.AddCalibPoint(5816500.0, 390000.0, 33, hemiNorth, 0, 400);
  map.RecalcCalibration();
  map.SetShowGraticule(sgUTMGrid);
  map.SetUTMGridDist(1000);
  map.SetSuppressPaint(false);
  View(500, 400, TPoint{0, 0}, 1.0);
  const int32_t y = map.Calibration().CalcUTMyFromNorthingX(5821000, 410);
  EXPECT_NEAR(y, 32, 1);
  EXPECT_EQ(Px(410, y), kGrat);
  EXPECT_NE(Px(410, y + 3), kGrat);
}

TEST_F(GeoMapRenderUTM, GridStaysOnTheMapWhereverTheViewIs) {
  UTMCalibration(500, 400, 20);
  map.SetShowGraticule(sgUTMGrid);
  // The map's top-left at control (50, 30), then its bottom-right at (100, 100).
  for (const TPoint tl : {TPoint{-50, -30}, TPoint{400, 300}}) {
    SCOPED_TRACE(tl.X);
    View(300, 200, tl, 1.0);
    int onMap = 0;
    for (int32_t y = 1; y < 199; ++y)
      for (int32_t x = 1; x < 299; ++x) {
        const int32_t mx = x + tl.X, my = y + tl.Y;
        const bool inside = mx >= 0 && mx <= 500 && my >= 0 && my <= 400;
        if (Px(x, y) == kGrat) {
          onMap += inside;
          if (!inside) ADD_FAILURE() << "grid over the background at " << x << "," << y;
        }
      }
    EXPECT_GT(onMap, 100);
    ExpectLines(kGrat, Grid(1000), Grid(1000, true));
  }
}

TEST_F(GeoMapRenderUTM, GraticuleAndMarkersUnderUTM) {
  UTMCalibration(500, 400, 20);
  map.SetGratLineDist(0.02);
  map.SetShowGraticule(sgLines);
  View(300, 200, TPoint{100, 100}, 1.0);
  ExpectLines(kGrat, Graticule(0.02, 0.02, 10));
  EXPECT_GT(CountColour(kGrat), 200);
  // Grid with markers: the markers sit on the quads.
  map.SetShowGraticule(sgPointsAndUTMGrid);
  View(520, 420, TPoint{-10, -10}, 1.0);
  for (const TPoint p : {TPoint{0, 0}, {500, 0}, {0, 400}}) ExpectMarker(ToControl(p));
  EXPECT_GT(CountColour(kGrat), 500);
}

// ---- bounds on line counts ------------------------------------------------------

TEST_F(GeoMapRender, TinySpacingIsCoarsenedToAThousandLines) {
  // 2 degrees of longitude and 1.5 of latitude over 2000 by 1500 pixels:
  // spacings of 1e-4 and 1e-300 degrees both become 0.01 (200 and 150
  // lines, one every 10 pixels).
  LoadPlain(2000, 1500);
  AffineCalibration(cmEquiRect, 2000, 1500, 50, 1000, 1000);
  map.SetShowGraticule(sgLines);
  for (const double dist : {1e-4, 1e-300}) {
    SCOPED_TRACE(dist);
    map.SetGratLineDist(dist);
    View(200, 150, TPoint{1000, 700}, 1.0);
    ExpectLines(kGrat, Graticule(0.01, 0.01, 10));
  }
  // Metre grid on 40 km: 1 m becomes 100 m (400 lines, every 5 pixels).
  map.ClearCalibData();
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmUTM);
  map.SetUTMZone(33);
  map.AddCalibPoint(5820000.0, 390000.0, 33, hemiNorth, 0, 0);
  map.AddCalibPoint(5820000.0, 430000.0, 33, hemiNorth, 2000, 0);
  map.AddCalibPoint(5790000.0, 390000.0, 33, hemiNorth, 0, 1500);
  map.RecalcCalibration();
  map.SetUTMGridDist(1);
  map.SetShowGraticule(sgUTMGrid);
  View(200, 150, TPoint{1000, 700}, 1.0);
  for (int32_t x = 1; x < 199; ++x) {
    const bool onLine = (x + 1000) % 5 == 0;
    EXPECT_EQ(Px(x, 72) == kGrat, onLine || (72 + 700) % 5 == 0) << x;
  }
}

TEST_F(GeoMapRender, DegenerateRangesEndPromptly) {
  LoadPlain(400, 350);
  map.SetShowGraticule(sgLines);
  // All points on one parallel: a latitude range of zero.
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmEquiRect);
  map.AddCalibPoint(50.0, 10.0, 0, 0);
  map.AddCalibPoint(50.0, 14.0, 400, 0);
  map.AddCalibPoint(50.0, 12.0, 200, 350);
  map.RecalcCalibration();
  map.SetSuppressPaint(false);
  EXPECT_NEAR(map.CalibData().Corners[gcoTopLeft].Latit,
              map.CalibData().Corners[gcoBottomLeft].Latit, 1e-9);
  // The latitude range is a few 1e-14 degrees: at most the one parallel of
  // 50 degrees, and meridians of zero length.
  int rows = 0;
  for (int32_t y = 1; y < 349; ++y) {
    int n = 0;
    for (int32_t x = 1; x < 399; ++x) n += Px(x, y) == kGrat;
    rows += n > 0;
  }
  EXPECT_LE(rows, 1);
  // 100 degrees of longitude per pixel: one meridian per column.
  map.ClearCalibData();
  AffineCalibration(cmEquiRect, 400, 350, 50.03, 1000, 0.01);
  View(200, 150, TPoint{100, 100}, 1.0);
  for (int32_t x = 1; x < 199; x += 13) EXPECT_EQ(Px(x, 75), kGrat) << x;
}

// Views at the ends of what the setters accept repaint without overflow
// (the sanitizer build turns any into a failure): the background and the
// calibration markers work in 64 bits or skip what lies far off the canvas.
TEST_F(GeoMapRender, ExtremeViewsRepaintWithoutOverflow) {
  LoadPlain(400, 350);
  AffineCalibration(cmBiquadraticPn, 400, 350, 50.5, 350, 100, 6);
  map.SetShowGraticule(sgPointsAndLines);
  struct TCase {
    TPoint tl;
    double mag;
    TColor centre;
  };
  for (const TCase& c :
       {TCase{{INT32_MIN, 0}, 1, kBackground}, TCase{{INT32_MAX, INT32_MIN}, 1, kBackground},
        TCase{{200, 175}, 2e7, kMapColour}, TCase{{INT32_MIN, INT32_MIN}, 2e7, kBackground},
        TCase{{0, 0}, 1e-300, kBackground}}) {
    SCOPED_TRACE(c.mag);
    View(300, 200, c.tl, c.mag);
    EXPECT_EQ(Px(150, 100), c.centre);
  }
}

TEST_F(GeoMapRender, CurvesAtTinyMagnificationStillCrossTheView) {
  LoadPlain(400, 350);
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmParabolicIp);
  for (const int32_t t : {0, 100, 200}) map.AddCalibPoint(gtlParallel, 50, 100 + t, 100);
  map.SetCacheMagLimit(0);
  map.SetShowGraticule(sgLines);
  map.SetSuppressPaint(false);
  // 0.01: the map is 4 by 3.5 pixels at (50, 50); the curve runs on row 51.
  View(300, 200, TPoint{-5000, -5000}, 0.01);
  for (int32_t x = 1; x < 299; ++x) ASSERT_EQ(Px(x, 51), kGrat) << x;
  EXPECT_EQ(Px(150, 100), kBackground);
  // Far below any sensible zoom the repaint still ends (a few thousand
  // steps instead of 3e9 columns).
  View(300, 200, TPoint{-5000, -5000}, 1e-7);
  EXPECT_EQ(map.CacheMag(), 0);
  EXPECT_EQ(Px(150, 100), kBackground);
}

}  // namespace
}  // namespace zyl::test
