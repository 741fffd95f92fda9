#!/usr/bin/env bash
# Shows that the lint reports a finding in a product header, with the clang build inside the
# tree and outside it (CLANG_BUILD_DIR). The finding is planted in a copy of the tree, so this
# tree is never touched. Exits non-zero when the lint missed it in either place.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

copy="$scratch/tree"
source "$root/scripts/copy_tree.sh"
copy_tree "$root" "$copy"

planted="src/colours/pause.hpp"
cat >>"$copy/$planted" <<'EOF'

inline int LintPlantedFinding(double value) {
    int result = 0;
    result += value;  // narrowing: the lint must report this line
    return result;
}
EOF

failed=0
for build in "$copy/build-clang" "$scratch/outside-build"; do
    if output="$(CLANG_BUILD_DIR="$build" "$copy/scripts/lint.sh" 2>&1)"; then
        echo "lint_catches: the lint passed a planted finding in $planted (build in $build)" >&2
        failed=1
    elif ! grep -q "^$planted:[0-9]*:[0-9]*: " <<<"$output"; then
        echo "$output" >&2
        echo "lint_catches: the lint failed, but did not report $planted (build in $build)" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "lint_catches: the planted finding was reported, build inside and outside the tree"
exit "$failed"
