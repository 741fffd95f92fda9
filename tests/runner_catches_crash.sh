#!/usr/bin/env bash
# Shows that a test program that crashes fails its ctest entry, and that the entry's output
# names the test that crashed: a null write is planted as the last test of core_tests, in a copy
# of the tree built on its own (BUILD_DIR of this tree is never touched). Exits non-zero when
# the entry passed, or failed without naming the planted test. Run by CI, not by ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

copy="$scratch/tree"
source "$root/scripts/copy_tree.sh"
copy_tree "$root" "$copy"

# Registered last: GoogleTest runs the tests of the last source file listed last.
cat >"$copy/tests/core/zz_planted_crash_test.cpp" <<'EOF'
#include <gtest/gtest.h>

TEST(PlantedCrash, NullWrite) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
EOF
printf '\ntarget_sources(core_tests PRIVATE zz_planted_crash_test.cpp)\n' \
    >>"$copy/tests/core/CMakeLists.txt"

source "$root/scripts/setup.sh"
build="$scratch/build"
cmake -S "$copy" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHROMYX_BENCH=OFF >/dev/null
cmake --build "$build" --target core_tests -j"$(nproc)" >/dev/null

set +e
output="$(cd "$build" && ctest -R '^core_tests$' --output-on-failure --timeout 300 2>&1)"
status=$?
set -e
if [ "$status" -eq 0 ]; then
    echo "$output" | tail -n 20 >&2
    echo "runner_catches_crash: core_tests PASSED with a crashing test planted last" >&2
    exit 1
fi
if ! grep -q 'run_to_end: the test running then: PlantedCrash.NullWrite' <<<"$output"; then
    echo "$output" | tail -n 20 >&2
    echo "runner_catches_crash: core_tests failed, but its output does not name the planted test" >&2
    exit 1
fi
grep '^ *[0-9]*/[0-9]* Test.*core_tests\|run_to_end:' <<<"$output"
echo "runner_catches_crash: the planted crash failed core_tests, and its output names the test"
