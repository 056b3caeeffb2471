#!/bin/bash
# kill -9 at random points of an import, then the same import again: the catalogue must open (the
# killed run's lock is taken over), the import must finish, and the catalogue must then hold
# every file whole, as a run that was never killed leaves it. Each try starts from a new
# catalogue, so that the kill lands in its creation or amid the files. The work goes to a memory
# file system where there is one: the kills do not depend on the disk, and it keeps the test short.
# With "job" the import is the library's own folder import job, which copies the files into the
# catalogue's library folder; the next run resumes the killed job and then files the same import.
#   kill_test.sh <lmv-import> [tries] [import|job]
set -eu
program=$1
tries=${2:-100}
mode=${3:-import}
# Where the imported masters lie: in place, or the copies of a job.
masters() {
    if [ "$mode" = job ]; then echo "$1/library/photos"; else echo "$work/photos"; fi
}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    work=$(mktemp -d -p /dev/shm)
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
# The library's own user folder (its cache catalogue, written in the same commits) is the test's.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
"$program" generate "$work/photos"
"$program" "$mode" "$work/reference" "$work/photos" >/dev/null 2>&1
"$program" check "$work/reference" "$(masters "$work/reference")" 2>/dev/null | grep '^checked' >"$work/expected"
# Kill points are spread over the time of one whole import.
start=$(date +%s%N)
"$program" "$mode" "$work/probe" "$work/photos" >/dev/null 2>&1
span=$((($(date +%s%N) - start) / 1000000))
RANDOM=$$
killed=0 takenOver=0 reclaimed=0 resumed=0 superJournals=0
for ((i = 0; i < tries; ++i)); do
    rm -rf "$work/cat"
    "$program" "$mode" "$work/cat" "$work/photos" >/dev/null 2>&1 &
    pid=$!
    delay=$((RANDOM % (span + 1)))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    if kill -9 "$pid" 2>/dev/null; then
        killed=$((killed + 1))
    fi
    wait "$pid" 2>/dev/null || true
    # What the killed run left of its commit (SQLite's super-journal of a transaction over the
    # catalogue's files), for the next run to remove.
    if [ -n "$(find "$work/cat" "$work/data" -name '*-mj*' 2>/dev/null)" ]; then
        superJournals=$((superJournals + 1))
    fi
    if ! LMV_VERBOSE=1 "$program" "$mode" "$work/cat" "$work/photos" >"$work/out" 2>"$work/err"; then
        echo "try $i (killed after $delay ms): the next import failed"
        cat "$work/out" "$work/err"
        exit 1
    fi
    # A lock of another station is taken over; a job run has a user folder, so its own station
    # finds its earlier lock and opens the catalogue again under it.
    if grep -q "Taking over the lock" "$work/err"; then
        takenOver=$((takenOver + 1))
    elif grep -q "Previous lock:" "$work/err"; then
        reclaimed=$((reclaimed + 1))
    fi
    if grep -q "unfinished one resumed" "$work/out"; then
        resumed=$((resumed + 1))
    fi
    left=$(find "$work/cat" "$work/data" -name '*-mj*' 2>/dev/null || true)
    if [ -n "$left" ]; then
        echo "try $i (killed after $delay ms): the next import left the killed run's super-journal: $left"
        exit 1
    fi
    # A job's claim lasts as long as its run: the next run removes a killed run's claim.
    claims=$(find "$work/cat" -maxdepth 1 -name 'import-*.lock' 2>/dev/null || true)
    if [ -n "$claims" ]; then
        echo "try $i (killed after $delay ms): the next import left claims of jobs behind: $claims"
        exit 1
    fi
    "$program" check "$work/cat" "$(masters "$work/cat")" 2>/dev/null | grep '^checked' >"$work/got" || true
    if ! cmp -s "$work/expected" "$work/got"; then
        echo "try $i (killed after $delay ms): the catalogue is not whole"
        cat "$work/expected" "$work/got"
        exit 1
    fi
