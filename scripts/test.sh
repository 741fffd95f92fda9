#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CHROMYX_WERROR=ON "$root/scripts/build.sh"
# The Wine server may have ended during a long build.
source "$root/scripts/setup.sh"
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure --timeout 300
