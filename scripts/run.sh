#!/usr/bin/env bash
# The main job: builds the viewer zylgeo-viewer and its sample atlas (a world
# satellite map, continents and countries drawn from Natural Earth, the
# capitals of the country table), then opens the atlas in the viewer. Without
# a display it writes a snapshot of the atlas instead and prints its path.
#
#   scripts/run.sh [viewer arguments...]
#
# Arguments go to the viewer (files or folders to open instead of the sample
# atlas). ZYL_BUILD_ROOT chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${ZYL_BUILD_ROOT:-$root/build}/release

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j"$(nproc)" --target zylgeo zylgeo-viewer

atlas=$dir/sample-atlas
"$dir/tools/zylgeo/zylgeo" atlas build "$atlas"

viewer=$dir/tools/zylgeo-viewer/zylgeo-viewer
export ZYL_SAMPLE_ATLAS=$atlas
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$viewer" "$@"
fi
echo "No display: writing a snapshot of the atlas instead."
exec "$viewer" --snapshot "$dir/sample-atlas.png" --size 1280x720 "$@"
