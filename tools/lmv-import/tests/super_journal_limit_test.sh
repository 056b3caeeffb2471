#!/bin/sh
# An import sweeps a super-journal that no journal names, reading every journal of the folder to
# know; a journal of up to 256 MB is read, a larger one is not and keeps every super-journal (it
# may name one). The journals here are sparse files: they take no room on the disk.
#   super_journal_limit_test.sh <lmv-import>
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
failures=0
fault() { echo "FAULT: $*"; failures=$((failures + 1)); }

"$program" generate "$work/photos" >/dev/null || fault "generate failed"
"$program" import "$work/cat" "$work/photos" >/dev/null 2>&1 || fault "the first import: status $?"
stale=$work/cat/stray.db-mj0A1B2C3D
for size in 268435456 268435457; do
    printf 'stray.db' >"$stale"
    rm -f "$work/cat/other.db-journal"
    truncate -s "$size" "$work/cat/other.db-journal"
    "$program" import "$work/cat" "$work/photos" >"$work/out" 2>"$work/err" || fault "$size: status $?: $(cat "$work/err")"
    if [ "$size" -eq 268435456 ]; then
        [ -e "$stale" ] && fault "a journal of exactly 256 MB, which names nothing, kept the stale super-journal"
    else
        [ -e "$stale" ] || fault "a journal over 256 MB (not read) did not keep the super-journal"
    fi
    [ "$(stat -c %s "$work/cat/other.db-journal")" -eq "$size" ] || fault "$size: the journal was changed"
done
# A journal that names the super-journal keeps it too.
rm -f "$work/cat/other.db-journal"
printf 'header %s trailer' "stray.db-mj0A1B2C3D" >"$work/cat/other.db-journal"
"$program" import "$work/cat" "$work/photos" >/dev/null 2>&1 || fault "a named super-journal: status $?"
[ -e "$stale" ] || fault "a super-journal that a journal names was removed"
# The sweep runs as the run starts, not only as it ends: a run stopped at its first photograph
# has already removed a stale super-journal, so a run killed from then on leaves none behind.
rm -f "$work/cat/other.db-journal"
printf 'stray.db' >"$stale"
mkdir "$work/many"
for i in $(seq 0 49); do
    for f in "$work"/photos/*; do cp "$f" "$work/many/$i-$(basename "$f")"; done
done
mkfifo "$work/log"
LMV_VERBOSE=1 "$program" import "$work/cat" "$work/many" >/dev/null 2>"$work/log" &
pid=$!
reached=
while IFS= read -r line; do
    case $line in *"$work/many/"*) kill -STOP "$pid"; reached=1; break ;; esac
done <"$work/log"
if [ -z "$reached" ]; then
    fault "the run's notes never named a photograph of the folder"
elif [ -e "$stale" ]; then
    fault "a run at its first photograph had not yet removed the stale super-journal"
fi
kill -9 "$pid" 2>/dev/null
kill -CONT "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ $failures -eq 0 ] && echo "super-journal sweep: all cases passed"
[ $failures -eq 0 ]
