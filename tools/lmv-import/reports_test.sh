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

# A version without a row in the metadata index counts none: the check adds nothing for it and
# succeeds (a count it cannot read is another matter). Its rows are taken out with the sqlite3
# program where there is one.
if command -v sqlite3 >/dev/null 2>&1; then
    cp -r "$work/cat" "$work/unindexed"
    sqlite3 "$work/unindexed/meta" "delete from Browse where childID = (select min(childID) from Browse)"
    total=$(sed -n 's/^checked .* \([0-9][0-9]*\) index rows$/\1/p' "$work/check.out")
    left=$(sqlite3 "$work/unindexed/meta" "select count(*) from Browse where coalesce(remove, 0) = 0")
    "$program" check "$work/unindexed" "$work/photos" >"$work/unindexed.out" 2>"$work/unindexed.err" ||
        fault "a version without index rows: status $?: $(cat "$work/unindexed.err")"
    grep -q "^checked 4 masters, .*, 4 versions, $left index rows$" "$work/unindexed.out" ||
        fault "a version without index rows: $(tail -1 "$work/unindexed.out") (of $total, $left left)"
    [ "$left" -lt "$total" ] || fault "no index rows were taken out"
fi

# A master counts with keywords only where one of its versions holds the import's keyword: not
# one whose version lost it (its other keyword is no import's), nor one without a version.
grep -q '^checked 4 masters, .*, 4 with keywords, ' "$work/check.out" || fault "check: not every master with keywords"
for how in keyword version; do
    rm -rf "$work/no$how"
    cp -r "$work/cat" "$work/no$how"
    python3 - "$work/no$how" "$how" <<'PY' || fault "no $how could be taken out"
import sqlite3, sys
cat, how = sys.argv[1], sys.argv[2]
base = sqlite3.connect(cat + "/base")
version, setting = base.execute("select v.id, v.settingID from Version v join MasterFile m on v.masterID = m.id "
                                "where m.filename = 'photo01.tif'").fetchone()
if how == "keyword":
    settings = sqlite3.connect(cat + "/settings")
    gone = settings.execute("delete from NewSettingsMulti where settingsID = ? and name = 'keywordlist' "
                            "and value = 'lmv-import'", (setting,)).rowcount
    settings.commit()
    sys.exit(0 if gone == 1 else 1)
base.execute("delete from Container where childID = ?", (version,))
base.execute("delete from Version where id = ?", (version,))
base.commit()
PY
    "$program" check "$work/no$how" "$work/photos" >"$work/no$how.out" 2>/dev/null || fault "without a $how: status $?"
    grep -q '^checked 4 masters, .*, 3 with keywords, ' "$work/no$how.out" ||
        fault "photo01.tif without its $how: $(tail -1 "$work/no$how.out")"
done

# A photograph damaged after its import (cut in half, its end marker put back): the check says
# which version could not be rendered, with the reader's reason, and ends with status 1.
cp "$work/photos/photo00.jpg" "$work/photo00.whole"
size=$(wc -c <"$work/photo00.whole")
{ head -c $((size / 2)) "$work/photo00.whole"; printf '\377\331'; } >"$work/photos/photo00.jpg"
"$program" check "$work/cat" "$work/photos" >"$work/damaged.out" 2>"$work/damaged.err"
rc=$?
[ $rc -eq 1 ] || fault "check of a damaged photograph: status $rc"
grep -Eq '^photo00\.jpg: version [0-9]+ at mip 2: [0-9]+x[0-9]+, tile [1-9][0-9]*: .*(damaged|truncated) JPEG' "$work/damaged.out" ||
    fault "check of a damaged photograph: \"$(grep '^photo00' "$work/damaged.out")\""
grep -q '1 versions could not be rendered' "$work/damaged.err" || fault "check of a damaged photograph: \"$(cat "$work/damaged.err")\""
cp "$work/photo00.whole" "$work/photos/photo00.jpg"

# A DNG cut short beside a good photograph: the good one is imported, the cut one refused.
mkdir "$work/cut"
cp "$work/photos/photo00.jpg" "$work/cut/"
head -c 3000 "$work/photos/photo03.dng" >"$work/cut/short.dng"
"$program" import "$work/cutcat" "$work/cut" >"$work/cut.out" 2>"$work/cut.err"
rc=$?
[ $rc -eq 1 ] || fault "a cut-off DNG: status $rc"
grep -Eq '^lmv-import: short\.dng: .+; not imported$' "$work/cut.err" || fault "a cut-off DNG: \"$(cat "$work/cut.err")\""
grep -q '^short.dng: master' "$work/cut.out" && fault "a cut-off DNG was imported as a master"
grep -q '^imported 1 file: .*, 1 not readable$' "$work/cut.out" || fault "a cut-off DNG: $(tail -1 "$work/cut.out")"
"$program" check "$work/cutcat" "$work/cut" >"$work/cutcheck.out" 2>/dev/null
grep -q '^checked 1 masters' "$work/cutcheck.out" || fault "the cut-off DNG's rows stayed: $(tail -1 "$work/cutcheck.out")"

