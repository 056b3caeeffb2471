#!/bin/bash
# Runs lmv-develop and lmv-import many times each and counts the runs that ended by a signal
# (a crash at exit, mostly): the raw library's shutdown order must leave none.
#   raw_exit_runs.sh <lmv-develop> <lmv-import> [runs, default 500] [parallel jobs, default 8]
set -u
develop=$1
import=$2
runs=${3:-500}
jobs=${4:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$develop" generate "$work/in.dng" >/dev/null 2>&1 || { echo "no DNG"; exit 1; }
"$import" generate "$work/photos" >/dev/null 2>&1 || { echo "no photographs"; exit 1; }

# One run: its exit status into the file of its number (128+N after signal N).
one() {
    local kind=$1 n=$2
    if [ "$kind" = develop ]; then
        "$develop" "$work/in.dng" "$work/out$n.tif" 2 >/dev/null 2>&1
    else
        "$import" import "$work/cat$n" "$work/photos" >/dev/null 2>&1
    fi
    echo $? >"$work/$kind.$n.rc"
    rm -rf "$work/out$n.tif" "$work/cat$n"
}
export -f one
export develop import work
for kind in develop import; do
    seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c "one $kind {}"
    crashed=0 failed=0
    for f in "$work/$kind".*.rc; do
        rc=$(cat "$f")
        if [ "$rc" -ge 128 ]; then
            crashed=$((crashed + 1))
        elif [ "$rc" -ne 0 ]; then
            failed=$((failed + 1))
        fi
    done
    echo "lmv-$kind: $runs runs, $crashed ended by a signal, $failed failed otherwise"
done
