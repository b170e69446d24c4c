// The GUI platform layer against Qt used directly for the same work, and its
// image readers against Qt's readers, libjpeg-turbo's own decoding and
// ImageMagick. Pairs run on the same input in this one binary; a summary
// prints the time of ours, of each peer and their ratio (peer / ours: above
// 1 means ours is faster).
//
//   bench_vcl [--benchmark_min_time=1] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "platform/vcl/zyl_vcl.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// The shrink target is 2000 x 1500 times 0.37, rounded: 740 x 555. Ends holds two points per line,
// so 20,000 points for 10,000 lines.
constexpr int kSurfW = 1920, kSurfH = 1080, kImgW = 2000, kImgH = 1500;
constexpr double kShrink = 0.37;
constexpr int kLines = 10000, kTexts = 200;

// Surface and QSurface hold the same pixels, as do Image and QImage2. Bmp and Jpeg are encodings
// of Image, so every pair of benchmarks works on the same input.
struct Inputs {
  zyl::TBitmap Surface, Image;
  QImage QSurface, QImage2;
  std::vector<zyl::TPoint> Ends;
  std::vector<uint8_t> Bmp, Jpeg;
};

// A photo-like picture: smooth gradients plus mild noise.
void Paint(zyl::TBitmap& b, int w, int h, uint32_t seed) {
  b.SetPixelFormat(zyl::pf24bit);
  b.SetSize(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(rng() % 24);
      b.Canvas()->SetPixels(x, y,
                            zyl::RGB(static_cast<uint8_t>((x * 200 / w + n) & 0xFF),
                                     static_cast<uint8_t>((y * 200 / h + n) & 0xFF),
                                     static_cast<uint8_t>(((x + y) % 256))));
    }
}

// Copies pixel by pixel through the canvas so that the Qt peers draw from exactly the picture the
// zyl side uses.
QImage ToQImage(zyl::TBitmap& b) {
  QImage q(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const zyl::TColor c = b.Canvas()->Pixels(x, y);
      q.setPixel(x, y, qRgb(zyl::GetRValue(c), zyl::GetGValue(c), zyl::GetBValue(c)));
    }
  return q;
}

// The stream is rewound to 0 after saving, since the save leaves the position at the end and a
// read from there would get nothing.
std::vector<uint8_t> Bytes(zyl::TGraphic& g) {
  zyl::TMemoryStream s;
  g.SaveToStream(&s);
  std::vector<uint8_t> v(static_cast<size_t>(s.Size()));
  s.SetPosition(0);
  s.ReadBuffer(v.data(), s.Size());
  return v;
}

// Built once, on the first call, and never freed. main calls it before any benchmark runs, so
// painting and encoding stay out of the timings.
Inputs& In() {
  static Inputs* in = [] {
    auto* d = new Inputs;
    Paint(d->Surface, kSurfW, kSurfH, 1);
    Paint(d->Image, kImgW, kImgH, 2);
    d->QSurface = ToQImage(d->Surface);
    d->QImage2 = ToQImage(d->Image);
    std::mt19937 rng(3);
    for (int i = 0; i < 2 * kLines; ++i)
      d->Ends.push_back(
          {static_cast<int32_t>(rng() % kSurfW), static_cast<int32_t>(rng() % kSurfH)});
    d->Bmp = Bytes(d->Image);
    // The JPEG comes from the same picture as the BMP, at quality 90.
    zyl::TJPEGImage j;
    j.Assign(&d->Image);
    j.SetCompressionQuality(90);
    d->Jpeg = Bytes(j);
    return d;
  }();
  return *in;
}

