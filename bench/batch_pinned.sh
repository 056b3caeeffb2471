#!/bin/sh
# batch_pinned.sh PHOTO ROUNDS STAGE [STAGE...]: 8 photographs in 8 processes against one, with
# every process held to the first 8 cores (taskset): one `lmv-correct --platform` may use all 8,
# and in the batch each of the 8 gets a core of its own. The stages take turns in each round; the
# medians and 8 x one / eight are printed per stage, with the load average before and after (on a
# shared machine the other users' work still runs on those cores).
set -eu
if [ "$#" -lt 3 ]; then
    echo "usage: batch_pinned.sh PHOTO ROUNDS STAGE [STAGE...]" >&2
    exit 2
fi
photo=$1
rounds=$2
shift 2
command -v taskset > /dev/null || { echo "batch_pinned.sh: taskset is not installed" >&2; exit 2; }
out=$(mktemp -d /tmp/batch-pinned-XXXXXX)
trap 'rm -rf "$out"' EXIT

now() { date +%s.%N; }
# Seconds of one photograph on cores 0-7.
one() {
    t=$(now)
    taskset -c 0-7 "$1/bin/lmv-correct" --platform "$photo" "$out/one.jpg" > /dev/null 2>&1
    echo "$(now) - $t" | bc
}
# Seconds of eight photographs, process i on core i.
eight() {
    t=$(now)
    pids=""
    for i in 0 1 2 3 4 5 6 7; do
        taskset -c "$i" "$1/bin/lmv-correct" --platform "$photo" "$out/batch$i.jpg" > /dev/null 2>&1 &
        pids="$pids $!"
    done
    for p in $pids; do wait "$p"; done
    echo "$(now) - $t" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
r=0
while [ "$r" -lt "$rounds" ]; do
    n=0
    for stage in "$@"; do
        one "$stage" >> "$out/one$n"
        eight "$stage" >> "$out/eight$n"
        n=$((n + 1))
    done
    r=$((r + 1))
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
n=0
for stage in "$@"; do
    o=$(median < "$out/one$n")
    e=$(median < "$out/eight$n")
    printf '%s: one %.3f s, eight %.3f s, 8 x one / eight = %.2f\n' "$stage" "$o" "$e" "$(echo "8 * $o / $e" | bc -l)"
    n=$((n + 1))
done
