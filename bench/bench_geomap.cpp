// Repaints of the map view TGeoMap (a 1920 x 1080 control over a 2000 x 1500
// map) against Qt's painter doing the same job on a 1920 x 1080 QImage:
// background, the same source region of the map scaled the same way
// (SmoothPixmapTransform for the smooth case), and for the overlay case the
// same number of graticule polylines. Also panning from the scaled-image
// cache, and the memory of the view's bitmaps as counters (bytes read from
// the pixel stores themselves).
//
//   bench_geomap [--benchmark_min_time=1] [--benchmark_repetitions=N]
//
// Operation names: Paint<mag> (smooth, no overlay), Grat<mag> (smooth, with
// the graticule), Nearest<mag> (nearest colour), Pan0.5 (TopLeft changes
// every repaint). Ratio = peer time / zylgeo time, above 1: zylgeo is faster.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "geomap/zyl_geomap.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080, kMapW = 2000, kMapH = 1500;
// Equirectangular map: latitude 50 at the top, longitude 10 at the left,
// 250 pixels per degree both ways; graticule every 0.2 degrees.
constexpr double kLatTop = 50, kLongLeft = 10, kPerDeg = 250, kGratStep = 0.2;
constexpr zyl::TColor kBackground = 0xC0C0C0;
constexpr double kMags[] = {0.25, 0.5, 1, 2, 4};
constexpr double kPanMag = 0.5;
constexpr int kPanSteps = 64;

std::string MagName(double m) {
  char s[16];
  std::snprintf(s, sizeof s, "%g", m);
  return s;
}

// TopLeft that puts the centre of the map in the centre of the view.
zyl::TPoint CentredTopLeft(double Mag) {
  return {static_cast<int32_t>(std::lround(kMapW / 2.0 - kViewW / 2.0 / Mag)),
          static_cast<int32_t>(std::lround(kMapH / 2.0 - kViewH / 2.0 / Mag))};
}
// TopLeft of pan step i: a walk of up to 63 x 5 pixels right and 63 x 3 down.
zyl::TPoint PanTopLeft(int i) {
  const zyl::TPoint c = CentredTopLeft(kPanMag);
  return {c.X - 150 + (i % kPanSteps) * 5, c.Y - 90 + (i % kPanSteps) * 3};
}

struct Inputs {
  zyl::TBitmap Map;
  QImage QMap;
  std::unique_ptr<zyl::TGeoMap> View;
  // Graticule polylines in map-image pixels (the peer's share of the
  // overlay): one per parallel and meridian the view draws, 11 points each.
  std::vector<std::vector<QPointF>> Lines;
};

// A photo-like picture: gradients, mild noise and a few sharp bands, written
// straight into the pixel store.
void PaintPicture(zyl::TBitmap& b) {
  b.SetPixelFormat(zyl::pf24bit);
  b.SetSize(kMapW, kMapH);
  zyl::detail::TSurface& s = *b.Surface();
  uint32_t state = 2;
  for (int y = 0; y < kMapH; ++y) {
    uint32_t* row = s.Row(y);
    for (int x = 0; x < kMapW; ++x) {
      state = state * 1664525u + 1013904223u;
      const uint32_t n = state >> 27;  // 0..31
      const uint32_t r = (x * 200 / kMapW + n) & 0xFF, g = (y * 200 / kMapH + n) & 0xFF;
      const uint32_t bl = ((x / 40 + y / 40) % 2) ? 220 : static_cast<uint32_t>((x + y) % 256);
      row[x] = zyl::detail::kOpaque | r << 16 | g << 8 | bl;
    }
  }
}

// The walk of the view's graticule: D = trunc(Low × s) / s, then D + 1/s
// while D < High (the same floating-point steps, so the same line count).
std::vector<double> GridValues(double Low, double High, double Step) {
  std::vector<double> v;
  const double s = 1 / Step;
  for (double D = std::trunc(Low * s) / s; D < High; D = D + 1 / s) v.push_back(D);
  return v;
}

