#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR). BUILD_TYPE and CHROMYX_WERROR,
# when set, are passed on; otherwise an existing build keeps what it was configured with.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build}"
config=()
if [ -n "${BUILD_TYPE:-}" ]; then
    config+=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
elif [ ! -f "$build/CMakeCache.txt" ]; then
    config+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
[ -n "${CHROMYX_WERROR:-}" ] && config+=(-DCHROMYX_WERROR="$CHROMYX_WERROR")
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      "${config[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
