#!/bin/bash
# A program that writes two files refuses two outputs that name one file, however it is spelled
# ("./", an absolute path, "..", a symbolic or a hard link), whether the file is there already or
# not: status 2, one line on the standard error, nothing written and nothing changed. Two outputs
# that are two files are both written.
#   two_outputs_test.sh <lmv-pshost> <plug-in> <photos>
set -u
pshost=$(realpath "$1")
plugin=$(realpath "$2")
photos=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fault() {
    echo "FAULT: $*"
    failures=$((failures + 1))
}
mkdir -p "$work/sub" "$work/logs"
cp "$photos/rocket.jpg" "$work/in.jpg"
cp "$photos/camera.png" "$work/earlier.png"

# check NAME COMMAND...: run in $work, the command must refuse and change nothing there.
check() {
    local name=$1
    shift
    local before
    before=$(cd "$work" && find . -path ./logs -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
    (cd "$work" && exec "$@") >"$work/logs/out" 2>"$work/logs/err"
    local rc=$?
    [ $rc -eq 2 ] || fault "$name: status $rc, not 2"
    [ "$(wc -l <"$work/logs/err")" -eq 1 ] || fault "$name: not one line on the standard error: $(cat "$work/logs/err")"
    grep -q "one file" "$work/logs/err" || fault "$name: the line does not say why: $(cat "$work/logs/err")"
    [ "$(cd "$work" && find . -path ./logs -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)" = "$before" ] ||
        fault "$name: files were written, changed or removed"
}

ln -s earlier.png "$work/link.png"
ln "$work/earlier.png" "$work/hard.png"
# The record and the picture: a new file, and an earlier output that must stay as it was.
for target in out.png earlier.png; do
    for spelling in "$target" "./$target" "$work/$target" "sub/../$target"; do
        check "lmv-pshost --record $spelling ... $target" \
            "$pshost" --plugin "$plugin" --play-info 0 --record "$spelling" in.jpg "$target"
        check "lmv-pshost --record $target ... $spelling" \
            "$pshost" --plugin "$plugin" --play-info 0 --record "$target" in.jpg "$spelling"
    done
done
for other in link.png hard.png; do
    check "lmv-pshost --record $other ... earlier.png" \
        "$pshost" --plugin "$plugin" --play-info 0 --record "$other" in.jpg earlier.png
done
[ -e "$work/out.png" ] && fault "a refused run left out.png"

# Two files: both written.
(cd "$work" && "$pshost" --plugin "$plugin" --play-info 0 --record sub/record.txt \
    in.jpg sub/out.png) >/dev/null 2>"$work/logs/err" || fault "two outputs that are two files: $(cat "$work/logs/err")"
[ -s "$work/sub/record.txt" ] || fault "no record written"
[ -s "$work/sub/out.png" ] || fault "no picture written"
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
echo "two outputs that name one file were refused"
