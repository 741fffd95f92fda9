#!/usr/bin/env bash
# Link launcher for the plugin's DLLs: links without the functions nothing calls, and keeps
# the unwind entry of every function that stays.
#
# The static C++ runtime puts each function in a section of its own, but its whole archive
# member comes in for the one function the plugin calls (all of std::string, both ABIs'), and
# the linker's default script keeps every unwind entry, which keeps every function it names:
# --gc-sections alone drops next to nothing. Without that rule the linker drops the unwind
# entries as well, since nothing refers to them, and an exception thrown through a function
# left without one ends the process. So the link runs twice:
#   1. with --gc-sections, keeping only each object's common unwind section (the entries of its
#      functions that have no section of their own), which shows which functions stay;
#   2. the same, keeping the per-function unwind sections of exactly those functions.
# Their order is the inputs' order, as in the default script, so the runtime's end marker
# stays last. The map of the last link is checked: every function that stays and has an unwind
# entry in its object keeps it; else the link runs again with the larger set, and fails if that
# does not settle.
#
# Usage (CMake's <LANG>_LINKER_LAUNCHER): gc_link.sh <compiler> <arguments...>. A command that
# is not a link of a DLL runs unchanged.
set -euo pipefail
# sort and comm must agree on the order of the names.
export LC_ALL=C

out=""
shared=0
args=("$@")
for ((i = 1; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
        -shared) shared=1 ;;
        -o) out="${args[i + 1]:-}" ;;
    esac
done
if [ "$shared" != 1 ] || [ -z "$out" ]; then
    exec "$@"
fi

work="$out.gc"
mkdir -p "$work"

# The toolchain's own default script, with its rule for the unwind sections replaced.
ld="$("$1" -print-prog-name=ld)"
"$ld" --verbose -shared | sed -n '/^======/,/^======/p' | sed '1d;$d' >"$work/default.ld"
keep_all='KEEP(*(.eh_frame*))'
if ! grep -qF "$keep_all" "$work/default.ld"; then
    echo "gc_link.sh: the linker's default script has no line $keep_all" >&2
    exit 1
fi

# script_with <file of function names> <script>: the default script keeping the objects' own
# unwind sections and the per-function ones of the names in the file.
script_with() {
    local rule
    rule="KEEP(*(.eh_frame$(sed 's/^/ .eh_frame$/' "$1" | tr -d '\n')))"
    awk -v keep_all="$keep_all" -v rule="$rule" '{
            i = index($0, keep_all)
            if (i) $0 = substr($0, 1, i - 1) rule substr($0, i + length(keep_all))
            print
        }' "$work/default.ld" >"$2"
}

# names <map> <section prefix> [all]: the function names of the per-function sections with that
# prefix that the link kept (with "all", also those it left out).
names() {
    awk -v prefix="$2" -v all="${3:-}" '
        /^Linker script and memory map/ { kept = 1 }
        /^Discarded input sections/ { discarded = 1 }
        (kept || (all && discarded)) && index($1, prefix) == 1 && index($1, "$") {
            name = $1; sub(/^[^$]*\$/, "", name); print name
        }' "$1" | sort -u
}

link() {
    "$@" -Wl,--gc-sections -Wl,-T,"$work/link.ld" -Wl,-Map,"$work/link.map"
}

: >"$work/keep.txt"
for round in 1 2 3 4; do
    script_with "$work/keep.txt" "$work/link.ld"
    link "$@"
    names "$work/link.map" .text >"$work/kept_code.txt"
    names "$work/link.map" .eh_frame all >"$work/all_unwind.txt"
    names "$work/link.map" .eh_frame >"$work/kept_unwind.txt"
    # Functions that stay and have an unwind entry somewhere, but not in the DLL.
    comm -12 "$work/kept_code.txt" "$work/all_unwind.txt" | comm -23 - "$work/kept_unwind.txt" \
        >"$work/missing.txt"
    if [ ! -s "$work/missing.txt" ]; then
        exit 0
    fi
    sort -u "$work/keep.txt" "$work/kept_code.txt" -o "$work/keep.txt"
    [ "$round" = 1 ] || echo "gc_link.sh: round $round still misses unwind entries" >&2
done
echo "gc_link.sh: functions without their unwind entries in $out (see $work/missing.txt)" >&2
exit 1
