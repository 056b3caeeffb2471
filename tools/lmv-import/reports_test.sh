#!/bin/sh
# What an import and a check report: every generated photograph with its real size and a
# thumbnail, a check that renders each version, nothing on the standard error; a cut-off DNG
# named with its reason, no master and status 1; a usage error status 2 with one line.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fault() { echo "FAULT: $*"; failures=$((failures + 1)); }

"$program" generate "$work/photos" || fault "generate failed"
"$program" import "$work/cat" "$work/photos" >"$work/import.out" 2>"$work/import.err" || fault "import: status $?"
cat "$work/import.out"
for f in photo00.jpg photo01.tif photo02.jpg photo03.dng; do
    line=$(grep "^$f: master " "$work/import.out")
    echo "$line" | grep -Eq ', [1-9][0-9]*x[1-9][0-9]*, ' || fault "$f: no size in \"$line\""
    echo "$line" | grep -Eq ', thumbnail$' || fault "$f: no thumbnail in \"$line\""
done
"$program" check "$work/cat" "$work/photos" >"$work/check.out" 2>"$work/check.err" || fault "check: status $?"
cat "$work/check.out"
[ "$(grep -c ' at mip 2: [1-9][0-9]*x[1-9][0-9]*, tile 0$' "$work/check.out")" -eq 4 ] || fault "check: not every version rendered"
grep -q '^checked 4 masters, 4 with EXIF, 4 with thumbnails' "$work/check.out" || fault "check: $(tail -1 "$work/check.out")"
for run in import check; do
    # Qt's note on a missing XDG_RUNTIME_DIR comes from the environment, not from the import.
    grep -v '^QStandardPaths: ' "$work/$run.err" >"$work/$run.rest"
    [ -s "$work/$run.rest" ] && fault "$run wrote to the standard error: $(head -3 "$work/$run.rest")"
done

# A DNG cut short beside a good photograph: the good one is imported, the cut one refused.
mkdir "$work/cut"
cp "$work/photos/photo00.jpg" "$work/cut/"
head -c 3000 "$work/photos/photo03.dng" >"$work/cut/short.dng"
"$program" import "$work/cutcat" "$work/cut" >"$work/cut.out" 2>"$work/cut.err"
rc=$?
[ $rc -eq 1 ] || fault "a cut-off DNG: status $rc"
grep -Eq '^lmv-import: short\.dng: .+; not imported$' "$work/cut.err" || fault "a cut-off DNG: \"$(cat "$work/cut.err")\""
grep -q '^short.dng: master' "$work/cut.out" && fault "a cut-off DNG was imported as a master"
grep -q '^imported 1 files: .*, 1 not readable$' "$work/cut.out" || fault "a cut-off DNG: $(tail -1 "$work/cut.out")"
"$program" check "$work/cutcat" "$work/cut" >"$work/cutcheck.out" 2>/dev/null
grep -q '^checked 1 masters' "$work/cutcheck.out" || fault "the cut-off DNG's rows stayed: $(tail -1 "$work/cutcheck.out")"

# The same through the library's folder import job.
"$program" job "$work/jobcat" "$work/cut" >"$work/job.out" 2>"$work/job.err"
rc=$?
[ $rc -eq 1 ] || fault "a cut-off DNG in a job: status $rc"
grep -Eq "^lmv-import: .*/cut/short\.dng: .+; not imported\$" "$work/job.err" || fault "a cut-off DNG in a job: \"$(cat "$work/job.err")\""
grep -q '^import job done, 1 not readable$' "$work/job.out" || fault "a cut-off DNG in a job: $(cat "$work/job.out")"

# Usage errors: status 2, one line.
for args in "--bogus-option" "" "import onlyone" "frob a b"; do
    # shellcheck disable=SC2086
    "$program" $args >/dev/null 2>"$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] || fault "'$args': status $rc"
    [ "$(wc -l <"$work/usage.err")" -eq 1 ] || fault "'$args': $(wc -l <"$work/usage.err") lines on the standard error"
done
# Bad input: status 1.
"$program" check "$work/nowhere" "$work/photos" >/dev/null 2>&1
rc=$?
[ $rc -eq 1 ] || fault "a catalogue that does not exist: status $rc"

[ $failures -eq 0 ] || { echo "$failures faults"; exit 1; }
echo "lmv-import reports sizes, thumbnails and refusals"
