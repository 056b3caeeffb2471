#!/bin/bash
# `check` changes nothing: every database of the catalogue (its own files, the job's root and cache
# catalogues) reads the same after a check as before, on a whole import, a whole job, and a job
# killed halfway whose rows the next run resumes from. Each state is read from a copy (reading
# rolls a killed run's journal back, as any opening does), before and after the check.
#   check_read_only_test.sh <lmv-import>
set -eu
program=$1
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    work=$(mktemp -d -p /dev/shm)
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
command -v sqlite3 >/dev/null || { echo "no sqlite3 to read the catalogue with"; exit 77; }

# Every SQLite file below the catalogue, dumped from a copy.
state() {
    rm -rf "$work/copy"
    cp -a "$1" "$work/copy"
    (cd "$work/copy" && find . -type f | sort | while read -r f; do
        if [ "$(head -c 15 "$f" 2>/dev/null | tr -d '\0')" = "SQLite format 3" ]; then
            echo "== $f"
            sqlite3 "$f" .dump
        fi
    done)
}

# Checks the catalogue $1 over the folder $2; fails when any database changed.
unchanged_by_check() {
    state "$1" >"$work/before"
    "$program" check "$1" "$2" >/dev/null 2>&1 || true
    state "$1" >"$work/after"
    if ! diff "$work/before" "$work/after" >"$work/diff"; then
        echo "$3: the check changed the catalogue:"
        head -40 "$work/diff"
        exit 1
    fi
}

# Enough photographs for a job to be killed amid them.
for set in 1 2 3 4 5 6; do
    rm -rf "$work/g"
    "$program" generate "$work/g" >/dev/null
    for f in "$work"/g/*; do mv "$f" "$work/photos-$set-$(basename "$f")"; done
done
mkdir "$work/photos"
mv "$work"/photos-* "$work/photos/"

"$program" import "$work/imported" "$work/photos" >/dev/null 2>&1
unchanged_by_check "$work/imported" "$work/photos" "a whole import"
"$program" job "$work/whole" "$work/photos" >/dev/null 2>&1
unchanged_by_check "$work/whole" "$work/whole/library/photos" "a whole job"

start=$(date +%s%N)
"$program" job "$work/probe" "$work/photos" >/dev/null 2>&1
span=$((($(date +%s%N) - start) / 1000000))
RANDOM=$$
halfway=0
for ((i = 0; i < 40 && halfway < 3; ++i)); do
    rm -rf "$work/cat"
    "$program" job "$work/cat" "$work/photos" >/dev/null 2>&1 &
    pid=$!
    delay=$((span / 4 + RANDOM % (span / 2 + 1)))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # Only a kill that left the job's rows for its resumption is what this is about.
    state "$work/cat" >"$work/left"
    grep -q "INSERT INTO ImportMaster" "$work/left" || continue
    halfway=$((halfway + 1))
    unchanged_by_check "$work/cat" "$work/cat/library/photos" "try $i (killed after $delay ms)"
    # And the resumption still finishes the job.
    "$program" job "$work/cat" "$work/photos" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
done
if [ "$halfway" -eq 0 ]; then
    echo "no kill left a job halfway"
    exit 77
fi
echo "checked $halfway jobs killed halfway"
