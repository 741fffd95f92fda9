#!/usr/bin/env bash
# Builds the player's package from an optimised build: dist/ChromyxCars-<version>/ (the plugin
# as ChromyxCars.dll, stripped; the default ChromyxCars.ini; README.txt) and
# dist/ChromyxCars-<version>.zip with the same files.
# Runs the whole test suite on that build first; SKIP_TESTS=1 leaves the tests out.
# BUILD_DIR (default build-release/) and DIST_DIR (default dist/) choose the folders.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build-release}"
dist="${DIST_DIR:-$root/dist}"

if [ "${SKIP_TESTS:-0}" = 1 ]; then
    tests=(-DCHROMYX_TESTS=OFF -DCHROMYX_BENCH=OFF)
else
    tests=(-DCHROMYX_TESTS=ON)
fi
BUILD_TYPE=Release CHROMYX_WERROR=ON BUILD_DIR="$build" "$root/scripts/build.sh" \
    -DCHROMYX_DIST_DIR="$dist" "${tests[@]}"
if [ "${SKIP_TESTS:-0}" != 1 ]; then
    source "$root/scripts/setup.sh"  # the Wine server may have ended during the build
    (cd "$build" && ctest --output-on-failure --timeout 300)
fi
cmake --build "$build" --target chromyx_package
