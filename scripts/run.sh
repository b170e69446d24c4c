#!/usr/bin/env bash
# The main job: builds the project and runs the zylgeo command-line tool on an
# example (UTM, UPS, the ellipsoid catalogue, a datum shift, a country).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${ZYL_BUILD_ROOT:-$root/build}/release

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release
zylgeo="$dir/tools/zylgeo/zylgeo"

set -x
"$zylgeo" utm 52.5 13.4
"$zylgeo" utm-inverse 391390.7313 5817855.2408 33
"$zylgeo" ups -85 30
printf '60 5\n78 20\n-33.9 18.4\n' | "$zylgeo" utm
"$zylgeo" ellipsoids
"$zylgeo" datum --from 183 --to 269 51.5 -0.1
"$zylgeo" countries --code DE
