#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while:
#   scripts/fuzz.sh [SECONDS-PER-TARGET]   (default 60)
# Corpora grow in build/fuzz-corpus/<target>; crashes are written to
# build/fuzz-artifacts/ and make the script fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=${ZYL_BUILD_ROOT:-$root/build}/fuzz

"$root/scripts/install-deps.sh"
CXX=clang++ CC=clang "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZYL_BUILD_FUZZ=ON -DZYL_BUILD_TESTS=OFF -DZYL_BUILD_BENCH=OFF -DZYL_BUILD_TOOLS=OFF \
  -DZYL_BUILD_EXAMPLES=OFF

mkdir -p "$dir/../fuzz-artifacts"
status=0
for target in "$dir"/fuzz/fuzz_*; do
  [[ -x $target && ! -d $target ]] || continue
  name=$(basename "$target")
  corpus="$dir/../fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d $root/fuzz/corpus/$name ]] && seeds+=("$root/fuzz/corpus/$name")
  echo "==> $name ($seconds s)"
  if ! "$target" -max_total_time="$seconds" -artifact_prefix="$dir/../fuzz-artifacts/$name-" \
      "$corpus" "${seeds[@]}" 2>&1 | tail -3; then
    status=1
  fi
done
exit $status
