// Ratio summaries for the peer benchmarks: each benchmark is named
// BM_<Operation>_<Library>, and the summary puts zylgeo's CPU time per item
// beside a peer's, as a ratio (peer time / zylgeo time; above 1 is faster).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zylbench {

/// Console output as usual, plus the CPU time per item of each benchmark
/// (the mean when repetitions are requested).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(double ItemsPerIteration) : FItems(ItemsPerIteration) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool mean = r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean";
      if (r.run_type == Run::RT_Aggregate && !mean) continue;
      const double perIterNs =
          r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
      FNsPerItem[r.run_name.function_name] = perIterNs / FItems;
    }
  }

  /// CPU time per item of BM_<Op>_<Lib>, or a negative value when it did not run.
  double NsPerItem(const std::string& Op, const std::string& Lib) const {
    auto it = FNsPerItem.find("BM_" + Op + "_" + Lib);
    return it == FNsPerItem.end() ? -1 : it->second;
  }

 private:
  double FItems;
  std::map<std::string, double> FNsPerItem;
};

struct Comparison {
  const char* Op;    ///< operation part of the benchmark names
  const char* Peer;  ///< library part of the peer's benchmark name
};

/// Prints one line per comparison whose both benchmarks ran.
inline void PrintRatios(const RatioReporter& Reporter, const char* ItemName,
                        std::initializer_list<Comparison> Comparisons) {
  std::printf("\nSummary (CPU time per %s):\n", ItemName);
  for (const Comparison& c : Comparisons) {
    const double ours = Reporter.NsPerItem(c.Op, "zylgeo");
    const double peer = Reporter.NsPerItem(c.Op, c.Peer);
    if (ours <= 0 || peer <= 0) continue;
    std::printf("  %-12s zylgeo %9.1f ns   %-13s %9.1f ns   ratio %5.2fx\n", c.Op, ours, c.Peer,
                peer, peer / ours);
  }
}

/// Runs Body(i) for every i of a set of Count items per iteration.
template <typename Body>
void RunOverSet(benchmark::State& State, size_t Count, Body body) {
  for (auto _ : State) {
    double sum = 0;
    for (size_t i = 0; i < Count; ++i) sum += body(i);
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * Count));
}

/// The usual main: initialise, run with the ratio reporter, shut down.
/// Returns false when the arguments were not understood.
inline bool RunBenchmarks(int* argc, char** argv, RatioReporter& Reporter) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace zylbench
