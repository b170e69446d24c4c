#!/usr/bin/env bash
# Runs every benchmark and prints one table of all their summary ratios at the
# end (ratio = peer time / zylgeo time: above 1, zylgeo is faster), so that a
# change that slows one shows up in the note of the change.
#
#   scripts/bench.sh [--quick] [--only NAME]... [--no-build] [--benchmark_*=V]... [-- FLAG...]
#
#   --quick        smaller inputs and shorter runs: ZYL_BENCH_POINTS=100000,
#                  ZYL_BENCH_ENTRIES=100000, ZYL_BENCH_ADDS=20000,
#                  ZYL_BENCH_LANDMARKS=100000, ZYL_BENCH_LMFILE=20000 (values
#                  already set in the environment win) and --benchmark_min_time=0.1
#   --only NAME    runs only the binary NAME (repeatable), e.g. --only bench_geodb
#   --no-build     takes the binaries as built; no package check, no build
#   --benchmark_*  and everything after "--" go to every binary as Google
#                  Benchmark flags, e.g. --benchmark_repetitions=3 or
#                  -- --benchmark_filter=AddTowns
#
# Inputs the binaries read from the environment: ZYL_BENCH_POINTS (points or
# conversions per iteration; bench_geobasics, bench_datums, bench_calibration;
# default 1,000,000), ZYL_BENCH_ENTRIES (towns in the database; bench_geodb;
# 1,000,000), ZYL_BENCH_ADDS (towns added; bench_geodb; 100,000), ZYL_BENCH_DIR
# (bench_geodb's and bench_atlas's files; the temporary folder),
# ZYL_BENCH_LANDMARKS (landmarks of the list; bench_landmarks; 1,000,000),
# ZYL_BENCH_LMFILE (landmarks in the file; bench_lmfile; 100,000).
# bench_atlas (map switch, viewer start, atlas build) compares with targets,
# not peers: its ratios are target time / measured time ("target" as the
# peer), and it skips the viewer and build parts without the sample atlas's
# data.
#
# Installs the packages (scripts/install-deps.sh) and builds the Release
# configuration with scripts/build.sh in ${ZYL_BUILD_ROOT:-build}/release, the
# one scripts/test.sh builds, then runs each bench_* binary of its bench/
# folder. The accuracy_* binaries print accuracy tables, no ratios
# (docs/accuracy.md): they are not run. Each binary's output goes to the
# terminal and to <build>/bench-logs/NAME.txt, the table to
# <build>/bench-logs/summary.tsv. Each binary appends its ratios to the file
# named by ZYL_BENCH_SUMMARY (bench/bench_ratio.h) as "operation peer ratio
# basis" lines. Exits non-zero when a binary fails or reports no ratio; the
# table still shows the others.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZYL_BUILD_ROOT:-$root/build}
dir=$out/release

quick=0
build=1
only=()
flags=()
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --only)
      (($# >= 2)) || { echo "bench.sh: --only needs a binary name" >&2; exit 2; }
      only+=("$2")
      shift
      ;;
    --only=*) only+=("${1#--only=}") ;;
    --benchmark_*) flags+=("$1") ;;
    --)
      shift
      flags+=("$@")
      break
      ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "bench.sh: unknown option $1 (see --help)" >&2
      exit 2
      ;;
  esac
  shift
done

if ((quick)); then
  export ZYL_BENCH_POINTS=${ZYL_BENCH_POINTS:-100000}
  export ZYL_BENCH_ENTRIES=${ZYL_BENCH_ENTRIES:-100000}
  export ZYL_BENCH_ADDS=${ZYL_BENCH_ADDS:-20000}
  export ZYL_BENCH_LANDMARKS=${ZYL_BENCH_LANDMARKS:-100000}
  export ZYL_BENCH_LMFILE=${ZYL_BENCH_LMFILE:-20000}
  # First, so that a --benchmark_min_time given by the caller wins.
  flags=(--benchmark_min_time=0.1 "${flags[@]}")
fi

if ((build)); then
  "$root/scripts/install-deps.sh"
  echo "==> build $dir"
  "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DZYL_WERROR=ON
fi

binaries=()
if ((${#only[@]})); then
  for name in "${only[@]}"; do binaries+=("$dir/bench/$name"); done
else
  for b in "$dir"/bench/bench_*; do
    [[ -f $b && -x $b ]] && binaries+=("$b")
  done
fi
if ((${#binaries[@]} == 0)); then
  echo "bench.sh: no benchmark binary in $dir/bench (build first, or check --only)" >&2
  exit 1
fi

logs=$dir/bench-logs
mkdir -p "$logs"
table=$logs/summary.tsv
printf 'benchmark\toperation\tpeer\tbasis\tratio\n' >"$table"
failed=()
start=$SECONDS
for b in "${binaries[@]}"; do
  name=$(basename "$b")
  if [[ ! -x $b ]]; then
    echo "bench.sh: $b is missing" >&2
    failed+=("$name (missing)")
    continue
  fi
  echo "==> $name"
  ratios=$(mktemp)
  t0=$SECONDS
  rc=0
  ZYL_BENCH_SUMMARY=$ratios "$b" "${flags[@]}" 2>&1 |
    tee "$logs/$name.txt" || rc=$?
  echo "    ($name: $((SECONDS - t0)) s)"
  if ((rc != 0)); then
    failed+=("$name (exit $rc)")
  elif [[ ! -s $ratios ]]; then
    failed+=("$name (no ratio)")
  fi
  while IFS=$'\t' read -r op peer ratio basis; do
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$op" "$peer" "$basis" "$ratio" >>"$table"
  done <"$ratios"
  rm -f "$ratios"
done

echo
echo "Summary of all benchmarks (ratio = peer time / zylgeo time; * below 1: the peer is faster)"
awk -F'\t' '
  NR == 1 { printf "%-18s %-12s %-15s %-5s %7s\n", $1, $2, $3, $4, $5; next }
  { printf "%-18s %-12s %-15s %-5s %7.2f%s\n", $1, $2, $3, $4, $5, ($5 < 1 ? " *" : "") }
' "$table"
mode=full
((quick)) && mode=quick
echo "($mode run, $((SECONDS - start)) s; logs and summary.tsv in $logs)"
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
