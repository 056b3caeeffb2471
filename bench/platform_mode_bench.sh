#!/usr/bin/env bash
# platform_mode_bench.sh [--photo FILE]... ROUNDS STAGE [BEFORE]
#
# `lmv-correct --platform` of STAGE (and of BEFORE, another stage) beside the floor
# (djpeg | cjpeg -quality 92 of the same file) and ImageMagick's -auto-level -auto-gamma, all
# taking turns in each round, the stages changing places every round. The photographs are those
# of export_helper_bench.sh (made by STAGE's make-bench-photo: coffee, chelsea and rocket at
# 6000 x 4000, astronaut at 4900 x 4900, chelsea carrying the common sRGB profile, rocket carrying
# the stage's Adobe RGB one, coffee at 4240 x 2832), or the --photo files. Prints per photograph
# the medians of wall and CPU seconds and the ratios to the floor, ImageMagick's ratio to each
# stage, the load average of every round, and with BEFORE whether each output is byte for byte
# BEFORE's and the ratios of STAGE to BEFORE. A timed tool, not a test.
set -euo pipefail
usage="usage: platform_mode_bench.sh [--photo FILE]... ROUNDS STAGE [BEFORE]"
given=()
while [ "$#" -gt 0 ]; do
    case $1 in
    --photo) [ "$#" -ge 2 ] || { echo "$usage" >&2; exit 2; }; given+=("$(realpath "$2")"); shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "platform_mode_bench.sh: unknown option '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ "$#" -ne 2 ] && [ "$#" -ne 3 ]; then
    echo "$usage" >&2
    exit 2
fi
rounds=$1
stages=("$(realpath "$2")")
names=(after)
if [ "$#" -eq 3 ]; then
    stages+=("$(realpath "$3")")
    names+=(before)
fi
im=$(command -v convert-im6.q16 || command -v magick || command -v convert || true)
djpeg=$(command -v djpeg || true)
cjpeg=$(command -v cjpeg || true)
timer=/usr/bin/time
[ -x "$timer" ] || { echo "platform_mode_bench.sh: needs /usr/bin/time (the time package)" >&2; exit 2; }
[ -n "$djpeg" ] && [ -n "$cjpeg" ] || { echo "platform_mode_bench.sh: needs djpeg and cjpeg" >&2; exit 2; }
command -v bc > /dev/null || { echo "platform_mode_bench.sh: needs bc" >&2; exit 2; }
out=$(mktemp -d /tmp/platform-mode-bench-XXXXXX)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/bench_photos.sh"
photos=()
if [ "${#given[@]}" -gt 0 ]; then
    photos=("${given[@]}")
else
    maker=${LMV_MAKE_BENCH_PHOTO:-${stages[0]}/../bench/make-bench-photo}
    data=$(cd "$(dirname "$0")/../testdata/photos" && pwd)
    [ -x "$maker" ] || { echo "platform_mode_bench.sh: build make-bench-photo (or set LMV_MAKE_BENCH_PHOTO)" >&2; exit 2; }
    make_bench_photos platform_mode_bench.sh "$maker" "$data" "${stages[0]}" "$out"
fi

export QT_QPA_PLATFORM=offscreen
# Each stage's settings, data and temporary files of its own.
for k in "${!stages[@]}"; do
    mkdir -p "$out/${names[$k]}/config" "$out/${names[$k]}/data" "$out/${names[$k]}/cache" "$out/${names[$k]}/tmp"
done
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# "wall cpu" of a command under the timer (the wall clock read around it: the timer's own is in
# hundredths), or nothing when it failed.
timed() {
    local t0 t1
    t0=$(date +%s.%N)
    "$timer" -o "$out/time.txt" -f "%U %S" "$@" > /dev/null 2>&1 || return 1
    t1=$(date +%s.%N)
    awk -v w="$(echo "$t1 - $t0" | bc)" '{ printf "%.4f %.3f\n", w, $1 + $2 }' "$out/time.txt"
}
platform() {
    local k=$1 photo=$2 d="$out/${names[$1]}"
    XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp" \
        LD_LIBRARY_PATH="${stages[$k]}/lib/lumivant" timed "${stages[$k]}/bin/lmv-correct" --platform "$photo" \
        "$out/platform$k.jpg"
}
order() { if [ "$(($1 % 2))" = 1 ]; then echo "${!stages[@]}"; else echo "${!stages[@]}" | rev; fi; }
fail() { echo "platform_mode_bench.sh: round $1: $2 failed on $(basename "$3")" >&2; exit 1; }

