#!/usr/bin/env bash
# A chord's save on real folders and files, the simulated host run in each: a file of 16,000
# sections, two hosts saving into one folder at the same moments (no value of either lost), a folder path so long that
# only the settings file's own name fits, a folder closed to new files (chattr +i), the file
# held open by another program sharing writing, and the file as a symbolic link. Each save
# reaches the file, the link stays a link, and no copy is left behind.
#   real_save_test.sh SIMHOST_EXE PLUGIN_DLL
set -u
simhost=$(realpath "$1")
plugin=$(realpath "$2")
export WINEDEBUG=-all

work=$(mktemp -d /tmp/chromyx_real_save.XXXXXX)
closed=""
trap '[ -n "$closed" ] && chattr -i "$closed"; rm -rf "$work"' EXIT
# Each section ends with one line: passed, FAILED (with what went wrong), or skipped, where
# the machine cannot make the case (and why). The entry fails when any section that ran failed,
# and reads as skipped only when none could run.
passed=0
failed=0
skipped=0
section=""
section_faults=0
begin() {
    section="$1"
    section_faults=0
}
fail() {
    echo "FAIL: $*"
    section_faults=$((section_faults + 1))
}
end() {
    if [ "$section_faults" -eq 0 ]; then
        echo "passed: $section"
        passed=$((passed + 1))
    else
        echo "FAILED: $section"
        failed=$((failed + 1))
    fi
}
skip() {
    echo "skipped: $section: $*"
    skipped=$((skipped + 1))
}

ini='[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n[KEYCODES]\r\nTOGGLE=82\r\n'
ini_on='[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n[KEYCODES]\r\nTOGGLE=82\r\n'

# Runs the host in folder $1 with a TOGGLE chord in frames 3-4; the report in $1.report.
run_host() {
    local dir=$1
    shift
    wine "$simhost" --report "Z:$dir.report" --cwd "Z:$dir" --plugin "Z:$plugin" \
        --exit-probe none --interval-ms 2 --frames 10 --keys 3-4:9+82 "$@" \
        </dev/null >/dev/null 2>&1
}
saved() { grep -q '^help 3 main 0 0 0 Chromyx Cars: ~g~ENABLED$' "$1.report"; }
no_copies() { ! ls -a "$1" | grep -q '^ChromyxCars\.ini\..*tmp$'; }

# 1. 16,000 sections (about 850 KB): the file afterwards is whole, with the change.
begin "16,000 sections"
big="$work/big"
mkdir "$big"
{
    printf "$ini"
    for i in $(seq 100000 115999); do printf '[SECTION%s]\r\nNAME=a value of some length %s\r\nSIZE=1\r\n' "$i" "$i"; done
} >"$work/big.ini"
cp "$work/big.ini" "$big/ChromyxCars.ini"
run_host "$big" --frames 12
saved "$big" || fail "16,000 sections: not saved: $(grep '^help' "$big.report")"
sed 's/^ENABLE=false\r$/ENABLE=true\r/' "$work/big.ini" | cmp -s - "$big/ChromyxCars.ini" ||
    fail "16,000 sections: the file is not the old one with ENABLE=true"
no_copies "$big" || fail "16,000 sections: a copy was left: $(ls "$big")"
end

# 2. Two hosts in one folder, 30 chords each in the same frames, both starting their frames
# once the folder has go.flag: one switches ENABLE, the other moves DELAY up and down. Each save
# is whole or says it was not saved, most of them save, and each value a host was told was saved
# is still in the file before its next chord (--report-ini: what the file holds, frame by frame),
# whatever the other host saved meanwhile.
begin "two hosts in one folder"
pair="$work/pair"
mkdir "$pair"
printf "$ini_on" >"$pair/ChromyxCars.ini"
toggles=()
delays=()
for ((f = 3; f < 123; f += 4)); do
    toggles+=(--keys "$f-$((f + 1)):9+82")
    if (((f - 3) % 8 == 0)); then delays+=(--keys "$f-$((f + 1)):9+69"); else delays+=(--keys "$f-$((f + 1)):9+81"); fi
done
wine "$simhost" --report "Z:$work/pair1.report" --cwd "Z:$pair" --plugin "Z:$plugin" \
    --exit-probe none --interval-ms 2 --steady-frames --frames 126 --wait-for go.flag \
    --report-ini "${toggles[@]}" </dev/null >/dev/null 2>&1 &
first=$!
wine "$simhost" --report "Z:$work/pair2.report" --cwd "Z:$pair" --plugin "Z:$plugin" \
    --exit-probe none --interval-ms 2 --steady-frames --frames 126 --wait-for go.flag \
    --report-ini "${delays[@]}" </dev/null >/dev/null 2>&1 &
