#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test suite:
#   1. the full build (Release, warnings as errors) with all tests,
#   2. the GUI-free core as a 32-bit target with its tests,
#   3. the test suite under the address and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZYL_BUILD_ROOT:-$root/build}
jobs=$(nproc)

"$root/scripts/install-deps.sh"

run_suite() {
  local dir=$1
  shift
  echo "==> $(basename "$dir")"
  "$root/scripts/build.sh" "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run_suite "$out/release" -DCMAKE_BUILD_TYPE=Release -DZYL_WERROR=ON
run_suite "$out/core32" -DCMAKE_BUILD_TYPE=Release -DZYL_WERROR=ON -DZYL_CORE_ONLY=ON \
  -DZYL_BUILD_BENCH=OFF -DZYL_BUILD_TOOLS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-m32.cmake"
run_suite "$out/sanitize" -DCMAKE_BUILD_TYPE=Debug -DZYL_SANITIZE=ON -DZYL_BUILD_BENCH=OFF

echo "All test suites passed."
