#!/usr/bin/env bash
# export_helper_bench.sh PHOTO ROUNDS STAGE [BEFORE]: the export helper's time per photograph in
# its hidden session (one sender at a time, each correcting a fresh copy of PHOTO in place) beside
# the floor (djpeg | cjpeg -quality 92 of PHOTO), ImageMagick's -auto-level -auto-gamma and
# `lmv-correct --platform` of the same photograph, taking turns in each round; prints the medians,
# the ratios to the floor and to ImageMagick, the CPU seconds per photograph and the peak memory
# (MiB and as a multiple of PHOTO's decoded RGBA image). With BEFORE (another stage) its session
# and its --platform run in the same rounds too, and the ratios of STAGE to BEFORE are printed. A
# timed tool, not a test. The floor needs libjpeg-turbo-progs, ImageMagick imagemagick.
set -euo pipefail
if [ "$#" -ne 3 ] && [ "$#" -ne 4 ]; then
    echo "usage: export_helper_bench.sh PHOTO ROUNDS STAGE [BEFORE]" >&2
    exit 2
fi
photo=$(realpath "$1")
rounds=$2
stages=("$(realpath "$3")")
names=(after)
if [ "$#" -eq 4 ]; then
    stages+=("$(realpath "$4")")
    names+=(before)
fi
# The real ImageMagick when a wrapper stands first on PATH.
im=$(command -v convert-im6.q16 || command -v convert || true)
djpeg=$(command -v djpeg || true)
cjpeg=$(command -v cjpeg || true)
timer=/usr/bin/time
[ -x "$timer" ] || { echo "export_helper_bench.sh: needs /usr/bin/time (the time package)" >&2; exit 2; }
out=$(mktemp -d /tmp/export-helper-bench-XXXXXX)
sessions=()
cleanup() {
    for s in "${sessions[@]}"; do
        [ -n "$s" ] && kill "$s" 2> /dev/null || true
    done
    rm -rf "$out"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -1; }
# Runs a command under the timer: appends "wall cpu peakKiB" to the file $1.
timed() {
    local to=$1
    shift
    "$timer" -o "$out/time.txt" -f "%e %U %S %M" "$@" > /dev/null 2>&1 || return 1
    awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$out/time.txt" >> "$to"
}
# User and system CPU seconds of a process so far.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }

# Each stage's session has its own settings, data, usage events and temporary folder (so its own
# start-up lock and channel).
unset XDG_RUNTIME_DIR
for k in "${!stages[@]}"; do
    d="$out/${names[$k]}"
    mkdir -p "$d/config" "$d/data" "$d/cache" "$d/tmp"
    (
        export XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp"
        exec "${stages[$k]}/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9
    ) &
    sessions[$k]=$!
done
# Runs the export helper of stage k with its session's environment.
lr() {
    local k=$1
    shift
    local d="$out/${names[$k]}"
    XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp" \
        "${stages[$k]}/bin/LumivantOmnisLR" "$@"
}
# The first photograph also waits for the session to listen: it is not timed.
for k in "${!stages[@]}"; do
    cp -f "$photo" "$out/warm$k.jpg"
    lr "$k" "$out/warm$k.jpg" || { echo "export_helper_bench.sh: the session did not correct a photograph" >&2; exit 1; }
    : > "$out/lr$k.txt"; : > "$out/cpu$k.txt"; : > "$out/platform$k.txt"
done
: > "$out/im.txt"; : > "$out/floor.txt"

for i in $(seq "$rounds"); do
    for k in "${!stages[@]}"; do
        cp -f "$photo" "$out/p$i-$k.jpg"
        c=$(cpu "${sessions[$k]}")
        t=$(now)
        lr "$k" "$out/p$i-$k.jpg" || { echo "export_helper_bench.sh: round $i: status $?" >&2; exit 1; }
        echo "$(now) - $t" | bc >> "$out/lr$k.txt"
        echo "$(cpu "${sessions[$k]}") - $c" | bc >> "$out/cpu$k.txt"
        rm -f "$out/p$i-$k.jpg"
    done
    if [ -n "$djpeg" ] && [ -n "$cjpeg" ]; then
        timed "$out/floor.txt" sh -c '"$1" "$2" | "$3" -quality 92 > "$4"' sh "$djpeg" "$photo" "$cjpeg" "$out/floor.jpg"
    fi
    if [ -n "$im" ]; then
        timed "$out/im.txt" "$im" "$photo" -auto-level -auto-gamma -quality 92 "$out/im.jpg"
    fi
    for k in "${!stages[@]}"; do
        timed "$out/platform$k.txt" "${stages[$k]}/bin/lmv-correct" --platform "$photo" "$out/platform.jpg" ||
            { echo "export_helper_bench.sh: round $i: lmv-correct --platform failed" >&2; exit 1; }
    done
