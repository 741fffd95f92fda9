#!/usr/bin/env bash
# The README's recipe for running one test, as a reader types it: each of its lines run in one
# shell from the repository's root. Every line must work, and the shell's options (set -o) must
# be as they were: a recipe that left `set -e` on would close the reader's terminal at the next
# failing command.
# Usage: readme_recipe_test.sh BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"

# The recipe: the first block of indented lines after "Running one test" in README.md.
mapfile -t recipe < <(awk '/^Running one test/ { found = 1; next }
    found && /^    / { sub(/^    /, ""); print; inblock = 1; next }
    inblock { exit }' "$root/README.md")
if [ ${#recipe[@]} -lt 2 ]; then
    echo "FAIL: no recipe found in README.md" >&2
    exit 1
fi

# A reader's shell: interactive defaults, no errexit, no nounset, no pipefail.
script="cd '$root' && export BUILD_DIR='$build'
before=\"\$(set -o)\"
"
for line in "${recipe[@]}"; do
    script+="$line >/dev/null || { echo 'FAIL: the recipe line failed: $line' >&2; exit 1; }
"
done
script+="after=\"\$(set -o)\"
if [ \"\$before\" != \"\$after\" ]; then
    echo 'FAIL: the recipe changed the shell options:' >&2
    diff <(echo \"\$before\") <(echo \"\$after\") >&2
    exit 1
fi
echo \"the recipe's ${#recipe[@]} lines ran; set -o unchanged\""
env -u BASH_ENV bash --norc --noprofile -c "$script"