second=$!
# Both loaded by then (a host starts in well under a second); either way they wait.
sleep 2
touch "$pair/go.flag"
wait $first $second
grep -h '^waited' "$work/pair1.report" "$work/pair2.report"
chords=$(cat "$work/pair1.report" "$work/pair2.report" | grep -c '^help ')
notsaved=$(cat "$work/pair1.report" "$work/pair2.report" | grep '^help ' | grep -c 'not saved')
[ "$chords" -eq 60 ] || fail "two hosts: $chords chords acted, not 60"
[ "$notsaved" -le 10 ] || fail "two hosts: $notsaved of $chords chords not saved"
# Host 1's ENABLE (field 3 of an ini line) and host 2's DELAY (field 4) as each saved it, checked
# against the file's values before the frame ahead of its next chord.
lost() {
    awk -v field="$1" '
        $1 == "ini" { at[++n] = $2; value[n] = $field }
        $1 == "help" && $0 !~ /not saved/ {
            v = $0; sub(/.*~[a-z]~/, "", v)
            if (v == "ENABLED") v = "true"; else if (v == "DISABLED") v = "false"
            frame[++h] = $2; saved[h] = v
        }
        END {
            for (i = 1; i <= h; ++i) {
                found = "-"
                for (j = 1; j <= n; ++j) if (at[j] <= frame[i] + 3) found = value[j]
                if (found != saved[i]) print "frame " frame[i] ": saved " saved[i] ", the file holds " found
            }
        }' "$2"
}
lost1=$(lost 3 "$work/pair1.report")
lost2=$(lost 4 "$work/pair2.report")
[ -z "$lost1" ] || fail "two hosts: ENABLE lost: $(echo "$lost1" | wc -l) rounds: $(echo "$lost1" | head -3 | tr '\n' ';')"
[ -z "$lost2" ] || fail "two hosts: DELAY lost: $(echo "$lost2" | wc -l) rounds: $(echo "$lost2" | head -3 | tr '\n' ';')"
whole=$(tr -d '\r' <"$pair/ChromyxCars.ini" | grep -cxE '\[CHROMYX\]|ENABLE=(true|false)|DELAY=(250|300)|\[KEYCODES\]|TOGGLE=82')
[ "$whole" -eq 5 ] && [ "$(wc -l <"$pair/ChromyxCars.ini")" -eq 5 ] ||
    fail "two hosts: the file is not whole: $(tr '\r\n' '  ' <"$pair/ChromyxCars.ini")"
echo "two hosts: $notsaved of $chords chords not saved"
no_copies "$pair" || fail "two hosts: a copy was left: $(ls "$pair")"
end

# 3. A folder path of 242 characters as Windows names it: the settings file's full name fits
# the ordinary limit of 260, a name 4 characters longer does not.
begin "a folder path of 242 characters"
long="$work"
while [ $((${#long} + 2 + 10 + 2)) -le 242 ]; do long="$long/xxxxxxxxx"; done
long="$long/$(printf 'y%.0s' $(seq 1 $((242 - 2 - ${#long} - 1))))"
mkdir -p "$long"
[ $((${#long} + 2)) -eq 242 ] || fail "long path: the folder's name has $((${#long} + 2)) characters"
printf "$ini" >"$long/ChromyxCars.ini"
run_host "$long"
saved "$long" || fail "long path: not saved: $(grep '^help' "$long.report")"
[ "$(tr -d '\r' <"$long/ChromyxCars.ini" | grep -c '^ENABLE=true$')" -eq 1 ] || fail "long path: ENABLE=true not in the file"
no_copies "$long" || fail "long path: a copy was left: $(ls "$long")"
end

# 4. A folder closed to new files, the settings file in it still writable.
begin "a folder closed to new files"
shut="$work/shut"
mkdir "$shut"
printf "$ini" >"$shut/ChromyxCars.ini"
if chattr +i "$shut" 2>/dev/null; then
    closed="$shut"
    if touch "$shut/probe" 2>/dev/null; then
        skip "chattr +i does not close the folder here"
    else
        run_host "$shut"
        saved "$shut" || fail "closed folder: not saved: $(grep '^help' "$shut.report")"
        printf "$ini_on" | cmp -s - "$shut/ChromyxCars.ini" || fail "closed folder: the file is not the old one with ENABLE=true"
        end
    fi
    chattr -i "$shut"
    closed=""
else
    skip "chattr +i is not available on this filesystem"
fi

# 5. Another program holds the file open, sharing reading and writing, while the chord acts.
begin "the file held open sharing writing"
held="$work/held"
mkdir "$held"
printf "$ini" >"$held/ChromyxCars.ini"
run_host "$held" --hold-ini 0-9
grep -q '^ini_hold 0 held' "$held.report" || fail "held file: the host did not hold it"
saved "$held" || fail "held file: not saved: $(grep '^help' "$held.report")"
printf "$ini_on" | cmp -s - "$held/ChromyxCars.ini" || fail "held file: the file is not the old one with ENABLE=true"
no_copies "$held" || fail "held file: a copy was left: $(ls "$held")"
end

# 6. The settings file is a symbolic link to a file in another folder.
begin "a symbolic link"
linked="$work/linked"
elsewhere="$work/elsewhere"
mkdir "$linked" "$elsewhere"
printf "$ini" >"$elsewhere/target.ini"
if ln -s "$elsewhere/target.ini" "$linked/ChromyxCars.ini" 2>/dev/null; then
    run_host "$linked"
    saved "$linked" || fail "link: not saved: $(grep '^help' "$linked.report")"
    [ -L "$linked/ChromyxCars.ini" ] || fail "link: ChromyxCars.ini is no longer a link"
    printf "$ini_on" | cmp -s - "$elsewhere/target.ini" || fail "link: the linked file is not the old one with ENABLE=true"
    no_copies "$linked" && ! ls "$elsewhere" | grep -q 'tmp$' || fail "link: a copy was left: $(ls "$linked" "$elsewhere")"
    end
else
    skip "no symbolic links here"
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || exit 1
[ "$passed" -gt 0 ] || exit 77
