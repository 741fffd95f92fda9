#!/usr/bin/env bash
# Measures what the plugin costs the host: builds a Release tree (build-bench/, or
# $BENCH_BUILD_DIR), runs the benchmark under Wine, prints the table and writes it as JSON to
# <build>/bench/results.json. Exits non-zero only when a measurement could not be taken.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
BUILD_DIR="$build" BUILD_TYPE=Release "$root/scripts/build.sh" -DCHROMYX_TESTS=OFF \
    -DCHROMYX_BENCH=ON >/dev/null
source "$root/scripts/setup.sh"
cd "$build/bench"
wine ./chromyx_bench.exe ../src/ChromyxCars.dll ChromyxCars.stripped.dll results.json
