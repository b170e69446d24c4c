// The atlas and the viewer as a user meets them:
// - BM_SelectMap: TGeoAtlas::SelectMap of a map whose image is a 2000 x 1500
//   JPEG of fine detail (blocks of varying colour under a graticule) with an
//   equirectangular calibration file, alternating between two such maps so
//   that each switch reads a file (target: at most 50 ms); BM_DecodeJpeg is
//   the JPEG reader alone (file to decoded picture), which shows what share
//   of the switch the decoding takes;
// - BM_ViewerFirstFrame_<platform>: the real zylgeo-viewer started on the
//   sample atlas with ZYL_VIEWER_EXIT_AFTER_FIRST_FRAME=1, timed from the
//   spawn to its exit; the counters first_frame_ms (since the kernel started
//   the process, as the viewer prints it) and since_main_ms; Qt's offscreen
//   platform, and the X display too when DISPLAY is set (target: first frame
//   at most 500 ms);
// - BM_AtlasBuild: `zylgeo atlas build` of the sample atlas.
//
//   bench_atlas [--benchmark_min_time=2] [--benchmark_repetitions=N]
//
// The files go to ZYL_BENCH_DIR when set, else to a temporary folder, and are
// removed at the end. Without the sample atlas's data (scripts/install-deps.sh)
// the viewer and build benchmarks are skipped with a message.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "geoatlas/zyl_geoatlas.h"
#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_jpeg.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kMapW = 2000, kMapH = 1500;
constexpr double kSelectTargetMs = 50, kFirstFrameTargetMs = 500;
constexpr int kChildTimeoutMs = 60000;

