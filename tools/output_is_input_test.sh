#!/bin/bash
# Every program that writes a file it was given refuses an output that is one of its inputs,
# however it is spelled (the same name, "./", an absolute path, "..", a symbolic or a hard link):
# status 2, one line on the standard error, the input byte for byte as it was and nothing left
# beside it. The same programs still write an output that is another file.
#   output_is_input_test.sh <stage/bin> <plug-in> <photos>
set -u
bin=$(realpath "$1")
plugin=$(realpath "$2")
photos=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fault() {
    echo "FAULT: $*"
    failures=$((failures + 1))
}

"$bin/lmv-develop" generate "$work/original.dng" >/dev/null 2>&1 || { echo "no DNG"; exit 1; }
mkdir -p "$work/sub" "$work/report" "$work/logs"
for p in astronaut.png camera.png chelsea.png coffee.png rocket.jpg; do cp "$photos/$p" "$work/report/"; done
# The inputs and their other names afresh for every run: a run that wrote over one changes them.
fixtures() {
    rm -f "$work/in.dng" "$work/in.jpg" "$work/link.dng" "$work/link.jpg" "$work/hard.jpg"
    cp "$work/original.dng" "$work/in.dng"
    cp "$photos/rocket.jpg" "$work/in.jpg"
    ln -s in.dng "$work/link.dng"
    ln -s in.jpg "$work/link.jpg"
    ln "$work/in.jpg" "$work/hard.jpg"
    cp "$photos/camera.png" "$work/report/camera.png"
}

# check NAME INPUT COMMAND...: the command (run in $work) must refuse and leave INPUT as it was.
check() {
    local name=$1 input=$2
    shift 2
    fixtures
    local before
    before=$(sha256sum "$input" | cut -d' ' -f1)
    local listing
    listing=$(ls -A "$work" "$work/report" | sort)
    # A run that went on would show the plug-in's window and wait, until the test's own limit.
    (cd "$work" && exec "$@") >"$work/logs/out" 2>"$work/logs/err"
    local rc=$?
    [ $rc -eq 2 ] || fault "$name: status $rc, not 2"
    [ "$(wc -l <"$work/logs/err")" -eq 1 ] || fault "$name: not one line on the standard error: $(cat "$work/logs/err")"
    [ "$(sha256sum "$input" | cut -d' ' -f1)" = "$before" ] || fault "$name: the input was changed"
    [ "$(ls -A "$work" "$work/report" | sort)" = "$listing" ] || fault "$name: files were added or removed"
}

for spelling in in.dng ./in.dng "$work/in.dng" sub/../in.dng link.dng; do
    check "lmv-develop in.dng $spelling" "$work/in.dng" "$bin/lmv-develop" in.dng "$spelling" 2
done
check "lmv-develop absolute input" "$work/in.dng" "$bin/lmv-develop" "$work/in.dng" ./in.dng 2
for spelling in in.jpg ./in.jpg "$work/in.jpg" sub/../in.jpg link.jpg hard.jpg; do
    check "lmv-correct in.jpg $spelling" "$work/in.jpg" "$bin/lmv-correct" in.jpg "$spelling"
    check "lmv-correct --platform in.jpg $spelling" "$work/in.jpg" "$bin/lmv-correct" --platform in.jpg "$spelling"
    check "lmv-pshost in.jpg $spelling" "$work/in.jpg" "$bin/lmv-pshost" --plugin "$plugin" in.jpg "$spelling"
    check "lmv-pshost --record $spelling" "$work/in.jpg" "$bin/lmv-pshost" --plugin "$plugin" --record "$spelling" \
        in.jpg "$work/sub/out.png"
done
check "quality_report --detail on a photograph" "$work/report/camera.png" \
    "$bin/quality_report" --photos report --only camera.png --detail ./report/camera.png

# Another file is written as before.
fixtures
(cd "$work" && "$bin/lmv-develop" in.dng ./sub/in.tif 2) >/dev/null 2>&1 || fault "lmv-develop to another file failed"
[ -s "$work/sub/in.tif" ] || fault "lmv-develop wrote no TIFF"
(cd "$work" && "$bin/lmv-correct" in.jpg ./sub/in.jpg) >/dev/null 2>&1 || fault "lmv-correct to another file failed"
cmp -s "$work/in.jpg" "$work/sub/in.jpg" && fault "lmv-correct wrote the input unchanged"
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
echo "every output that names an input was refused"
