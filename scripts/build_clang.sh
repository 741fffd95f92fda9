#!/usr/bin/env bash
# The second compiler: builds the product (src/, game/, plugin/, injector/) with clang for the
# same 32-bit Windows target, on the MinGW-w64 headers and libraries, with -Wall -Wextra
# -Werror, and links the plugin DLL with lld. Into build-clang/ (or $CLANG_BUILD_DIR).
# --configure-only stops after writing the build files and compile_commands.json (the lint's
# compiler flags).
#
# A compile check only: nothing ships from this build and no test runs on it. lld drops the
# unwind frames of libstdc++'s COMDAT functions, so an exception thrown inside libstdc++ (a
# failed allocation in std::string, say) ends the process instead of being caught; the DLL it
# links is not the plugin. Tests, the benchmark and the release use the MinGW build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh" --with-clang
build="${CLANG_BUILD_DIR:-$root/build-clang}"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/clang-i686.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHROMYX_WERROR=ON -DCHROMYX_TESTS=OFF \
      -DCHROMYX_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
[ "${1:-}" = --configure-only ] && exit 0
# The plugin DLL pulls in every product library.
cmake --build "$build" -j"$(nproc)" --target ChromyxCars
