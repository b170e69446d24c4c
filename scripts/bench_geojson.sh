#!/usr/bin/env bash
# Times zylgeo db import-geojson and export-geojson on a made-up GeoJSON file
# of N features (default 100000: in turn a Point, a LineString of 5
# positions, a Polygon of 6 and a MultiPolygon of two polygons, one with a
# hole), and ogr2ogr (GDAL) writing the same features to a GeoPackage as the
# peer. Prints the seconds of each and the ratio.
# Usage: scripts/bench_geojson.sh [ZYLGEO_BINARY] [N]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zylgeo="${1:-$root/build/release/tools/zylgeo/zylgeo}"
count="${2:-100000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$count" >"$work/in.geojson" <<'EOF'
import json, random, sys
random.seed(7)
n = int(sys.argv[1])
def ring(lon, lat, size, points):
    r = [[round(lon + size * ((i * 37) % 11) / 11, 5), round(lat + size * ((i * 53) % 7) / 7, 5)]
         for i in range(points - 1)]
    return r + [r[0]]
out = sys.stdout
out.write('{"type":"FeatureCollection","features":[\n')
for i in range(n):
    lon, lat = random.uniform(-179, 178), random.uniform(-89, 88)
    kind = i % 4
    if kind == 0:
        g = {"type": "Point", "coordinates": [round(lon, 5), round(lat, 5)]}
    elif kind == 1:
        g = {"type": "LineString", "coordinates": ring(lon, lat, 0.5, 6)[:5]}
    elif kind == 2:
        g = {"type": "Polygon", "coordinates": [ring(lon, lat, 0.5, 7)]}
    else:
        g = {"type": "MultiPolygon", "coordinates": [
            [ring(lon, lat, 0.4, 6), [[lon + 0.1, lat + 0.1], [lon + 0.2, lat + 0.1],
                                      [lon + 0.2, lat + 0.2], [lon + 0.1, lat + 0.1]]],
            [ring(lon + 0.6, lat, 0.3, 5)]]}
    f = {"type": "Feature", "geometry": g, "properties": {"name": "f%d" % i}}
    out.write(("," if i else "") + json.dumps(f, separators=(",", ":")) + "\n")
out.write("]}\n")
EOF

seconds() {  # runs "$@" quietly, prints its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

bytes=$(stat -c %s "$work/in.geojson")
import=$(seconds "$zylgeo" db import-geojson "$work/db" "$work/in.geojson")
export=$(seconds "$zylgeo" db export-geojson "$work/db" "$work/out.geojson")
printf 'features %d, %d bytes\n' "$count" "$bytes"
printf 'zylgeo db import-geojson  %.3f s\n' "$import"
printf 'zylgeo db export-geojson  %.3f s\n' "$export"
if command -v ogr2ogr >/dev/null; then
  peer=$(seconds ogr2ogr -f GPKG -nlt GEOMETRY "$work/out.gpkg" "$work/in.geojson")
  printf 'ogr2ogr -f GPKG -nlt GEOMETRY  %.3f s\n' "$peer"
  printf 'import / ogr2ogr  %.2f\n' "$(echo "$import / $peer" | bc -l)"
else
  echo "ogr2ogr is missing (gdal-bin): no peer figure"
fi
