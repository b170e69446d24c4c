// Reading a landmark file: LoadLandMarks of 100,000 landmarks (every one
// with a caption and an identifier) into a list, against pugixml parsing the
// same file into its DOM (parsing only: no landmark is built from it). Both
// read the file from the page cache on each iteration.
//
//   bench_lmfile [--benchmark_min_time=1] [--benchmark_repetitions=N]
//
// The summary prints the ratio pugixml time / zylgeo time (above 1: the
// landmark reader is faster). ZYL_BENCH_LMFILE sets the number of landmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <random>
#include <string>

#include "bench_ratio.h"
#include "geomap/zyl_landmarks.h"
#include "platform/rtl/zyl_encoding.h"

namespace {

std::size_t Count() { return zylbench::EnvCount("ZYL_BENCH_LMFILE", 100000); }

const std::string& FilePath() {
  static const std::string path = [] {
    const auto p = std::filesystem::temp_directory_path() /
                   ("zyl-bench-landmarks-" + std::to_string(::getpid()) + ".xml");
    zyl::TLandMarkList list;
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
    std::uniform_int_distribution<int> cls(0, 9);
    zyl::TLandMark lm = list.LandMarkDefault();
    for (std::size_t i = 0; i < Count(); ++i) {
      lm.Latitude = lat(gen);
      lm.Longitude = lon(gen);
      lm.Altitude = static_cast<double>(i % 3000);
      lm.ClassFlag = static_cast<uint8_t>(cls(gen));
      lm.Tag = static_cast<int32_t>(i);
      lm.Caption.Text.Assign(zyl::Utf8ToString("Landmark " + std::to_string(i)));
      lm.Identifier.Assign(zyl::Utf8ToString("LM" + std::to_string(i)));
      lm.Time = 45000 + static_cast<double>(i) / 1440;
      list.AddLandMark(lm);
    }
    list.SaveLandmarks(zyl::Utf8ToString(p.string()), u"bench");
    return p.string();
  }();
  return path;
}

void BM_LoadLandmarks_zylgeo(benchmark::State& st) {
  const zyl::String name = zyl::Utf8ToString(FilePath());
  for (auto _ : st) {
    zyl::TLandMarkList list;
    if (!list.LoadLandMarks(name, u"bench") || list.NumLandMarks() != static_cast<int32_t>(Count()))
      st.SkipWithError("the landmark file was not read");
    benchmark::DoNotOptimize(list.NumLandMarks());
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(Count()));
}

void BM_LoadLandmarks_pugixml(benchmark::State& st) {
  for (auto _ : st) {
    pugi::xml_document doc;
    if (!doc.load_file(FilePath().c_str())) st.SkipWithError("pugixml refused the file");
    benchmark::DoNotOptimize(doc.first_child());
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(Count()));
}

BENCHMARK(BM_LoadLandmarks_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLandmarks_pugixml)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  zylbench::RatioReporter reporter(static_cast<double>(Count()));
  FilePath();  // written before any timing
  const bool ok = zylbench::RunBenchmarks(&argc, argv, reporter);
  std::remove(FilePath().c_str());
  if (!ok) return 1;
  zylbench::PrintRatios(reporter, "landmark", {{"LoadLandmarks", "pugixml"}});
  return 0;
}
