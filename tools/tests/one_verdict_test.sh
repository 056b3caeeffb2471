#!/bin/bash
# One verdict on a photograph in every program: copies of a sound JPEG and TIFF damaged in each
# phase a reader judges before it decodes (the profile's chunks, the profile, EXIF and directory
# loops and places, entries of no type, the file cut short) are refused by lmv-correct in both
# modes and by lmv-import in both modes, and the sound ones are taken by all four.
#   one_verdict_test.sh <lmv-correct> <lmv-import> <rocket.jpg>
set -u
correct=$1
import=$2
source=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/xdg XDG_DATA_HOME=$work/xdg XDG_CACHE_HOME=$work/xdg
python3 "$here/make_phase_damage.py" "$source" "$work/set" || { echo "FAULT: no damaged set"; exit 1; }
failures=0
for f in "$work"/set/*; do
    name=$(basename "$f")
    verdicts=""
    "$correct" "$f" "$work/out.png" >/dev/null 2>"$work/err" && verdicts+=T || verdicts+=R
    "$correct" --platform "$f" "$work/out.png" >/dev/null 2>>"$work/err" && verdicts+=T || verdicts+=R
    for mode in import job; do
        rm -rf "$work/folder" "$work/cat"
        mkdir "$work/folder"
        cp "$f" "$work/folder/"
        "$import" $mode "$work/cat" "$work/folder" >/dev/null 2>>"$work/err" && verdicts+=T || verdicts+=R
    done
    case $name in
    sound-*) want=TTTT ;;
    *) want=RRRR ;;
    esac
    if [ "$verdicts" != "$want" ]; then
        echo "FAULT: $name: $verdicts (lmv-correct, --platform, lmv-import, job) where $want: $(head -c 600 "$work/err")"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "every program gave every file the same verdict"
exit $((failures > 0))
