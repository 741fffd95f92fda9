#!/usr/bin/env bash
# Runs one of the test programs under Wine, in its build folder as ctest runs it, with
# GoogleTest's options, so a few tests can be run without the whole suite:
#
#   ./scripts/run_test.sh core --gtest_filter='StartupLogText.*'
#   ./scripts/run_test.sh e2e --gtest_filter='StartupLogEndToEnd.*'
#   ./scripts/run_test.sh core --gtest_list_tests
#
# PROGRAM is a folder of tests/: core, e2e, injector, plugin_layer, release or unwind. It runs
# in a process of its own, so it leaves the caller's shell as it was. BUILD_DIR picks the build
# folder (default build/); build first with ./scripts/build.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

programs="core, e2e, injector, plugin_layer, release, unwind"
if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [GoogleTest options]   (PROGRAM: $programs)" >&2
    exit 2
fi
program="$1"
shift
case "$program" in
    release) exe=release_package_test.exe ;;
    core | e2e | injector | plugin_layer | unwind) exe="${program}_tests.exe" ;;
    *)
        echo "run_test: no test program '$program' (one of: $programs)" >&2
        exit 2
        ;;
esac
dir="$build/tests/$program"
if ! [ -f "$dir/$exe" ]; then
    echo "run_test: $dir/$exe is not built yet; run ./scripts/build.sh first" >&2
    exit 1
fi
source "$root/scripts/setup.sh"
# The package test reads the package that ctest assembles before it.
if [ "$program" = release ]; then
    ctest --test-dir "$build" -R release_package_assemble --output-on-failure >/dev/null
fi
cd "$dir"
exec wine "./$exe" "$@"
