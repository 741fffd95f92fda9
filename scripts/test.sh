#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Then shows each entry's own summary (a
# GoogleTest program's counts, a script's closing line), which ctest keeps in its log, and
# ctest's closing lines once more, last.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CHROMYX_WERROR=ON "$root/scripts/build.sh"
# The Wine server may have ended during a long build.
source "$root/scripts/setup.sh"
cd "${BUILD_DIR:-$root/build}"
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
status=0
ctest --output-on-failure --timeout 300 | tee "$output" || status=$?
echo
echo "Each entry's own summary, as its program printed it:"
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /^\[==========\] .* ran\.|^\[  PASSED  \] |^\[  FAILED  \] [0-9]+ tests?,|^[0-9]+ passed, [0-9]+ failed|^ok: |^passed: |^FAIL/ {
         print "  (" name ") " $0 }' Testing/Temporary/LastTest.log
echo
grep -E 'tests passed, [0-9]+ tests? failed out of|^Total Test time' "$output" || true
exit "$status"