// Reading one pixel after each copy keeps the work from being optimised away; the Qt peer does the
// same.
void BM_Copy_zylvcl(benchmark::State& st) {
  zyl::TBitmap dst;
  dst.SetSize(kSurfW, kSurfH);
  for (auto _ : st) {
    dst.Canvas()->CopyRect(zyl::Rect(0, 0, kSurfW, kSurfH), In().Surface.Canvas(),
                           zyl::Rect(0, 0, kSurfW, kSurfH));
    benchmark::DoNotOptimize(dst.Canvas()->Pixels(5, 5));
  }
}
void BM_Copy_Qt(benchmark::State& st) {
  QImage dst(kSurfW, kSurfH, QImage::Format_RGB32);
  for (auto _ : st) {
    QPainter p(&dst);
    // Source mode replaces the destination pixels instead of blending, so Qt does a plain copy
    // like CopyRect.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, In().QSurface);
    p.end();
    benchmark::DoNotOptimize(dst.pixel(5, 5));
  }
}

// The destination bitmap is allocated once outside the loop and reused. Halftone selects the
// smooth stretch compared with Qt's SmoothTransformation.
void BM_Shrink_zylvcl(benchmark::State& st) {
  zyl::TBitmap dst;
  const int w = static_cast<int>(zyl::Round(kImgW * kShrink)),
            h = static_cast<int>(zyl::Round(kImgH * kShrink));
  dst.SetSize(w, h);
  dst.Canvas()->SetStretchMode(zyl::smHalftone);
  for (auto _ : st) {
    dst.Canvas()->StretchDraw(zyl::Rect(0, 0, w, h), &In().Image);
    benchmark::DoNotOptimize(dst.Canvas()->Pixels(5, 5));
  }
}
void BM_Shrink_Qt(benchmark::State& st) {
  const int w = static_cast<int>(zyl::Round(kImgW * kShrink)),
            h = static_cast<int>(zyl::Round(kImgH * kShrink));
  for (auto _ : st) {
    // Qt builds a new 740 x 555 image on every iteration, so its allocation is part of the
    // measured time.
    QImage s = In().QImage2.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(s.pixel(5, 5));
  }
}

void BM_Lines_zylvcl(benchmark::State& st) {
  zyl::TBitmap dst;
  dst.SetSize(kSurfW, kSurfH);
  const auto& e = In().Ends;
  for (auto _ : st) {
    zyl::TCanvas* c = dst.Canvas();
    // Line i runs from Ends[2i] to Ends[2i + 1].
    for (int i = 0; i < kLines; ++i) {
      c->MoveTo(e[2 * i].X, e[2 * i].Y);
      c->LineTo(e[2 * i + 1].X, e[2 * i + 1].Y);
    }
    benchmark::DoNotOptimize(c->Pixels(5, 5));
  }
}
void BM_Lines_Qt(benchmark::State& st) {
  QImage dst(kSurfW, kSurfH, QImage::Format_RGB32);
  const auto& e = In().Ends;
  for (auto _ : st) {
    // One painter per iteration, so its setup is counted once for 10,000 lines.
    QPainter p(&dst);
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < kLines; ++i)
      p.drawLine(e[2 * i].X, e[2 * i].Y, e[2 * i + 1].X, e[2 * i + 1].Y);
    p.end();
    benchmark::DoNotOptimize(dst.pixel(5, 5));
  }
}

void BM_Text_zylvcl(benchmark::State& st) {
  zyl::TBitmap dst;
  dst.SetSize(800, 600);
  // With a clear brush the text is drawn without a filled background.
  dst.Canvas()->Brush()->SetStyle(zyl::bsClear);
  dst.Canvas()->Font()->SetSize(10);
  for (auto _ : st) {
    for (int i = 0; i < kTexts; ++i)
      dst.Canvas()->TextOut((i * 37) % 700, (i * 53) % 580, u"Hamburg 53.55 N");
    benchmark::DoNotOptimize(dst.Canvas()->Pixels(5, 5));
  }
}
void BM_Text_Qt(benchmark::State& st) {
  QImage dst(800, 600, QImage::Format_RGB32);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(13);
  const QString t = QStringLiteral("Hamburg 53.55 N");
  for (auto _ : st) {
    for (int i = 0; i < kTexts; ++i) {
      // One painter per call, as a canvas call costs one.
      QPainter p(&dst);
      p.setFont(f);
      p.setPen(Qt::black);
      // Qt's point is the text baseline, so the 12-pixel offset moves it below the top-left
      // coordinates the canvas call receives.
      p.drawText(QPointF((i * 37) % 700, (i * 53) % 580 + 12), t);
    }
    benchmark::DoNotOptimize(dst.pixel(5, 5));
  }
}

