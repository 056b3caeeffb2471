#!/usr/bin/env bash
# request_cost.sh [--callgrind] ROUNDS STAGE WIDTHxHEIGHT...
#
# What one request costs, in counts that hold on a loaded machine: for the export session
# (LumivantOmnisLR -p "Zentro '21" -q 0.9, after a first request) and for `lmv-correct
# --platform`, per size the median over ROUNDS of the CPU seconds (user + system) and of the
# threads started (clone and clone3 calls, counted by strace); with --callgrind also the
# instructions of one request (valgrind's callgrind: the session zeroed before the request and
# dumped after it; the dumps stay in the folder printed, for callgrind_annotate). Each size's
# photographs are eight different ones (the test data's coffee, chelsea, rocket and astronaut
# enlarged by STAGE's make-bench-photo, or LMV_MAKE_BENCH_PHOTO, with grain of deviation 7 and 8)
# sent in turn: a request never meets what the session remembers of the ones before it (the face
# finder keeps its last four). A tool for developers, not a test.
set -euo pipefail
usage="usage: request_cost.sh [--callgrind] ROUNDS STAGE WIDTHxHEIGHT..."
grind=
[ "${1:-}" = --callgrind ] && { grind=1; shift; }
[ "$#" -ge 3 ] || { echo "$usage" >&2; exit 2; }
rounds=$1
stage=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../testdata/photos
maker=${LMV_MAKE_BENCH_PHOTO:-$stage/../bench/make-bench-photo}
[ -x "$maker" ] || { echo "request_cost.sh: build make-bench-photo (or set LMV_MAKE_BENCH_PHOTO)" >&2; exit 2; }
out=$(mktemp -d /tmp/request-cost-XXXXXX)
session=
cleanup() { [ -n "$session" ] && kill "$session" 2> /dev/null || true; [ -n "$grind" ] || rm -rf "$out"; }
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
mkdir -p "$out/config" "$out/data" "$out/cache" "$out/tmp" "$out/photos"
export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data XDG_CACHE_HOME=$out/cache TMPDIR=$out/tmp
export LD_LIBRARY_PATH=$stage/lib/lumivant
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }
clones() { awk '$NF == "clone" || $NF == "clone3" { n += $4 } END { print n + 0 }' "$1"; }
send() { cp -f "$1" "$out/copy.jpg"; "$stage/bin/LumivantOmnisLR" "$out/copy.jpg" > /dev/null 2>&1; }

sizes=("$@")
for s in "${sizes[@]}"; do
    w=${s%x*} h=${s#*x}
    for sample in coffee.png chelsea.png rocket.jpg astronaut.png; do
        for grain in 7 8; do
            "$maker" --sample "$data/$sample" --noise "$grain" "$out/photos/$s-${sample%.*}-$grain.jpg" "$w" "$h" \
                > /dev/null || { echo "request_cost.sh: make-bench-photo failed" >&2; exit 1; }
        done
    done
done
turn=0
# The next photograph of size $1, round the eight.
next() { local all=("$out/photos/$1"-*.jpg); echo "${all[$((turn % ${#all[@]}))]}"; turn=$((turn + 1)); }

start_session() {  # [wrapper...]
    "$@" "$stage/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9 > /dev/null 2> "$out/session.log" &
    session=$!
    send "$(next "${sizes[0]}")" || { echo "request_cost.sh: no session" >&2; exit 1; }
}
stop_session() {
    "$stage/bin/LumivantOmnisLR" -s > /dev/null 2>&1 || true
    wait "$session" 2> /dev/null || true
    session=
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $stage"
printf '%-12s %12s %10s %12s %10s\n' size "session CPU" threads "--platform" threads
start_session
for s in "${sizes[@]}"; do
    : > "$out/s.cpu"; : > "$out/p.cpu"; : > "$out/s.threads"; : > "$out/p.threads"
    send "$(next "$s")"  # a request of this size before: the counts are of one like the one before
    for r in $(seq "$rounds"); do
        c=$(cpu "$session")
        send "$(next "$s")"
        echo "$(cpu "$session") - $c" | bc -l >> "$out/s.cpu"
        /usr/bin/time -o "$out/time" -f "%U %S" "$stage/bin/lmv-correct" --platform "$(next "$s")" \
            "$out/platform.jpg" > /dev/null 2>&1
        awk '{ print $1 + $2 }' "$out/time" >> "$out/p.cpu"
    done
    if command -v strace > /dev/null; then
        strace -f -qq -e trace=clone,clone3 -o "$out/strace.txt" -p "$session" &
        st=$!
        sleep 1  # for strace to attach to every thread of the session
        send "$(next "$s")"
        kill -INT "$st"
        wait "$st" 2> /dev/null || true
        grep -cE '^[0-9]+ +clone3?\(' "$out/strace.txt" >> "$out/s.threads" || true
        strace -f -qq -c -e trace=clone,clone3 -o "$out/strace.txt" "$stage/bin/lmv-correct" --platform \
            "$(next "$s")" "$out/platform.jpg" > /dev/null 2>&1
        clones "$out/strace.txt" >> "$out/p.threads"
    fi
    printf '%-12s %12.3f %10s %12.3f %10s\n' "$s" "$(median < "$out/s.cpu")" "$(median < "$out/s.threads")" \
        "$(median < "$out/p.cpu")" "$(median < "$out/p.threads")"
done
stop_session

if [ -n "$grind" ]; then
    command -v valgrind > /dev/null || { echo "request_cost.sh: no valgrind" >&2; exit 2; }
    echo "instructions per request (callgrind; dumps in $out)"
    printf '%-12s %16s %16s\n' size session --platform
    start_session valgrind --tool=callgrind --callgrind-out-file="$out/session.%p" --dump-instr=no
    for s in "${sizes[@]}"; do
        send "$(next "$s")"
        callgrind_control -z "$session" > /dev/null
        send "$(next "$s")"
        callgrind_control -d "request-$s" "$session" > /dev/null
        sleep 1
        dump=$(ls -t "$out"/session.* | head -1)
        mv "$dump" "$out/session-$s.callgrind"
        si=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out/session-$s.callgrind")
        valgrind --tool=callgrind --callgrind-out-file="$out/platform-$s.callgrind" \
            "$stage/bin/lmv-correct" --platform "$(next "$s")" "$out/platform.jpg" > /dev/null 2>&1
        pi=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out/platform-$s.callgrind")
        printf '%-12s %16s %16s\n' "$s" "$si" "$pi"
    done
    stop_session
fi
