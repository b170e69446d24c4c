// Ratio summaries for the peer benchmarks: each benchmark is named
// BM_<Operation>_<Library>, and the summary puts zylgeo's time beside a
// peer's, as a ratio (peer time / zylgeo time; above 1 is faster).
//
// Every ratio printed is also appended, when the environment variable
// ZYL_BENCH_SUMMARY names a file, to that file as one line
// "operation<TAB>peer<TAB>ratio<TAB>basis" (basis: cpu or wall), so that
// scripts/bench.sh can gather the summaries of all the binaries.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zylbench {

/// The positive count in the environment variable Name, or Default when it
/// is unset; anything else is refused with a message and the default kept.
/// Lets a quick run shrink the inputs (see scripts/bench.sh).
inline std::size_t EnvCount(const char* Name, std::size_t Default) {
  const char* text = std::getenv(Name);
  if (text == nullptr || *text == '\0') return Default;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (*end != '\0' || n == 0 || text[0] == '-') {
    std::fprintf(stderr, "%s=%s is not a positive count; using %zu\n", Name, text, Default);
    return Default;
  }
  return static_cast<std::size_t>(n);
}

/// Which time a ratio compares.
enum class Basis { Cpu, Wall };

/// Console output as usual (coloured on a terminal only), plus the CPU and
/// wall time per item of each benchmark (the mean when repetitions are
/// requested).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(double ItemsPerIteration = 1)
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular),
        FItems(ItemsPerIteration) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool mean = r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean";
      if (r.run_type == Run::RT_Aggregate && !mean) continue;
      const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit) / FItems;
      const std::string& name = r.run_name.function_name;
      FTimes[name.substr(0, name.find('/'))] = {r.GetAdjustedCPUTime() * toNs,
                                                r.GetAdjustedRealTime() * toNs};
    }
  }

  /// Time per item (ns) of the benchmark Name (BM_..., without arguments),
  /// or a negative value when it did not run.
  double NsPerItem(const std::string& Name, Basis B = Basis::Cpu) const {
    auto it = FTimes.find(Name);
    if (it == FTimes.end()) return -1;
    return B == Basis::Cpu ? it->second.Cpu : it->second.Wall;
  }
  /// The same for BM_<Op>_<Lib>.
  double NsPerItem(const std::string& Op, const std::string& Lib, Basis B) const {
    return NsPerItem("BM_" + Op + "_" + Lib, B);
  }

 private:
  struct Times {
    double Cpu, Wall;
  };
  double FItems;
  std::map<std::string, Times> FTimes;
};

/// Appends "Op<TAB>Peer<TAB>Ratio<TAB>basis" to the file named by
/// ZYL_BENCH_SUMMARY, when it is set.
inline void RecordRatio(const std::string& Op, const std::string& Peer, double Ratio, Basis B) {
  const char* file = std::getenv("ZYL_BENCH_SUMMARY");
  if (file == nullptr || *file == '\0') return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\t%s\t%.4f\t%s\n", Op.c_str(), Peer.c_str(), Ratio,
                 B == Basis::Cpu ? "cpu" : "wall");
    std::fclose(f);
  } else {
    std::fprintf(stderr, "cannot append to ZYL_BENCH_SUMMARY file %s\n", file);
  }
}

struct Comparison {
  const char* Op;    ///< operation part of the benchmark names
  const char* Peer;  ///< library part of the peer's benchmark name
};

/// Prints (and records, see RecordRatio) one line per comparison whose both
/// benchmarks ran, on CPU time per item.
inline void PrintRatios(const RatioReporter& Reporter, const char* ItemName,
                        std::initializer_list<Comparison> Comparisons) {
  std::printf("\nSummary (CPU time per %s):\n", ItemName);
  for (const Comparison& c : Comparisons) {
    const double ours = Reporter.NsPerItem(c.Op, "zylgeo", Basis::Cpu);
    const double peer = Reporter.NsPerItem(c.Op, c.Peer, Basis::Cpu);
    if (ours <= 0 || peer <= 0) continue;
    std::printf("  %-12s zylgeo %9.1f ns   %-13s %9.1f ns   ratio %5.2fx\n", c.Op, ours, c.Peer,
                peer, peer / ours);
    RecordRatio(c.Op, c.Peer, peer / ours, Basis::Cpu);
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