done
# Kills at the exact moments of the commits: the run is killed (SIGKILL, by strace) at its N-th data
# sync, which lands in turn on each commit's super-journal, journals and files, the library's cache
# catalogue's too. Each next run leaves no super-journal behind.
# Skipped only where tracing is refused (a container without ptrace).
if command -v strace >/dev/null 2>&1 && strace -o /dev/null -e trace=none true 2>/dev/null; then
    atCommit=0
    for ((n = 1; n <= 40; ++n)); do
        rm -rf "$work/cat"
        strace -f -o /dev/null -e trace=fdatasync,fsync -e inject=fdatasync:signal=SIGKILL:when=$n \
            "$program" "$mode" "$work/cat" "$work/photos" >/dev/null 2>&1 || true
        if [ -n "$(find "$work/cat" "$work/data" -name '*-mj*' 2>/dev/null)" ]; then
            atCommit=$((atCommit + 1))
        fi
        "$program" "$mode" "$work/cat" "$work/photos" >/dev/null 2>"$work/err" ||
            { echo "sync $n: the next import failed: $(cat "$work/err")"; exit 1; }
        left=$(find "$work/cat" "$work/data" -name '*-mj*' 2>/dev/null || true)
        [ -z "$left" ] || { echo "sync $n: the next import left the killed run's super-journal: $left"; exit 1; }
        left=$(find "$work/cat" -maxdepth 1 -name 'import-*.lock' 2>/dev/null || true)
        [ -z "$left" ] || { echo "sync $n: the next import left claims of jobs behind: $left"; exit 1; }
    done
    echo "kills at 40 data syncs: $atCommit left a super-journal, each removed by the next run"
    # Kills at each data sync of one file's journal in turn. The first sync of a journal in a commit
    # comes after the commit's super-journal was written and named at that journal's end, but
    # before the journal is marked valid: SQLite never plays that journal back, yet keeps the
    # super-journal while the journal names it. The next run's own commits replace such a journal;
    # the super-journal must be gone when that run ends, and every file must be whole.
    namedByDeadJournal=0
    for f in base meta thumbs settings; do
        for ((n = 1; n <= 8; ++n)); do
            rm -rf "$work/cat"
            strace -f -o /dev/null -P "$work/cat/$f-journal" -e trace=fdatasync \
                -e inject=fdatasync:signal=SIGKILL:when=$n "$program" "$mode" "$work/cat" "$work/photos" \
                >/dev/null 2>&1 || true
            # A journal whose first byte is zero was never marked valid.
            while IFS= read -r super; do
                for journal in "$work/cat"/*-journal; do
                    if [ -f "$journal" ] && [ "$(head -c 1 "$journal" | od -An -tx1 | tr -d ' ')" = 00 ] &&
                        grep -qaF "${super##*/}" "$journal"; then
                        namedByDeadJournal=$((namedByDeadJournal + 1))
                    fi
                done
            done < <(find "$work/cat" -name 'base-mj*' 2>/dev/null)
            "$program" "$mode" "$work/cat" "$work/photos" >/dev/null 2>"$work/err" ||
                { echo "$f-journal sync $n: the next import failed: $(cat "$work/err")"; exit 1; }
            left=$(find "$work/cat" "$work/data" -name '*-mj*' 2>/dev/null || true)
            [ -z "$left" ] ||
                { echo "$f-journal sync $n: the next import left the killed run's super-journal: $left"; exit 1; }
            "$program" check "$work/cat" "$(masters "$work/cat")" 2>/dev/null | grep '^checked' >"$work/got" || true
            cmp -s "$work/expected" "$work/got" ||
                { echo "$f-journal sync $n: the catalogue is not whole"; cat "$work/expected" "$work/got"; exit 1; }
        done
    done
    # The kills must have landed where the fault lies, or this part tests nothing.
    [ "$namedByDeadJournal" -gt 0 ] ||
        { echo "no kill left a super-journal named by a journal that is never played back"; exit 1; }
    echo "kills at the journals' syncs: $namedByDeadJournal super-journals named by a journal never played back," \
        "each removed by the next run"
else
    echo "kills at chosen data syncs: skipped, strace is missing or may not trace here"
fi

# Two runs at once on the catalogue a run left: each sweeps what killed runs left, never what the
# other one still writes, and both end well.
for ((i = 0; i < 3; ++i)); do
    "$program" "$mode" "$work/cat" "$work/photos" >/dev/null 2>"$work/err.a" &
    first=$!
    "$program" "$mode" "$work/cat" "$work/photos" >/dev/null 2>"$work/err.b" || {
        echo "round $i: the second of two runs at once failed: $(cat "$work/err.b")"
        exit 1
    }
    wait "$first" || { echo "round $i: the first of two runs at once failed: $(cat "$work/err.a")"; exit 1; }
done
"$program" check "$work/cat" "$(masters "$work/cat")" 2>/dev/null | grep '^checked' >"$work/got" || true
cmp -s "$work/expected" "$work/got" || { echo "after two runs at once the catalogue is not whole"; exit 1; }
echo "kill -9 during an import ($mode): $killed of $tries runs killed (within ${span} ms), $takenOver locks taken" \
    "over, $reclaimed reopened by their own station, $resumed unfinished jobs resumed, $superJournals" \
    "super-journals left and removed by the next run; every catalogue opened again and held every file whole"
