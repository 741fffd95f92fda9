#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the product code: every source file of src/,
# game/, plugin/, injector/ and seam/, and every header of those folders (each also on its own,
# through the build's header checks of cmake/layers.cmake), compiled as the clang build
# compiles it (i686-w64-windows-gnu on the MinGW-w64 headers). Prints each finding once and
# exits non-zero when there is any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
build="$(realpath -m "${CLANG_BUILD_DIR:-$root/build-clang}")"
CLANG_BUILD_DIR="$build" "$root/scripts/build_clang.sh" --configure-only

cd "$root"
mapfile -t sources < <(find src game plugin injector seam -name '*.cpp' | sort)
# The header checks that the build has now (a stale one of a removed header may linger).
mapfile -t header_checks < <(grep -o '"file": "[^"]*/header_check/[^"]*\.hpp\.cpp"' \
                                 "$build/compile_commands.json" | cut -d'"' -f4 | sort -u)
if [ ${#sources[@]} -eq 0 ] || [ ${#header_checks[@]} -eq 0 ]; then
    echo "lint: no source files or header checks found" >&2
    exit 1
fi
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The product's headers, by their folder and name only: the build reaches them through links
# in its own tree (cmake/layers.cmake), which may live outside this one (CLANG_BUILD_DIR).
# The MinGW-w64 headers are system headers, which clang-tidy never reports.
header_filter="(^|/)(src|game|plugin|injector|seam)/([^/]+/)*[^/]+\$"

what="${#sources[@]} files and ${#header_checks[@]} headers"

# One clang-tidy per file, all cores busy; each writes its own log.
status=0
printf '%s\n' "${sources[@]}" "${header_checks[@]}" |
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
    echo "lint: $(echo "$findings" | wc -l) finding(s) in $what" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    cat "$logs"/*.log >&2
    echo "lint: clang-tidy failed" >&2
    exit 1
fi
echo "lint: no findings in $what"
