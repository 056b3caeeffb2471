#!/usr/bin/env bash
# work_threads_bench.sh ROUNDS STAGE BEFORE PHOTO...
#
# Threads started by one `lmv-correct` (and `lmv-correct --platform`) of each photograph, counted
# by strace (clone and clone3 calls), for STAGE and BEFORE, and by the export session over each
# request after a first one (with the output's checksum); then both stages' wall and CPU seconds
# per photograph taking turns in each round, their medians with the load average beside them, and
# whether each output is byte for byte BEFORE's. A timed tool, not a test.
set -euo pipefail
usage="usage: work_threads_bench.sh ROUNDS STAGE BEFORE PHOTO..."
[ "$#" -ge 4 ] || { echo "$usage" >&2; exit 2; }
rounds=$1
stages=("$(realpath "$2")" "$(realpath "$3")")
names=(after before)
shift 3
photos=()
for p in "$@"; do photos+=("$(realpath "$p")"); done
timer=/usr/bin/time
[ -x "$timer" ] || { echo "work_threads_bench.sh: needs /usr/bin/time (the time package)" >&2; exit 2; }
out=$(mktemp -d /tmp/work-threads-bench-XXXXXX)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The command line of one correction: stage, mode ("" or --platform), photograph, output.
command_of() { cmd=(env LD_LIBRARY_PATH="$1/lib/lumivant" "$1/bin/lmv-correct" ${2:+"$2"} "$3" "$4"); }

if command -v strace > /dev/null; then
    echo "threads started per run (clone/clone3), load $(load)"
    printf '%-28s %-10s %8s %8s\n' photo mode after before
    for p in "${photos[@]}"; do
        for mode in "" --platform; do
            counts=()
            for k in 0 1; do
                command_of "${stages[$k]}" "$mode" "$p" "$out/threads.jpg"
                strace -f -qq -e trace=clone,clone3 -c -o "$out/strace.txt" "${cmd[@]}" > /dev/null 2>&1
                counts+=("$(awk '$NF == "clone" || $NF == "clone3" { n += $4 } END { print n + 0 }' "$out/strace.txt")")
            done
            printf '%-28s %-10s %8s %8s\n' "$(basename "$p")" "${mode:-plain}" "${counts[0]}" "${counts[1]}"
        done
    done
fi

# The session's threads started over one request: strace attached to the running session.
session_threads() {  # stage
    local stage=$1 d=$out/session s st p
    rm -rf "$d"
    mkdir -p "$d/config" "$d/data" "$d/cache" "$d/tmp"
    (
        export XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp"
        export LD_LIBRARY_PATH="$stage/lib/lumivant"
        unset XDG_RUNTIME_DIR
        "$stage/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9 > /dev/null 2>&1 &
        s=$!
        send() { cp -f "$1" "$d/copy.jpg"; "$stage/bin/LumivantOmnisLR" "$d/copy.jpg" > /dev/null 2>&1; }
        send "${photos[0]}" || { echo "work_threads_bench.sh: no session of $stage" >&2; kill "$s"; exit 1; }
        for p in "${photos[@]}"; do
            strace -f -qq -e trace=clone,clone3 -o "$d/strace.txt" -p "$s" &
            st=$!
            sleep 1  # for strace to attach to every thread of the session
            send "$p" || echo "work_threads_bench.sh: the session failed on $p" >&2
            kill -INT "$st"
            wait "$st" 2> /dev/null || true
            printf '%-28s %8s  %s\n' "$(basename "$p")" "$(grep -cE '^[0-9]+ +clone3?\(' "$d/strace.txt")" \
                "$(md5sum < "$d/copy.jpg" | cut -c1-16)"
        done
        kill "$s"
    )
}
if command -v strace > /dev/null && [ -x "${stages[0]}/bin/LumivantOmnisLR" ] && [ -x "${stages[1]}/bin/LumivantOmnisLR" ]; then
    for k in 0 1; do
        echo "the session's threads started per request (after a first), ${names[$k]}, load $(load)"
        session_threads "${stages[$k]}"
    done
fi

for r in $(seq "$rounds"); do
    for p in "${photos[@]}"; do
        for mode in "" --platform; do
            for k in 0 1; do
                dest=$out/${names[$k]}${mode}-$(basename "$p")
                command_of "${stages[$k]}" "$mode" "$p" "$dest"
                t0=$(date +%s.%N)
                "$timer" -o "$out/time.txt" -f "%U %S" "${cmd[@]}" > /dev/null 2>&1 ||
                    { echo "work_threads_bench.sh: ${names[$k]} failed on $p $mode" >&2; exit 1; }
                t1=$(date +%s.%N)
                awk -v w="$(echo "$t1 - $t0" | bc -l)" -v l="$(load)" '{ printf "%.3f %.3f %s\n", w, $1 + $2, l }' \
                    "$out/time.txt" \
                    >> "$out/${names[$k]}${mode}-$(basename "$p").times"
            done
        done
    done
done

echo "medians of $rounds rounds: wall s, CPU s (after / before), load min-max"
printf '%-28s %-10s %8s %8s %8s %8s %6s %s\n' photo mode wall cpu wall-b cpu-b ratio load
for p in "${photos[@]}"; do
    for mode in "" --platform; do
        a=$out/after${mode}-$(basename "$p")
        b=$out/before${mode}-$(basename "$p")
        aw=$(awk '{ print $1 }' "$a.times" | median); ac=$(awk '{ print $2 }' "$a.times" | median)
        bw=$(awk '{ print $1 }' "$b.times" | median); bc=$(awk '{ print $2 }' "$b.times" | median)
        loads=$(cat "$a.times" "$b.times" | awk '{ print $3 }' | sort -g | sed -n '1p;$p' | paste -sd-)
        same=$(cmp -s "$a" "$b" && echo "same bytes" || echo "BYTES DIFFER")
        printf '%-28s %-10s %8s %8s %8s %8s %6.2f %s %s\n' "$(basename "$p")" "${mode:-plain}" "$aw" "$ac" "$bw" "$bc" \
            "$(echo "$aw / $bw" | bc -l)" "$loads" "$same"
    done
done