# The same through the library's folder import job.
"$program" job "$work/jobcat" "$work/cut" >"$work/job.out" 2>"$work/job.err"
rc=$?
[ $rc -eq 1 ] || fault "a cut-off DNG in a job: status $rc"
grep -Eq "^lmv-import: short\.dng: .+; not imported\$" "$work/job.err" || fault "a cut-off DNG in a job: \"$(cat "$work/job.err")\""
grep -q '^import job done, 1 not readable$' "$work/job.out" || fault "a cut-off DNG in a job: $(cat "$work/job.out")"

# Files of a kind that is not read (camera raws no reader takes, a file without an extension) are
# each named and counted, in both modes; a sidecar or a note is passed over without a word.
mkdir "$work/kinds"
cp "$work/photos/photo00.jpg" "$work/kinds/"
for f in shot.3FR shot.ERF shot.X3F shot.KDC noext; do cp "$work/photos/photo03.dng" "$work/kinds/$f"; done
echo "a note" >"$work/kinds/notes.txt"
"$program" import "$work/kindcat" "$work/kinds" >"$work/kinds.out" 2>"$work/kinds.err"
rc=$?
[ $rc -eq 1 ] || fault "kinds: a run that left files out ended with status $rc"
"$program" job "$work/kindjob" "$work/kinds" >"$work/kindjob.out" 2>"$work/kindjob.err"
rc=$?
[ $rc -eq 1 ] || fault "kinds in a job: a run that left files out ended with status $rc"
for mode in kinds kindjob; do
    for f in 3FR ERF X3F KDC; do
        grep -qx "lmv-import: shot\.$f: files of this kind (\.$f) are not read; not imported" "$work/$mode.err" ||
            fault "$mode: shot.$f not named: $(cat "$work/$mode.err")"
    done
    grep -qx "lmv-import: noext: a file without an extension is not read (the extension says what kind of file it is); not imported" \
        "$work/$mode.err" || fault "$mode: the file without an extension not named: $(cat "$work/$mode.err")"
    grep -q "notes.txt" "$work/$mode.err" && fault "$mode: a note was named"
    [ "$(wc -l <"$work/$mode.err")" -eq 5 ] || fault "$mode: $(wc -l <"$work/$mode.err") lines: $(cat "$work/$mode.err")"
done
grep -q '^imported 1 file: .*, 5 of a kind that is not read$' "$work/kinds.out" || fault "kinds: $(tail -1 "$work/kinds.out")"
grep -q '^import job done, 5 of a kind that is not read$' "$work/kindjob.out" || fault "kinds in a job: $(cat "$work/kindjob.out")"

# A maker name damaged into bytes that are no text is printed escaped, in both modes.
mkdir "$work/make"
"$program" generate "$work/makegen" >/dev/null 2>&1
python3 - "$work/makegen/photo03.dng" "$work/make/bad.CR2" <<'PY' || fault "no damaged maker name could be written"
import sys
b = open(sys.argv[1], "rb").read()
at = b.index(b"Lumivant\0")
open(sys.argv[2], "wb").write(b[:at] + b"y\xff|\x81AX\x01q" + b[at + 8:])
PY
"$program" import "$work/makecat" "$work/make" >/dev/null 2>"$work/make.err"
"$program" job "$work/makejob" "$work/make" >/dev/null 2>>"$work/make.err"
[ "$(grep -c 'y\\xef\\xbf\\xbd|\\xef\\xbf\\xbdAX\\x01q' "$work/make.err")" -eq 2 ] ||
    fault "a damaged maker name is not escaped: $(cat -A "$work/make.err")"
LC_ALL=C grep -q "$(printf '[\001\200-\377]')" "$work/make.err" && fault "raw bytes of a maker name printed: $(cat -A "$work/make.err")"

# The reasons are lmv-develop's: an empty raw file is empty, a raw of another kind says what it is.
mkdir "$work/reasons"
: >"$work/reasons/empty.CR2"
cp "$work/photos/photo03.dng" "$work/reasons/dng.CR2"
"$program" import "$work/reasoncat" "$work/reasons" >/dev/null 2>"$work/reasons.err"
grep -qx "lmv-import: empty.CR2: the file is empty; not imported" "$work/reasons.err" ||
    fault "an empty raw file: $(cat "$work/reasons.err")"
grep -qx "lmv-import: dng.CR2: it cannot be developed: it is a DNG file (.*); not imported" "$work/reasons.err" ||
    fault "a DNG named .CR2: $(cat "$work/reasons.err")"

# A name of a kind that is not read is said as it is: blanks and punctuation stay, only bytes that
# are no printable text are escaped.
mkdir "$work/oddnames"
printf 'card' >"$work/oddnames/card file (copy)"
printf 'x' >"$work/oddnames/$(printf 'tab\tshot.x3f')"
"$program" import "$work/oddcat" "$work/oddnames" >/dev/null 2>"$work/oddnames.err"
grep -qx "lmv-import: card file (copy): a file without an extension is not read (.*); not imported" "$work/oddnames.err" ||
    fault "a name with blanks: $(cat -A "$work/oddnames.err")"