// One of our readers, from a memory stream, into the same graphic each time.
template <class TImage>
void ReadZyl(benchmark::State& st, const std::vector<uint8_t>& bytes) {
  // The encoded bytes are written into the stream once, outside the timing.
  zyl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  TImage g;
  for (auto _ : st) {
    // Each load leaves the position past the data, so it must be rewound before the next load.
    s.SetPosition(0);
    g.LoadFromStream(&s);
    benchmark::DoNotOptimize(g.Width());
  }
}
// Qt's reader of a format, from the same bytes.
void ReadQt(benchmark::State& st, const std::vector<uint8_t>& bytes, const char* format) {
  for (auto _ : st) {
    // A fresh image on each iteration; the format string names the reader to use.
    QImage q;
    q.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format);
    benchmark::DoNotOptimize(q.width());
  }
}

void BM_ReadBmp_zylvcl(benchmark::State& st) { ReadZyl<zyl::TBitmap>(st, In().Bmp); }
void BM_ReadBmp_Qt(benchmark::State& st) { ReadQt(st, In().Bmp, "BMP"); }
void BM_ReadJpeg_zylvcl(benchmark::State& st) { ReadZyl<zyl::TJPEGImage>(st, In().Jpeg); }
void BM_ReadJpeg_Qt(benchmark::State& st) { ReadQt(st, In().Jpeg, "JPEG"); }
// libjpeg-turbo's own decoding into 32-bit pixels, as plain as it gets.
void BM_ReadJpeg_libjpeg(benchmark::State& st) {
  // The output buffer is sized for 2000 x 1500 at 4 bytes per pixel and allocated once.
  std::vector<uint8_t> out(static_cast<size_t>(kImgW) * kImgH * 4);
  for (auto _ : st) {
    jpeg_decompress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    // Creating and destroying the decompressor inside the loop counts its setup, as the other
    // readers count theirs.
    jpeg_create_decompress(&ci);
    jpeg_mem_src(&ci, In().Jpeg.data(), static_cast<unsigned long>(In().Jpeg.size()));
    jpeg_read_header(&ci, TRUE);
    // The BGRX colour space gives 4 bytes per pixel, which the row offset output_width * 4
    // assumes.
    ci.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&ci);
    while (ci.output_scanline < ci.output_height) {
      // Each call decodes one scanline into its row of the buffer, found from output_scanline.
      JSAMPROW row = out.data() + static_cast<size_t>(ci.output_scanline) * ci.output_width * 4;
      jpeg_read_scanlines(&ci, &row, 1);
    }
    jpeg_finish_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    benchmark::DoNotOptimize(out[7]);
  }
}

