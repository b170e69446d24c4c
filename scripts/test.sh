#!/usr/bin/env bash
# Installs what is needed, checks the formatting, then builds and runs every
# test suite:
#   1. the full build (Release, warnings as errors) with all tests, the
#      API reference, and the README's benchmark commands on quick inputs,
#   2. the GUI-free core as a 32-bit target with its tests (natively where the
#      kernel runs 32-bit programs, else under qemu-i386; ZYL_FORCE_EMULATOR=1
#      takes qemu-i386 anyway),
#   3. the test suite under the address and undefined-behaviour sanitizers,
#   4. every libFuzzer target built with clang and run briefly on its seeds
#      (ZYL_FUZZ_SECONDS each, default 5), so that the fuzz build stays sound.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZYL_BUILD_ROOT:-$root/build}
jobs=$(nproc)

"$root/scripts/install-deps.sh"

echo "==> format"
# Generated tables (*.inc) keep their generator's layout.
(
  cd "$root"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.h' '*.cpp'
  else
    find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print0
  fi | xargs -0 clang-format --dry-run -Werror
)

run_suite() {
  local dir=$1
  shift
  echo "==> $(basename "$dir")"
  "$root/scripts/build.sh" "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run_suite "$out/release" -DCMAKE_BUILD_TYPE=Release -DZYL_WERROR=ON
echo "==> docs (Doxygen warnings are errors)"
cmake --build "$out/release" --target docs
# The README's benchmark commands as it writes them (quick inputs), so that
# none of them rots unnoticed; their ratios are not judged here.
echo "==> the README's benchmark commands"
(
  cd "$root"
  ZYL_BUILD_ROOT="$out" ./scripts/bench.sh --quick >"$out/release/bench-quick.log" 2>&1 ||
    { tail -n 40 "$out/release/bench-quick.log"; exit 1; }
  for b in accuracy_tm accuracy_geocentric; do "$out/release/bench/$b" >/dev/null; done
  ./scripts/bench_geojson.sh "$out/release/tools/zylgeo/zylgeo" 100000
)
run_suite "$out/core32" -DCMAKE_BUILD_TYPE=Release -DZYL_WERROR=ON -DZYL_CORE_ONLY=ON \
  -DZYL_BUILD_BENCH=OFF -DZYL_BUILD_TOOLS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-m32.cmake"
run_suite "$out/sanitize" -DCMAKE_BUILD_TYPE=Debug -DZYL_SANITIZE=ON -DZYL_BUILD_BENCH=OFF

echo "==> fuzz"
ZYL_BUILD_ROOT="$out" "$root/scripts/fuzz.sh" "${ZYL_FUZZ_SECONDS:-5}"

echo "All test suites passed."
