#!/usr/bin/env bash
# export_helper_bench.sh PHOTO ROUNDS STAGE: the export helper's time per photograph in its hidden
# session (one sender at a time, each correcting a fresh copy of PHOTO in place) beside ImageMagick's
# -auto-level -auto-gamma and `lmv-correct --platform` of the same photograph, taking turns in each
# round; prints the medians, the ratios to ImageMagick and the session's peak memory. A timed tool,
# not a test.
set -euo pipefail
if [ "$#" -ne 3 ]; then
    echo "usage: export_helper_bench.sh PHOTO ROUNDS STAGE" >&2
    exit 2
fi
photo=$(realpath "$1")
rounds=$2
stage=$(realpath "$3")
lr="$stage/bin/LumivantOmnisLR"
correct="$stage/bin/lmv-correct"
im=$(command -v convert || true)
out=$(mktemp -d /tmp/export-helper-bench-XXXXXX)
session=
cleanup() {
    [ -n "$session" ] && kill "$session" 2> /dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT

# The session's settings, data and usage events live in this run's folder.
mkdir -p "$out/config" "$out/data" "$out/cache" "$out/tmp"
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache" TMPDIR="$out/tmp"
export QT_QPA_PLATFORM=offscreen

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$lr" -p "Zentro '21" -q 0.9 &
session=$!
# The first photograph also waits for the session to listen: it is not timed.
cp -f "$photo" "$out/warm.jpg"
"$lr" "$out/warm.jpg" || { echo "export_helper_bench.sh: the session did not correct a photograph" >&2; exit 1; }

: > "$out/lr.txt"; : > "$out/im.txt"; : > "$out/platform.txt"
for i in $(seq "$rounds"); do
    cp -f "$photo" "$out/p$i.jpg"
    t=$(now)
    "$lr" "$out/p$i.jpg" || { echo "export_helper_bench.sh: round $i: status $?" >&2; exit 1; }
    echo "$(now) - $t" | bc >> "$out/lr.txt"
    rm -f "$out/p$i.jpg"
    if [ -n "$im" ]; then
        t=$(now)
        "$im" "$photo" -auto-level -auto-gamma -quality 92 "$out/im.jpg"
        echo "$(now) - $t" | bc >> "$out/im.txt"
    fi
    t=$(now)
    "$correct" --platform "$photo" "$out/platform.jpg" > /dev/null 2>&1
    echo "$(now) - $t" | bc >> "$out/platform.txt"
done
peak=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$session/status")
"$lr" -s || true
wait "$session" || true
session=

lrm=$(median < "$out/lr.txt")
pm=$(median < "$out/platform.txt")
echo "$rounds rounds, medians; $(basename "$photo"); load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %8.3f s\n' "export helper, per photograph in its session" "$lrm"
printf '%-44s %8.3f s\n' "lmv-correct --platform" "$pm"
if [ -n "$im" ]; then
    imm=$(median < "$out/im.txt")
    printf '%-44s %8.3f s\n' "ImageMagick -auto-level -auto-gamma" "$imm"
    printf 'export helper / ImageMagick: %.2f; lmv-correct --platform / ImageMagick: %.2f\n' \
        "$(echo "$lrm / $imm" | bc -l)" "$(echo "$pm / $imm" | bc -l)"
fi
echo "session peak: $peak MiB"