grep -qx 'lmv-import: tab\\x09shot\.x3f: files of this kind (.x3f) are not read; not imported' "$work/oddnames.err" ||
    fault "a name with a tab: $(cat -A "$work/oddnames.err")"

# A damaged job database is named and called damaged, and left as it is.
"$program" job "$work/damaged" "$work/cut" >/dev/null 2>&1
db="$work/damaged/home/rootdb"
[ -s "$db" ] || fault "no job database was made"
for how in garbage start; do
    if [ $how = garbage ]; then head -c 8192 /dev/urandom >"$db"; else printf 'x%.0s' $(seq 100) | dd of="$db" conv=notrunc status=none; fi
    before=$(sha256sum "$db")
    "$program" job "$work/damaged" "$work/cut" >/dev/null 2>"$work/damaged.err"
    rc=$?
    [ $rc -eq 1 ] || fault "a job database damaged ($how): status $rc"
    grep -qx "lmv-import: the job database '$db' is damaged: .*; it was left as it is" "$work/damaged.err" ||
        fault "a job database damaged ($how): \"$(cat "$work/damaged.err")\""
    [ "$(wc -l <"$work/damaged.err")" -eq 1 ] || fault "a job database damaged ($how): not one line"
    [ "$(sha256sum "$db")" = "$before" ] || fault "a job database damaged ($how): changed"
done

# Usage errors: status 2, one line; an unknown option is named.
"$program" --bogus-option a b 2>&1 >/dev/null | grep -q "^lmv-import: unknown option '--bogus-option' (usage: " ||
    fault "an unknown option is not named"
for args in "--bogus-option" "" "import onlyone" "frob a b"; do
    # shellcheck disable=SC2086
    "$program" $args >/dev/null 2>"$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] || fault "'$args': status $rc"
    [ "$(wc -l <"$work/usage.err")" -eq 1 ] || fault "'$args': $(wc -l <"$work/usage.err") lines on the standard error"
done
# "--" ends the options: a folder whose name starts with a dash is imported.
mkdir "$work/-dashed"
cp "$work/photos/photo00.jpg" "$work/-dashed/"
(cd "$work" && "$program" import -- dashcat -dashed) >"$work/dash.out" 2>"$work/dash.err" || fault "import -- ...: status $?"
grep -q '^imported 1 file: ' "$work/dash.out" || fault "import -- ...: $(cat "$work/dash.out" "$work/dash.err")"

# Names holding a newline stay on their one line, escaped, on both outputs.
mkdir "$work/lines"
cp "$work/photos/photo00.jpg" "$work/lines/new
line.jpg"
head -c 3000 "$work/photos/photo03.dng" >"$work/lines/cut
short.dng"
"$program" import "$work/linecat" "$work/lines" >"$work/lines.out" 2>"$work/lines.err"
grep -q '^new\\x0aline\.jpg: master ' "$work/lines.out" || fault "a newline in a name: $(cat -A "$work/lines.out")"
grep -q '^line' "$work/lines.out" && fault "a name's newline broke the output's line"
grep -Eq '^lmv-import: cut\\x0ashort\.dng: .+; not imported$' "$work/lines.err" ||
    fault "a newline in a refused name: $(cat -A "$work/lines.err")"
[ "$(wc -l <"$work/lines.err")" -eq 1 ] || fault "a newline in a refused name: not one line: $(cat -A "$work/lines.err")"

# Names in other scripts are said as they are, on both outputs and in every line that names a file;
# only what is no text is escaped.
mkdir "$work/scripts"
cp "$work/photos/photo00.jpg" "$work/scripts/Ωραία σκηνή.jpg"
cp "$work/photos/photo00.jpg" "$work/scripts/café.jpg"
printf 'x' >"$work/scripts/снимок.x3f"
mkfifo "$work/scripts/κανάλι.jpg"
"$program" import "$work/scriptcat" "$work/scripts" >"$work/scripts.out" 2>"$work/scripts.err"
grep -q '^Ωραία σκηνή\.jpg: master ' "$work/scripts.out" || fault "a Greek name: $(cat "$work/scripts.out")"
grep -q '^café\.jpg: master ' "$work/scripts.out" || fault "an accented name: $(cat "$work/scripts.out")"
grep -qx 'lmv-import: снимок\.x3f: files of this kind (.x3f) are not read; not imported' "$work/scripts.err" ||
    fault "a Cyrillic name refused: $(cat "$work/scripts.err")"
grep -qx 'lmv-import: κανάλι\.jpg: it is a FIFO, not a regular file; skipped, not imported' "$work/scripts.err" ||
    fault "a Greek FIFO skipped: $(cat "$work/scripts.err")"

# Bad input: status 1.
"$program" check "$work/nowhere" "$work/photos" >/dev/null 2>&1
rc=$?
[ $rc -eq 1 ] || fault "a catalogue that does not exist: status $rc"

[ $failures -eq 0 ] || { echo "$failures faults"; exit 1; }
echo "lmv-import reports sizes, thumbnails and refusals"
