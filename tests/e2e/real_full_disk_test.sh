#!/usr/bin/env bash
# The plugin on a real full disk: a 64 KiB tmpfs filled up, the simulated host run in it.
# Needs root (to mount); says SKIPPED and exits 77 otherwise, which ctest shows as skipped.
#   real_full_disk_test.sh SIMHOST_EXE PLUGIN_DLL
set -u
simhost=$(realpath "$1")
plugin=$(realpath "$2")
export WINEDEBUG=-all

disk=$(mktemp -d /tmp/chromyx_full_disk.XXXXXX)
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
    echo "SKIPPED: cannot mount a small tmpfs here (needs root); the real full disk is untested"
    rmdir "$disk"
    exit 77
fi
work=$(mktemp -d /tmp/chromyx_full_disk_run.XXXXXX)
trap 'umount "$disk"; rmdir "$disk"; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Fills the disk, then frees `pages` pages of 4 KiB again.
fill_leaving() {
    local pages=$1 i=0
    while dd if=/dev/zero of="$disk/filler_$i" bs=4096 count=1 status=none 2>/dev/null; do
        i=$((i + 1))
    done
    rm -f "$disk/filler_$i"
    for ((j = 1; j <= pages; j++)); do rm -f "$disk/filler_$((i - j))"; done
}

run_host() {
    wine "$simhost" --report "Z:$work/report.txt" --cwd "Z:$disk" --plugin "Z:$plugin" \
        --exit-probe none --interval-ms 2 "$@" </dev/null >/dev/null 2>&1
}

# 1. No settings file and no room: the error box, no file, no log.
fill_leaving 0
run_host --frames 10
grep -q "Failed to create INI file: " "$work/report.txt" || fail "no error box on a full disk"
[ -e "$disk/ChromyxCars.ini" ] && fail "a settings file of $(stat -c %s "$disk/ChromyxCars.ini") bytes left on a full disk"
[ -e "$disk/ChromyxCars.log" ] && fail "a log of $(stat -c %s "$disk/ChromyxCars.log") bytes left on a full disk"
rm -f "$disk"/*

# 2. A 4,090-byte settings file with LF line ends, and one page left: a save's copy can be
# made but not written once the log has taken the last page.
{
    printf '; Chromyx Cars plugin\n'
    for i in $(seq 1 66); do printf '; %057d\n' 0; done
    printf '; %030d\n' 0
    printf '[CHROMYX]\nENABLE=true\nDELAY=250\n[KEYCODES]\nINDEX=9\nADD=69\nSUB=81\nTOGGLE=84\n'
} >"$work/lf.ini"
size=$(stat -c %s "$work/lf.ini")
[ "$size" -eq 4090 ] || fail "the LF file has $size bytes, not 4090"
cp "$work/lf.ini" "$disk/ChromyxCars.ini"
fill_leaving 1
run_host --frames 12 --wait-for ChromyxCars.log --keys 3-4:9+84 --keys 7-8:9+69
cmp -s "$work/lf.ini" "$disk/ChromyxCars.ini" || fail "the settings file changed: $(tail -c 40 "$disk/ChromyxCars.ini" | tr '\r\n' '  ')"
grep -q "(not saved)" "$work/report.txt" || fail "no chord said it was not saved"
ls "$disk" | grep -q '^ChromyxCars\.ini\..*tmp$' && fail "the write-back's copy was left behind: $(ls "$disk")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s); the host's report:"
    cat "$work/report.txt"
    exit 1
fi
echo "passed: a real full disk loses nothing"