Inputs& In() {
  static Inputs* in = [] {
    auto* d = new Inputs;
    PaintPicture(d->Map);
    const zyl::detail::TSurface& s = *d->Map.Surface();
    d->QMap =
        QImage(reinterpret_cast<const uchar*>(s.Bits.data()), kMapW, kMapH, QImage::Format_RGB32)
            .copy();
    d->View = std::make_unique<zyl::TGeoMap>(nullptr);
    zyl::TGeoMap& v = *d->View;
    v.SetSuppressPaint(true);
    v.SetBounds(0, 0, kViewW, kViewH);
    v.SetColorBackGnd(kBackground);
    v.SetMapBitmap(&d->Map);
    v.SetCalibModel(zyl::cmEquiRect);
    const zyl::TPoint pts[] = {{0, 0}, {kMapW, 0}, {0, kMapH}, {kMapW, kMapH}};
    for (const zyl::TPoint p : pts)
      v.AddCalibPoint(kLatTop - p.Y / kPerDeg, kLongLeft + p.X / kPerDeg, p.X, p.Y);
    v.RecalcCalibration();
    v.SetGratLineDist(kGratStep);
    // The peer draws the lines the view draws: between the corners'
    // extremes, ten segments each.
    const zyl::TCornerArray& k = v.CalibData().Corners;
    const double latLow = std::min(k[zyl::gcoBottomLeft].Latit, k[zyl::gcoBottomRight].Latit);
    const double latHigh = std::max(k[zyl::gcoTopLeft].Latit, k[zyl::gcoTopRight].Latit);
    const double longLow = std::min(k[zyl::gcoTopLeft].Longit, k[zyl::gcoBottomLeft].Longit);
    const double longHigh = std::max(k[zyl::gcoTopRight].Longit, k[zyl::gcoBottomRight].Longit);
    const auto toImage = [](double Lat, double Long) {
      return QPointF((Long - kLongLeft) * kPerDeg, (kLatTop - Lat) * kPerDeg);
    };
    for (double lat : GridValues(latLow, latHigh, kGratStep)) {
      d->Lines.emplace_back();
      for (int i = 0; i <= 10; ++i)
        d->Lines.back().push_back(toImage(lat, longLow + i * (longHigh - longLow) / 10));
    }
    for (double lon : GridValues(longLow, longHigh, kGratStep)) {
      d->Lines.emplace_back();
      for (int i = 0; i <= 10; ++i)
        d->Lines.back().push_back(toImage(latLow + i * (latHigh - latLow) / 10, lon));
    }
    return d;
  }();
  return *in;
}

size_t StoreBytes(zyl::TBitmap& b) {
  return b.Surface()->Bits.capacity() * sizeof(b.Surface()->Bits[0]);
}

// Sets the view up without repainting, then repaints once (which builds the
// cache where the magnification uses it).
void SetView(double Mag, zyl::TPoint TopLeft, bool Smooth, zyl::TShowGrat Grat) {
  zyl::TGeoMap& v = *In().View;
  v.SetSuppressPaint(true);
  v.SetMagnification(Mag);
  v.SetTopLeft(TopLeft);
  v.SetAntiAlias(Smooth);
  v.SetShowGraticule(Grat);
  v.SetSuppressPaint(false);
  v.Paint();
}

void MemoryCounters(benchmark::State& st) {
  zyl::TGeoMap& v = *In().View;
  // The composition bitmap is the control's surface: counted once.
  st.counters["AuxBmp_bytes"] = double(StoreBytes(*v.Surface()));
  st.counters["ImgCache_bytes"] = double(StoreBytes(*const_cast<zyl::TBitmap*>(v.ImgCache())));
  st.counters["MapImage_bytes"] = double(StoreBytes(*v.MapBitmap()));
}

