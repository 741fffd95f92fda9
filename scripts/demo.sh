#!/usr/bin/env bash
# The main job, for a person to watch: the real plugin DLL inside the simulated host, in this
# terminal. Installs what is missing (as root), builds, then runs the host in a fresh folder
# with a built-in script of key chords: switch on, slower twice, faster, switch off.
#
#   scripts/demo.sh                 the scripted run (about ten seconds)
#   scripts/demo.sh --interactive   press the chords yourself: t = Tab+R, e = Tab+E,
#                                   q = Tab+Q, x = quit
#
# BUILD_DIR picks the build folder (default build/). Output piped to a file gets one line per
# event and colour step instead of a row redrawn in place, and no colour codes; NO_COLOR set
# (to anything but nothing) leaves the colour codes out on a terminal too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

interactive=no
case "${1-}" in
    "") ;;
    --interactive | -i) interactive=yes ;;
    *)
        echo "usage: $0 [--interactive]" >&2
        exit 2
        ;;
esac
if [ "$interactive" = yes ] && ! [ -t 0 ]; then
    echo "demo: --interactive needs a terminal to read keys from" >&2
    exit 2
fi

work=""
saved_tty=""
cleanup() {
    if [ -n "$saved_tty" ]; then stty "$saved_tty" 2>/dev/null || true; fi
    if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'echo; exit 130' INT TERM

source "$root/scripts/setup.sh"

# Single keys without echo, from here on: keys typed during the build must not garble it.
if [ "$interactive" = yes ]; then
    saved_tty="$(stty -g)"
    stty -icanon -echo min 1
fi

echo "demo: building into $build (a first build takes a minute or so) ..."
build_log="$(mktemp)"
if ! BUILD_DIR="$build" "$root/scripts/build.sh" >"$build_log" 2>&1; then
    tail -n 40 "$build_log" >&2
    echo "demo: the build failed (full log: $build_log)" >&2
    exit 1
fi
rm -f "$build_log"
source "$root/scripts/setup.sh"  # the Wine server may have ended during the build

host="$build/simhost/simhost.exe"
plugin="$build/src/ChromyxCars.dll"
for file in "$host" "$plugin" "$build/simhost/simhost_exitprobe.dll"; do
    [ -f "$file" ] || { echo "demo: missing $file" >&2; exit 1; }
done

# A fresh folder: no settings file, so the plugin writes the default one and starts off.
work="$(mktemp -d "${TMPDIR:-/tmp}/chromyx-demo.XXXXXX")"

args=(--report "$(winepath -w "$work/report.txt")" --plugin "$(winepath -w "$plugin")"
      --cwd "$(winepath -w "$work")" --slots 2L1F2L --interval-ms 5)
# On a terminal the vehicle row is redrawn in place; elsewhere each step is a line.
[ -t 1 ] && args+=(--demo-live)
if ! [ -t 1 ] || [ -n "${NO_COLOR-}" ]; then args+=(--demo-plain); fi

echo "demo: running in $work"
echo
# The host's output goes through a pipe: Wine would turn a terminal into a console of its own
# that garbles the terminal colours.
if [ "$interactive" = yes ]; then
    # Keys typed before the host was ready are dropped.
    while IFS= read -r -s -n 1 -t 0.05 _; do :; done
    {
        while IFS= read -r -n 1 key; do
            printf '%s' "$key"
            case "$key" in x | X) break ;; esac
        done
    } | wine "$host" "${args[@]}" --demo-script keyboard | cat
else
    wine "$host" "${args[@]}" --demo-script tour </dev/null | cat
fi

echo
report="$work/report.txt"
before="$(sed -n 's/^site before \([0-9A-F ]*[0-9A-F]\).*/\1/p' "$report")"
at_exit="$(sed -n 's/^site at_exit //p' "$report")"
if [ -n "$at_exit" ]; then
    note=""
    [ "$at_exit" = "$before" ] && note=" (restored, as before loading)"
    echo "call site 0x53E981 after exit: $at_exit$note"
fi
echo "ChromyxCars.ini as it now stands:"
if [ -f "$work/ChromyxCars.ini" ]; then
    sed -e 's/\r$//' -e 's/^/  /' "$work/ChromyxCars.ini"
else
    echo "  (not there)"
fi
echo "ChromyxCars.log, what the plugin decided at start:"
if [ -f "$work/ChromyxCars.log" ]; then
    sed -e 's/\r$//' -e 's/^/  /' "$work/ChromyxCars.log"
else
    echo "  (not there)"
fi