fs::path WorkDir() {
  static const fs::path dir = [] {
    const char* given = std::getenv("ZYL_BENCH_DIR");
    const fs::path base =
        given != nullptr && *given != '\0' ? fs::path(given) : fs::temp_directory_path();
    fs::path d = base / ("zylgeo-bench-atlas-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Blocks of 10 x 6 pixels in slowly varying colours with noise: a JPEG of
// about the detail and size of a scanned map, unlike a plain picture.
void DrawDetail(zyl::TObject*, zyl::TCanvas* C, double, double, double, double, int32_t W,
                int32_t H) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> noise(-40, 40);
  const auto channel = [&](double Base) { return std::clamp(int(Base) + noise(gen), 0, 255); };
  for (int32_t y = 0; y < H; y += 6) {
    for (int32_t x = 0; x < W; x += 10) {
      const double u = double(x) / W, v = double(y) / H;
      C->Brush()->SetColor(
          zyl::RGB(channel(120 + 100 * u), channel(200 - 80 * v), channel(150 + 60 * (u - v))));
      C->FillRect(zyl::TRect{x, y, x + 10, y + 6});
    }
  }
}

// The two maps (calibration files a.xml and b.xml with a.jpg and b.jpg).
const std::vector<fs::path>& Maps() {
  static const std::vector<fs::path> maps = [] {
    std::vector<fs::path> files;
    const struct {
      const char* Name;
      double LatLow, LongLow;
    } sheets[] = {{"a", 40, 0}, {"b", 30, 10}};
    for (const auto& s : sheets) {
      zyl::TGeoMap map(nullptr);
      map.SetSuppressPaint(true);
      map.CreateEmptyMapInMemory(s.LatLow, s.LongLow, s.LatLow + 9, s.LongLow + 12, 1, 1, kMapW,
                                 kMapH, true, DrawDetail);
      map.CalcExtentsAndResolution();
      map.SaveMap(zyl::Utf8ToString((WorkDir() / s.Name).string()), u"bench");
      files.push_back(WorkDir() / (std::string(s.Name) + ".xml"));
    }
    return files;
  }();
  return maps;
}

void BM_SelectMap(benchmark::State& St) {
  zyl::TGeoAtlas atlas(nullptr);
  atlas.SetBounds(0, 0, 1024, 768);
  for (const fs::path& m : Maps()) {
    if (!atlas.RegisterMap(zyl::Utf8ToString(m.string()))) {
      St.SkipWithError("a benchmark map does not register");
      return;
    }
  }
  int32_t next = 1;
  for (auto _ : St) {
    if (!atlas.SelectMap(next)) {
      St.SkipWithError("SelectMap failed");
      return;
    }
    next = 3 - next;
  }
  if (atlas.CurrentMap()->MapImgWidth() != kMapW) St.SkipWithError("the map image was not read");
}

// The JPEG reader alone: the file decoded into the picture it keeps.
void BM_DecodeJpeg(benchmark::State& St) {
  const zyl::String file = zyl::Utf8ToString((WorkDir() / "a.jpg").string());
  Maps();
  for (auto _ : St) {
    zyl::TJPEGImage jpeg;
    jpeg.LoadFromFile(file);
    benchmark::DoNotOptimize(jpeg.Width());
  }
}

// ---- child processes ------------------------------------------------------------

struct TChild {
  int Code = -1;      // exit status; -1 when it could not run or timed out
  std::string Out;    // standard output
  double WallMs = 0;  // from the spawn to the exit
};

// Runs Args with the environment less Unset plus Set ("NAME=value"), standard
// output captured, standard error discarded; killed after kChildTimeoutMs.
TChild Run(const std::vector<std::string>& Args, const std::vector<std::string>& Set,
           const std::vector<std::string>& Unset = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& u : Unset) drop = drop || name == u;
    for (const std::string& s : Set) drop = drop || s.substr(0, s.find('=')) == name;
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), Set.begin(), Set.end());
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = Args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  TChild child;
  int out[2];
  if (pipe(out) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return child;
  }
  bool timedOut = false;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    const auto left = kChildTimeoutMs - std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - started)
                                            .count();
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) {
      timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    child.Out.append(buf, size_t(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  child.WallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  child.Code = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return child;
}

// The sample atlas, built once; empty (with the reason in Why) without its data.
const fs::path& SampleAtlas(std::string& Why) {
  static std::string why;
  static const fs::path dir = []() -> fs::path {
    if (!fs::exists(fs::path(ZYL_WORLD_ATLAS_DIR) / "countries-50m.json") ||
        !fs::exists(ZYL_EARTH_IMAGE)) {
      why = "world-atlas data or the earth image is missing: run scripts/install-deps.sh";
      return {};
    }
    const fs::path d = WorkDir() / "sample-atlas";
    const TChild built = Run({ZYLGEO_EXE, "atlas", "build", d.string()}, {});
    if (built.Code != 0) {
      why = "zylgeo atlas build failed";
      return {};
    }
    return d;
  }();
  Why = why;
  return dir;
}

struct TFirstFrames {
  double SinceStart = 0, SinceMain = 0;
  int64_t Count = 0;
};
std::map<std::string, TFirstFrames> gFirstFrames;  // by platform

// Platform "offscreen", or "xcb" for the X display of DISPLAY.
void BM_ViewerFirstFrame(benchmark::State& St, const std::string& Platform) {
  std::string why;
  const fs::path& atlas = SampleAtlas(why);
  if (atlas.empty()) {
    St.SkipWithError(why.c_str());
    return;
  }
  const std::vector<std::string> set = {"ZYL_VIEWER_EXIT_AFTER_FIRST_FRAME=1",
                                        "QT_QPA_PLATFORM=" + Platform};
  TFirstFrames sum;
  for (auto _ : St) {
    const TChild c = Run({ZYL_VIEWER_EXE, atlas.string()}, set);
    double sinceStart = 0, sinceMain = 0;
    if (c.Code != 0 || std::sscanf(c.Out.c_str(), "first frame: %lf ms since process start, %lf",
                                   &sinceStart, &sinceMain) != 2) {
      St.SkipWithError(("the viewer printed no first frame: " + c.Out).c_str());
      return;
    }
    sum.SinceStart += sinceStart;
    sum.SinceMain += sinceMain;
    ++sum.Count;
  }
  St.counters["first_frame_ms"] =
      benchmark::Counter(sum.SinceStart, benchmark::Counter::kAvgIterations);
  St.counters["since_main_ms"] =
      benchmark::Counter(sum.SinceMain, benchmark::Counter::kAvgIterations);
  gFirstFrames[Platform] = sum;  // the last run is the one reported
}

void BM_AtlasBuild(benchmark::State& St) {
  std::string why;
  if (SampleAtlas(why).empty()) {
    St.SkipWithError(why.c_str());
    return;
  }
  const fs::path dir = WorkDir() / "built";
  for (auto _ : St) {
    if (Run({ZYLGEO_EXE, "atlas", "build", dir.string()}, {}).Code != 0) {
      St.SkipWithError("zylgeo atlas build failed");
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark's own controls need an application; without a display it
  // runs on Qt's offscreen platform (the children get theirs explicitly).
  const bool display = std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0';
  if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<benchmark::internal::Benchmark*> all = {
      benchmark::RegisterBenchmark("BM_SelectMap", BM_SelectMap),
      benchmark::RegisterBenchmark("BM_DecodeJpeg", BM_DecodeJpeg),
      benchmark::RegisterBenchmark("BM_ViewerFirstFrame_offscreen", BM_ViewerFirstFrame,
                                   std::string("offscreen"))};
  if (display)
    all.push_back(benchmark::RegisterBenchmark("BM_ViewerFirstFrame_xcb", BM_ViewerFirstFrame,
                                               std::string("xcb")));
  all.push_back(benchmark::RegisterBenchmark("BM_AtlasBuild", BM_AtlasBuild));
  for (auto* b : all) b->Unit(benchmark::kMillisecond)->UseRealTime();
  zylbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  using zylbench::Basis;
  std::printf("\nSummary (wall time, ms):\n");
  const double select = reporter.NsPerItem("BM_SelectMap", Basis::Wall) / 1e6;
  const double decode = reporter.NsPerItem("BM_DecodeJpeg", Basis::Wall) / 1e6;
  if (select > 0) {
    std::printf("  SelectMap of a %d x %d JPEG map  %8.1f (target <= %.0f)", kMapW, kMapH, select,
                kSelectTargetMs);
    if (decode > 0) std::printf(", of which JPEG decoding %.1f", decode);
    std::printf("\n");
    zylbench::RecordRatio("SelectMap", "target", kSelectTargetMs / select, Basis::Wall);
  }
  for (const auto& [platform, f] : gFirstFrames) {
    if (f.Count == 0) continue;
    const double sinceStart = f.SinceStart / double(f.Count);
    const double run = reporter.NsPerItem("BM_ViewerFirstFrame_" + platform, Basis::Wall) / 1e6;
    std::printf(
        "  viewer first frame (%s, last run)  %8.1f since process start, %.1f since main "
        "(target <= %.0f); spawn to exit %.1f (mean)\n",
        platform.c_str(), sinceStart, f.SinceMain / double(f.Count), kFirstFrameTargetMs, run);
    if (platform == "offscreen") {
      zylbench::RecordRatio("ViewerFirstFrame", "target", kFirstFrameTargetMs / sinceStart,
                            Basis::Wall);
    }
  }
  const double build = reporter.NsPerItem("BM_AtlasBuild", Basis::Wall) / 1e6;
  if (build > 0) std::printf("  zylgeo atlas build  %8.1f\n", build);
  std::error_code ec;
  fs::remove_all(WorkDir(), ec);
  return 0;
}