done
for k in "${!stages[@]}"; do
    peak[$k]=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/${sessions[$k]}/status")
    lr "$k" -s || true
    wait "${sessions[$k]}" || true
    sessions[$k]=
done

# The decoded RGBA image of PHOTO, MiB, from its JPEG header.
rgba=$(python3 - "$photo" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
i = 2
while i + 9 < len(data):
    marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
    if marker in (0xC0, 0xC1, 0xC2):
        h, w = struct.unpack(">HH", data[i + 5:i + 9])
        print(w * h * 4 / 1048576)
        break
    i += 2 + length
PY
)
col() { awk -v c="$1" '{ print $c }' "$2"; }
echo "$rounds rounds, medians; $(basename "$photo") (decoded RGBA ${rgba:-?} MiB); load average $(cut -d' ' -f1-3 /proc/loadavg)"
fm=; imm=
[ -s "$out/floor.txt" ] && fm=$(col 1 "$out/floor.txt" | median)
[ -s "$out/im.txt" ] && imm=$(col 1 "$out/im.txt" | median)
ratio() { [ -n "$2" ] && printf '%.2f' "$(echo "$1 / $2" | bc -l)" || printf '-'; }
xrgba() { [ -n "$rgba" ] && printf '%.2f' "$(echo "$1 / $rgba" | bc -l)" || printf '-'; }
printf '%-46s %8s %8s %6s %7s %9s %6s\n' command seconds "x floor" "x IM" "CPU s" "peak MiB" RGBA
row() {  # name seconds cpu peakMiB
    printf '%-46s %8.3f %8s %6s %7.2f %9.0f %6s\n' "$1" "$2" "$(ratio "$2" "$fm")" "$(ratio "$2" "$imm")" "$3" "$4" \
        "$(xrgba "$4")"
}
[ -n "$fm" ] && row "floor: djpeg | cjpeg -quality 92" "$fm" "$(col 2 "$out/floor.txt" | median)" \
    "$(echo "$(col 3 "$out/floor.txt" | largest) / 1024" | bc -l)"
[ -n "$imm" ] && row "ImageMagick -auto-level -auto-gamma" "$imm" "$(col 2 "$out/im.txt" | median)" \
    "$(echo "$(col 3 "$out/im.txt" | largest) / 1024" | bc -l)"
for k in "${!stages[@]}"; do
    lrm[$k]=$(median < "$out/lr$k.txt")
    cpum[$k]=$(median < "$out/cpu$k.txt")
    pm[$k]=$(col 1 "$out/platform$k.txt" | median)
    echo "${names[$k]}: ${stages[$k]}"
    row "  export helper, per photograph in its session" "${lrm[$k]}" "${cpum[$k]}" "${peak[$k]}"
    row "  lmv-correct --platform" "${pm[$k]}" "$(col 2 "$out/platform$k.txt" | median)" \
        "$(echo "$(col 3 "$out/platform$k.txt" | largest) / 1024" | bc -l)"
done
echo "(the session's CPU is per photograph, its peak that of the whole session)"
if [ "${#stages[@]}" -eq 2 ]; then
    printf 'after / before: export helper %.2f (CPU %.2f), lmv-correct --platform %.2f\n' \
        "$(echo "${lrm[0]} / ${lrm[1]}" | bc -l)" "$(echo "${cpum[0]} / ${cpum[1]}" | bc -l)" \
        "$(echo "${pm[0]} / ${pm[1]}" | bc -l)"
fi
