#!/usr/bin/env bash
# export_helper_bench.sh PHOTO ROUNDS STAGE [BEFORE]: the export helper's time per photograph in
# its hidden session (one sender at a time, each correcting a fresh copy of PHOTO in place) beside
# ImageMagick's -auto-level -auto-gamma and `lmv-correct --platform` of the same photograph, taking
# turns in each round; prints the medians, the ratios to ImageMagick, the session's CPU time per
# photograph and its peak memory. With BEFORE (another stage) its session and its --platform run
# in the same rounds too, and the ratios of STAGE to BEFORE are printed. A timed tool, not a test.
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
im=$(command -v convert || true)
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
# User and system CPU seconds of a process so far.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }

# Each stage's session has its own settings, data, usage events and temporary folder (so its own
# start-up lock and channel).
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
: > "$out/im.txt"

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
    if [ -n "$im" ]; then
        t=$(now)
        "$im" "$photo" -auto-level -auto-gamma -quality 92 "$out/im.jpg"
        echo "$(now) - $t" | bc >> "$out/im.txt"
    fi
    for k in "${!stages[@]}"; do
        t=$(now)
        "${stages[$k]}/bin/lmv-correct" --platform "$photo" "$out/platform.jpg" > /dev/null 2>&1
        echo "$(now) - $t" | bc >> "$out/platform$k.txt"
    done
done
for k in "${!stages[@]}"; do
    peak[$k]=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/${sessions[$k]}/status")
    lr "$k" -s || true
    wait "${sessions[$k]}" || true
    sessions[$k]=
done

echo "$rounds rounds, medians; $(basename "$photo"); load average $(cut -d' ' -f1-3 /proc/loadavg)"
imm=
[ -n "$im" ] && imm=$(median < "$out/im.txt")
for k in "${!stages[@]}"; do
    lrm[$k]=$(median < "$out/lr$k.txt")
    cpum[$k]=$(median < "$out/cpu$k.txt")
    pm[$k]=$(median < "$out/platform$k.txt")
    echo "${names[$k]}: ${stages[$k]}"
    printf '  %-44s %8.3f s (session CPU %.2f s)\n' "export helper, per photograph in its session" "${lrm[$k]}" "${cpum[$k]}"
    printf '  %-44s %8.3f s\n' "lmv-correct --platform" "${pm[$k]}"
    if [ -n "$imm" ]; then
        printf '  export helper / ImageMagick: %.2f; lmv-correct --platform / ImageMagick: %.2f\n' \
            "$(echo "${lrm[$k]} / $imm" | bc -l)" "$(echo "${pm[$k]} / $imm" | bc -l)"
    fi
    echo "  session peak: ${peak[$k]} MiB"
done
[ -n "$imm" ] && printf '%-46s %8.3f s\n' "ImageMagick -auto-level -auto-gamma" "$imm"
if [ "${#stages[@]}" -eq 2 ]; then
    printf 'after / before: export helper %.2f (CPU %.2f), lmv-correct --platform %.2f\n' \
        "$(echo "${lrm[0]} / ${lrm[1]}" | bc -l)" "$(echo "${cpum[0]} / ${cpum[1]}" | bc -l)" \
        "$(echo "${pm[0]} / ${pm[1]}" | bc -l)"
fi
