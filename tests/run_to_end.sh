#!/usr/bin/env bash
# Runs one test program under Wine for ctest and passes only when it ran to its end: exit code
# 0 and its closing line printed. Under Wine a program that crashes can exit 0 (the
# auto-debugger prints its backtrace, and the exit code is then whatever Wine gives), so the
# exit code alone proves nothing. A crash, an abort or a hang fails the entry, and the last
# lines name the test that was running at that moment.
#
#   run_to_end.sh gtest PROGRAM.exe [ARGUMENTS...]
#       a GoogleTest program: its closing line is "[  PASSED  ] N tests."
#   run_to_end.sh line REGEX PROGRAM.exe [ARGUMENTS...]
#       any other program: its last line must match the extended regular expression REGEX
#
# CHROMYX_TEST_LIMIT_S (default 280, below ctest's 300) ends a program that hangs, so that this
# script, not ctest, reports which test was running.
set -uo pipefail
mode="$1"
shift
closing='^\[  PASSED  \] [0-9]+ tests?\.'
if [ "$mode" = line ]; then
    closing="$1"
    shift
elif [ "$mode" != gtest ]; then
    echo "run_to_end: unknown mode '$mode' (gtest or line)" >&2
    exit 2
fi
limit="${CHROMYX_TEST_LIMIT_S:-280}"
export WINEDEBUG="${WINEDEBUG:--all}"

output="$(mktemp)"
trap 'rm -f "$output"' EXIT
# The program's output is shown as it comes and kept for the verdict.
timeout --kill-after=10 "$limit" wine "$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}

# The test that began last and has no result line: the one running when the program ended.
running() {
    awk '/^\[ RUN      \] / { name = $4 }
         /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == name) name = "" }
         END { print name }' "$output"
}

if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "run_to_end: FAILED: $1 did not end within ${limit} s (hung?)"
elif [ "$mode" = gtest ] && ! grep -Eq "$closing" "$output"; then
    echo "run_to_end: FAILED: $1 ended without GoogleTest's summary (exit code $status): it crashed or was stopped"
elif [ "$mode" = line ] && ! tail -n 1 "$output" | grep -Eq "$closing"; then
    echo "run_to_end: FAILED: $1 ended before its closing line (exit code $status)"
elif [ "$status" -ne 0 ]; then
    echo "run_to_end: FAILED: $1 exited with code $status"
else
    exit 0
fi
test_name="$(running)"
[ -n "$test_name" ] && echo "run_to_end: the test running then: $test_name"
exit 1
