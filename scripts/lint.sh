#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the product code: every source file of src/,
# game/, plugin/ and injector/, with the headers of those folders that it includes, compiled
# as the clang build compiles it (i686-w64-windows-gnu on the MinGW-w64 headers). Prints each
# finding once and exits non-zero when there is any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CLANG_BUILD_DIR:-$root/build-clang}"
"$root/scripts/build_clang.sh" --configure-only

cd "$root"
mapfile -t sources < <(find src game plugin injector -name '*.cpp' | sort)
if [ ${#sources[@]} -eq 0 ]; then
    echo "lint: no source files found" >&2
    exit 1
fi
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The product's headers, also where the build reaches them through a link in the build tree.
header_filter="^$root/(.*/)?(src|game|plugin|injector)/[^/]+\$"

# One clang-tidy per file, all cores busy; each writes its own log.
status=0
printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -I{} sh -c \
        'clang-tidy-14 --quiet -p "$1" --header-filter="$2" "$3" >"$4/$(echo "$3" | tr / _).log" 2>&1' \
        lint "$build" "$header_filter" {} "$logs" || status=$?

# A header's finding shows up once per file that includes it, and maybe under a linked path:
# report it once, under its own path in the tree.
findings="$(cat "$logs"/*.log | grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' |
            while IFS= read -r line; do
                file="${line%%:*}"
                real="$(realpath -m "$file")"
                echo "${real#"$root"/}${line#"$file"}"
            done | sort -u || true)"
if [ -n "$findings" ]; then
    echo "$findings"
    echo "lint: $(echo "$findings" | wc -l) finding(s) in ${#sources[@]} files" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    cat "$logs"/*.log >&2
    echo "lint: clang-tidy failed" >&2
    exit 1
fi
echo "lint: no findings in ${#sources[@]} files"
