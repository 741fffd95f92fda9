# Sourced: copy_tree ROOT DEST copies the files git knows of or would add below ROOT, as they
# are now (no build folders), into the new folder DEST, for a check that plants a fault in a
# copy and never touches the tree itself.
copy_tree() {
    mkdir "$2"
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 tar -cf - --ignore-failed-read 2>/dev/null) | tar -xf - -C "$2"
}