void Rate(benchmark::State& st) {
  st.counters["repaints_per_s"] =
      benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void RepaintZyl(benchmark::State& st, double Mag, bool Smooth, zyl::TShowGrat Grat) {
  SetView(Mag, CentredTopLeft(Mag), Smooth, Grat);
  zyl::TGeoMap& v = *In().View;
  for (auto _ : st) {
    v.Paint();
    benchmark::DoNotOptimize(v.Canvas()->Pixels(kViewW / 2, kViewH / 2));
  }
  Rate(st);
}

// The map region the view shows at Mag from TopLeft, clipped to the map,
// and where it lands in the view.
void PeerRects(double Mag, zyl::TPoint TopLeft, QRectF& Source, QRectF& Target) {
  const QRectF view(TopLeft.X, TopLeft.Y, kViewW / Mag, kViewH / Mag);
  Source = view.intersected(QRectF(0, 0, kMapW, kMapH));
  Target = QRectF((Source.left() - TopLeft.X) * Mag, (Source.top() - TopLeft.Y) * Mag,
                  Source.width() * Mag, Source.height() * Mag);
}

void DrawPeerLines(QPainter& p, double Mag, zyl::TPoint TopLeft) {
  p.setPen(QPen(QColor(0, 0, 255), 0));
  QPolygonF poly;
  for (const auto& line : In().Lines) {
    poly.clear();
    for (const QPointF& q : line)
      poly << QPointF((q.x() - TopLeft.X) * Mag, (q.y() - TopLeft.Y) * Mag);
    p.drawPolyline(poly);
  }
}

void RepaintQt(benchmark::State& st, double Mag, bool Smooth, bool Lines) {
  QImage dst(kViewW, kViewH, QImage::Format_RGB32);
  const zyl::TPoint tl = CentredTopLeft(Mag);
  QRectF source, target;
  PeerRects(Mag, tl, source, target);
  const QColor background(0xC0, 0xC0, 0xC0);
  for (auto _ : st) {
    QPainter p(&dst);
    p.fillRect(dst.rect(), background);
    p.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
    p.drawImage(target, In().QMap, source);
    if (Lines) DrawPeerLines(p, Mag, tl);
    p.end();
    benchmark::DoNotOptimize(dst.pixel(kViewW / 2, kViewH / 2));
  }
  Rate(st);
}

void PanZyl(benchmark::State& st) {
  SetView(kPanMag, PanTopLeft(0), true, zyl::sgNone);
  zyl::TGeoMap& v = *In().View;
  int i = 0;
  for (auto _ : st) {
    v.SetTopLeft(PanTopLeft(++i));  // repaints
    benchmark::DoNotOptimize(v.Canvas()->Pixels(kViewW / 2, kViewH / 2));
  }
  Rate(st);
  MemoryCounters(st);
}

// The peer keeps its own cache too: the map scaled once, smoothly; each
// repaint draws it one to one at the new offset.
void PanQt(benchmark::State& st) {
  const QImage cache = In().QMap.scaled(static_cast<int>(std::lround(kMapW * kPanMag)),
                                        static_cast<int>(std::lround(kMapH * kPanMag)),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage dst(kViewW, kViewH, QImage::Format_RGB32);
  const QColor background(0xC0, 0xC0, 0xC0);
  int i = 0;
  for (auto _ : st) {
    const zyl::TPoint tl = PanTopLeft(++i);
    QPainter p(&dst);
    p.fillRect(dst.rect(), background);
    p.drawImage(QPointF(-std::lround(tl.X * kPanMag), -std::lround(tl.Y * kPanMag)), cache);
    p.end();
    benchmark::DoNotOptimize(dst.pixel(kViewW / 2, kViewH / 2));
  }
  Rate(st);
  st.counters["Cache_bytes"] = double(cache.sizeInBytes());
  st.counters["Target_bytes"] = double(dst.sizeInBytes());
}

// Registers every pair of benchmarks; returns their operation names.
std::vector<std::string> RegisterAll() {
  std::vector<std::string> ops;
  const auto reg = [](const std::string& Name, auto&& Fn) {
    benchmark::RegisterBenchmark(Name.c_str(), Fn)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  };
  for (const double m : kMags) {
    const std::string op = "Paint" + MagName(m);
    reg("BM_" + op + "_zylgeo",
        [m](benchmark::State& st) { RepaintZyl(st, m, true, zyl::sgNone); });
    reg("BM_" + op + "_Qt", [m](benchmark::State& st) { RepaintQt(st, m, true, false); });
    ops.push_back(op);
  }
  for (const double m : kMags) {
    const std::string op = "Grat" + MagName(m);
    reg("BM_" + op + "_zylgeo",
        [m](benchmark::State& st) { RepaintZyl(st, m, true, zyl::sgLines); });
    reg("BM_" + op + "_Qt", [m](benchmark::State& st) { RepaintQt(st, m, true, true); });
    ops.push_back(op);
  }
  for (const double m : {0.5, 2.0}) {
    const std::string op = "Nearest" + MagName(m);
    reg("BM_" + op + "_zylgeo",
        [m](benchmark::State& st) { RepaintZyl(st, m, false, zyl::sgNone); });
    reg("BM_" + op + "_Qt", [m](benchmark::State& st) { RepaintQt(st, m, false, false); });
    ops.push_back(op);
  }
  reg("BM_Pan0.5_zylgeo", PanZyl);
  reg("BM_Pan0.5_Qt", PanQt);
  ops.push_back("Pan0.5");
  return ops;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  In();  // build the inputs before any timing
  const std::vector<std::string> ops = RegisterAll();
  zylbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  using zylbench::Basis;
  std::printf(
      "\nSummary (per repaint, wall and whole-process CPU time; ratio = Qt / zylgeo, above 1:\n"
      "zylgeo is faster; both paint straight into the picture that is shown: the peer\n"
      "into its image, the view into the control's surface):\n");
  for (const std::string& op : ops) {
    const double z = reporter.NsPerItem(op, "zylgeo", Basis::Wall) / 1e6;
    const double q = reporter.NsPerItem(op, "Qt", Basis::Wall) / 1e6;
    if (z <= 0 || q <= 0) continue;
    const double zc = reporter.NsPerItem(op, "zylgeo", Basis::Cpu);
    const double qc = reporter.NsPerItem(op, "Qt", Basis::Cpu);
    std::printf(
        "  %-10s zylgeo %7.2f ms (%6.0f/s)   Qt %7.2f ms (%6.0f/s)   wall ratio %5.2f   cpu "
        "ratio %5.2f\n",
        op.c_str(), z, 1e3 / z, q, 1e3 / q, q / z, qc / zc);
    zylbench::RecordRatio(op, "Qt", q / z, Basis::Wall);
    zylbench::RecordRatio(op, "Qt", qc / zc, Basis::Cpu);
  }
  // The pixel stores as panning at 0.5 leaves them (AuxBmp is the control's
  // surface, the cache has the scaled image's size).
  SetView(kPanMag, PanTopLeft(0), true, zyl::sgNone);
  zyl::TGeoMap& v = *In().View;
  std::printf(
      "Memory at magnification %g (bytes, capacity of the pixel stores): AuxBmp (the "
      "control's surface) %zu, ImgCache %zu, map image %zu\n",
      kPanMag, StoreBytes(*v.Surface()), StoreBytes(*const_cast<zyl::TBitmap*>(v.ImgCache())),
      StoreBytes(*v.MapBitmap()));
  return 0;
}