# rows: photo-index command stage wall cpu
: > "$out/rows"
: > "$out/sums"
loads=()
for i in $(seq "$rounds"); do
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
    for j in "${!photos[@]}"; do
        p=${photos[$j]}
        r=$(timed sh -c '"$1" "$2" | "$3" -quality 92 > "$4"' sh "$djpeg" "$p" "$cjpeg" "$out/floor.jpg") ||
            fail "$i" floor "$p"
        echo "$j floor 0 $r" >> "$out/rows"
        if [ -n "$im" ]; then
            r=$(timed "$im" "$p" -auto-level -auto-gamma -quality 92 "$out/im.jpg") || fail "$i" ImageMagick "$p"
            echo "$j im 0 $r" >> "$out/rows"
        fi
        for k in $(order "$i"); do
            r=$(platform "$k" "$p") || fail "$i" "--platform (${names[$k]})" "$p"
            echo "$j platform $k $r" >> "$out/rows"
            echo "$j $k $(md5sum < "$out/platform$k.jpg" | cut -d' ' -f1)" >> "$out/sums"
        done
    done
done
loads+=("$(cut -d' ' -f1 /proc/loadavg)")

fig() { awk -v j="$1" -v cmd="$2" -v k="$3" -v c="$4" '(j == "*" || $1 == j) && $2 == cmd && $3 == k { print $c }' \
            "$out/rows" | median; }
div() { if [ -n "$1" ] && [ -n "$2" ]; then printf '%.2f' "$(echo "$1 / $2" | bc -l)"; else printf -- '-'; fi; }
echo "$rounds rounds, medians; $(nproc) cores; load average (1 min) at each round: ${loads[*]}"
for k in "${!stages[@]}"; do
    echo "${names[$k]}: ${stages[$k]}"
done
printf '%-14s %7s %6s | %-6s %7s %7s %6s %6s\n' photograph floor "CPU s" "" --platform "x floor" "CPU s" "IM /"
for j in "${!photos[@]}"; do
    f=$(fig "$j" floor 0 4)
    fc=$(fig "$j" floor 0 5)
    imw=$(fig "$j" im 0 4)
    for k in "${!stages[@]}"; do
        pw=$(fig "$j" platform "$k" 4)
        pc=$(fig "$j" platform "$k" 5)
        printf '%-14s %7.3f %6.2f | %-6s %7.3f %7s %6.2f %6s\n' "$(basename "${photos[$j]}" .jpg)" "$f" "$fc" \
            "${names[$k]}" "$pw" "$(div "$pw" "$f")" "$pc" "$(div "$imw" "$pw")"
    done
done
if [ "${#stages[@]}" -eq 2 ]; then
    same=0 differ=()
    for j in "${!photos[@]}"; do
        a=$(awk -v j="$j" '$1 == j && $2 == 0 { print $3 }' "$out/sums" | sort -u)
        b=$(awk -v j="$j" '$1 == j && $2 == 1 { print $3 }' "$out/sums" | sort -u)
        if [ -n "$a" ] && [ "$a" = "$b" ]; then same=$((same + 1)); else differ+=("$(basename "${photos[$j]}" .jpg)"); fi
    done
    echo "outputs: byte for byte those of before on $same of ${#photos[@]} photographs${differ[*]:+; differ: ${differ[*]}}"
    printf 'after / before, all photographs: wall %s, CPU %s\n' \
        "$(div "$(fig '*' platform 0 4)" "$(fig '*' platform 1 4)")" "$(div "$(fig '*' platform 0 5)" "$(fig '*' platform 1 5)")"
fi
echo "load average now $(cut -d' ' -f1-3 /proc/loadavg)"