// Times are reported in milliseconds. CPU time is summed over the whole process, and wall time
// drives the iteration count.
BENCHMARK(BM_Copy_zylvcl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Copy_Qt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Shrink_zylvcl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Shrink_Qt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Lines_zylvcl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Lines_Qt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Text_zylvcl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Text_Qt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadBmp_zylvcl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadBmp_Qt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadJpeg_zylvcl)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ReadJpeg_Qt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadJpeg_libjpeg)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// ImageMagick's time per decoding of a file, from its own -bench option
// (the command is read, decoded and discarded N times); negative when the
// tool is missing.
double MagickMs(const std::vector<uint8_t>& bytes, const char* ext) {
  // The file is written to the temp directory because the external tool reads from a path, and it
  // is removed afterwards.
  const auto path = std::filesystem::temp_directory_path() / (std::string("bench_vcl.") + ext);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const int n = 10;
  // Stderr is merged into the pipe so the Performance lines can be read, whichever stream the tool
  // writes them to.
  const std::string cmd =
      "convert-im6.q16 -bench " + std::to_string(n) + " " + path.string() + " null: 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  // If the tool is absent, the shell prints an error but no Performance line, so ips stays -1 and
  // the result is negative as well.
  if (p == nullptr) return -1;
  char line[512];
  double ips = -1;
  // Lines read "  Performance[k]: 10i 41.2ips ..." (indented); the last counts.
  while (std::fgets(line, sizeof line, p) != nullptr) {
    const char* l = line + std::strspn(line, " \t");
    // In "10i 41.2ips", atof reads 41.2 after "i ", which gives 1000 / 41.2, about 24.27 ms per
    // decoding.
    const char* at = std::strstr(l, "i ");
    if (std::strncmp(l, "Performance", 11) == 0 && at != nullptr) ips = std::atof(at + 2);
  }
  pclose(p);
  std::filesystem::remove(path);
  return ips > 0 ? 1000.0 / ips : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets Qt paint without a display, and an existing setting is not
  // overwritten. The QGuiApplication must exist before any painter or font is used.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  In();  // build the inputs before any timing
  zylbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  using zylbench::Basis;
  std::printf(
      "\nSummary (wall time and CPU time of the whole process per iteration;\n"
      "ratio = peer / zylvcl, above 1: zylvcl is faster; both spread a large smooth\n"
      "scaling over the cores):\n");
  // Wall times are in ms and CPU times in ns, but each ratio divides like units. A pair is skipped
  // when either benchmark did not run, for example because a filter excluded it, since NsPerItem
  // is then negative.
  auto pair = [&](const char* op, const char* peer) {
    const double z = reporter.NsPerItem(op, "zylvcl", Basis::Wall) / 1e6;
    const double q = reporter.NsPerItem(op, peer, Basis::Wall) / 1e6;
    if (z <= 0 || q <= 0) return;
    const double zc = reporter.NsPerItem(op, "zylvcl", Basis::Cpu);
    const double qc = reporter.NsPerItem(op, peer, Basis::Cpu);
    std::printf("  %-9s zylvcl %8.2f ms   %-8s %8.2f ms   wall ratio %5.2f   cpu ratio %5.2f\n", op,
                z, peer, q, q / z, qc / zc);
    zylbench::RecordRatio(op, peer, q / z, Basis::Wall);
    zylbench::RecordRatio(op, peer, qc / zc, Basis::Cpu);
  };
  pair("Copy", "Qt");
  pair("Shrink", "Qt");
  pair("Lines", "Qt");
  pair("Text", "Qt");
  pair("ReadBmp", "Qt");
  pair("ReadJpeg", "Qt");
  pair("ReadJpeg", "libjpeg");
  // ImageMagick runs only after all benchmarks have finished, so its processes do not disturb the
  // timings.
  const double imBmp = MagickMs(In().Bmp, "bmp"), imJpeg = MagickMs(In().Jpeg, "jpg");
  // Only a wall ratio is given, because the tool reports a rate for its own process and no CPU
  // time.
  auto im = [&](const char* op, double ms) {
    const double z = reporter.NsPerItem(op, "zylvcl", Basis::Wall) / 1e6;
    if (ms <= 0 || z <= 0) return;
    std::printf("  %-9s zylvcl %8.2f ms   %-8s %8.2f ms   ratio %5.2f (ImageMagick -bench)\n", op,
                z, "IM6", ms, ms / z);
    zylbench::RecordRatio(op, "ImageMagick", ms / z, Basis::Wall);
  };
  im("ReadBmp", imBmp);
  im("ReadJpeg", imJpeg);
  return 0;
}
