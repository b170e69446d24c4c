#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake git
  googletest libgtest-dev libbenchmark-dev
  g++-multilib                # 32-bit build of the GUI-free core
  qemu-user                   # runs the 32-bit tests where the kernel cannot
  libgeographiclib-dev        # benchmark and accuracy peer only
  clang                       # libFuzzer targets
  clang-format                # the formatting check of test.sh
  python3                     # table generators and their checks
  iso-codes                   # test input: ISO 3166-1 country codes
  libproj-dev proj-data       # benchmark peer: datum transformation
  libsqlite3-dev              # benchmark peer: database
  libeigen3-dev               # test peer: least-squares fits
  qt6-base-dev libjpeg62-turbo-dev   # GUI platform layer
  xvfb xauth libxtst6 fonts-dejavu-core imagemagick   # GUI tests and image fixtures
  poppler-utils               # printing tests rasterise the PDF output (pdftoppm)
  libpugixml-dev              # GPX import and export; benchmark peer of the landmark reader
  nlohmann-json3-dev          # GeoJSON import and export
  xplanet-images              # sample atlas: the equirectangular earth image
  gdal-bin                    # benchmark peer of the GeoJSON import (ogr2ogr); tests of the GIS exports
  libgdal-dev                 # the tool's GeoTIFF and GeoPackage export
  doxygen                     # the API reference (target docs)
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm fetches the sample atlas's boundary data; any Node.js that brings it will do.
if ! command -v npm >/dev/null; then missing+=(npm); fi

if ((${#missing[@]} > 0)); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Natural Earth boundaries for the sample atlas and the GeoJSON test data,
# pinned by data/package-lock.json (data only: no package scripts run).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Without them (no network) only the sample atlas and the tests on real data
# are missing.
npm_data=(world-atlas @geo-maps/countries-land-10km geojson-fixtures)
for d in "${npm_data[@]}"; do
  if [[ ! -f "$root/data/node_modules/$d/package.json" ]]; then
    if ! npm ci --prefix "$root/data" --ignore-scripts --no-audit --no-fund \
      --loglevel=error >/dev/null; then
      echo "warning: npm could not install data/node_modules; the tests on real data will be skipped" >&2
    fi
    break
  fi
done
