#!/bin/sh
# Generate, import, reopen and check, change one file, import again and check again. EXIF and
# thumbnails are reported as far as the readers deliver them, and the DNG file is counted once a
# reader family takes its camera; the JPEG and TIFF masters and their keywords must be there.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" generate "$work/photos"
"$program" import "$work/cat" "$work/photos" | tee "$work/first.txt"
grep -Eq '^imported (3|4) ' "$work/first.txt"
"$program" check "$work/cat" "$work/photos" | tee "$work/check.txt"
grep -Eq '^checked (3|4) masters, .* (3|4) with keywords' "$work/check.txt"
"$program" import "$work/cat" "$work/photos" | tee "$work/again.txt"
grep -Eq '^imported 0 .* (3|4) unchanged' "$work/again.txt"
# An hour ahead of now: changed and newer, however fast this ran and whatever the clock's step.
touch -d "@$(($(date +%s) + 3600))" "$work/photos/photo01.tif"
"$program" import "$work/cat" "$work/photos" | tee "$work/changed.txt"
grep -Eq '^imported 1 .* 1 re-imported, (2|3) unchanged' "$work/changed.txt"
"$program" check "$work/cat" "$work/photos" | tee "$work/check2.txt"
grep -Eq '^checked (3|4) masters, .* (3|4) with keywords' "$work/check2.txt"
# A name that is not valid UTF-8 is reported, not left out in silence; the others still import.
"$program" --help | grep -q '^usage: lmv-import'
printf 'x' >"$work/photos/$(printf 'caf\351.jpg')"
# The run left a file out: status 1.
rc=0
"$program" import "$work/cat" "$work/photos" >"$work/odd.txt" 2>"$work/odd.err" || rc=$?
[ $rc -eq 1 ]
grep -q 'caf\\xe9.jpg: the name is not valid UTF-8' "$work/odd.err"
grep -Eq '^imported 0 .* 1 not imported for their names' "$work/odd.txt"
# The library's folder import job names them too (in subfolders as well) and counts them.
mkdir -p "$work/photos/sub"
cp "$work/photos/photo00.jpg" "$work/photos/sub/$(printf 'd\377.jpg')"
rc=0
"$program" job "$work/jobcat" "$work/photos" >"$work/job.txt" 2>"$work/job.err" || rc=$?
[ $rc -eq 1 ]
# Named below the folder given, as the import names them.
grep -qx 'lmv-import: caf\\xe9.jpg: the name is not valid UTF-8 and cannot be kept exactly; not imported' "$work/job.err"
grep -qx 'lmv-import: sub/d\\xff.jpg: the name is not valid UTF-8 and cannot be kept exactly; not imported' "$work/job.err"
grep -q '^import job done, 2 not imported for their names' "$work/job.txt"
