#!/bin/sh
# Generate, import, reopen and check, change one file, import again and check again. EXIF and
# thumbnails are reported as far as the readers deliver them; masters and keywords must be there.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" generate "$work/photos"
"$program" import "$work/cat" "$work/photos" | tee "$work/first.txt"
grep -q '^imported 3 ' "$work/first.txt"
"$program" check "$work/cat" "$work/photos" | tee "$work/check.txt"
grep -q '^checked 3 masters, .* 3 with keywords' "$work/check.txt"
"$program" import "$work/cat" "$work/photos" | tee "$work/again.txt"
grep -q '^imported 0 .* 3 unchanged' "$work/again.txt"
sleep 1
touch "$work/photos/photo01.tif"
"$program" import "$work/cat" "$work/photos" | tee "$work/changed.txt"
grep -q '^imported 1 .* 1 deported' "$work/changed.txt"
"$program" check "$work/cat" "$work/photos" | tee "$work/check2.txt"
grep -q '^checked 3 masters, .* 3 with keywords' "$work/check2.txt"
