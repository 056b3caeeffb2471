#!/bin/bash
# The library's folder import job when the catalogue cannot be written: under file-size limits
# (which need no privileges) and, where a memory file system can be mounted, on full disks of
# 600 KB to 4 MB. Each run ends within a minute, either complete or with status 3 and a line that
# says what happened ("the disk is full" on a full disk); the catalogue it leaves opens again, and
# the same job run on a disk with room resumes it and leaves every file whole (EXIF, thumbnail,
# keywords, version, index), as a run that never failed does.
#   job_write_failure_test.sh <lmv-import>
set -u
import=$1
work=$(mktemp -d)
mnt=$work/mnt
mkdir -p "$mnt"
cleanup() {
    mountpoint -q "$mnt" && umount "$mnt"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fault() {
    echo "FAULT: $*"
    failures=$((failures + 1))
}
"$import" generate "$work/photos" >/dev/null 2>&1 || { echo "no photographs"; exit 1; }
"$import" job "$work/reference" "$work/photos" >/dev/null 2>&1 || { echo "no reference catalogue"; exit 1; }
"$import" check "$work/reference" "$work/reference/library/photos" 2>/dev/null | grep '^checked' >"$work/expected"
grep -q '^checked 4 masters, 4 with EXIF' "$work/expected" || { echo "the reference is not whole: $(cat "$work/expected")"; exit 1; }

ended=0 completed=0
# run LABEL CATALOGUE [ulimit KB]: one job that cannot be written, then the same job with room.
run() {
    local label=$1 catalogue=$2 limit=${3:-unlimited}
    (ulimit -f "$limit" && exec timeout -s KILL 60 "$import" job "$catalogue" "$work/photos") >"$work/out" 2>"$work/err"
    local rc=$?
    if [ $rc -eq 137 ]; then
        fault "$label: the job did not end within a minute"
        return
    elif [ $rc -eq 0 ]; then
        completed=$((completed + 1))
    elif [ $rc -eq 3 ]; then
        ended=$((ended + 1))
        grep -q '^lmv-import: .*could not be written' "$work/err" ||
            fault "$label: status 3 without saying the catalogue could not be written: $(cat "$work/err")"
        if [ "$limit" = unlimited ] && ! grep -q 'the disk is full' "$work/err"; then
            fault "$label: a full disk not named: $(cat "$work/err")"
        fi
        grep -q 'BSqlQuery' "$work/err" && fault "$label: the library's call named instead of what happened"
    else
        fault "$label: status $rc: $(cat "$work/err")"
    fi
}
# resume LABEL CATALOGUE: the same job with room completes the catalogue.
resume() {
    local label=$1 catalogue=$2
    [ -d "$catalogue" ] || return
    if ! "$import" job "$catalogue" "$work/photos" >"$work/out" 2>"$work/err"; then
        fault "$label: the same job on a disk with room failed: $(cat "$work/err")"
        return
    fi
    "$import" check "$catalogue" "$catalogue/library/photos" 2>/dev/null | grep '^checked' >"$work/got" || true
    cmp -s "$work/got" "$work/expected" ||
        fault "$label: the completed catalogue is not whole: $(cat "$work/got") instead of $(cat "$work/expected")"
}

for limit in LIMITS; do
    rm -rf "$work/cat"
    run "under a ${limit} KB file-size limit" "$work/cat" "$limit"
    resume "after the ${limit} KB limit" "$work/cat"
done
echo "under file-size limits: $ended ended with a message, $completed completed"

if mount -t tmpfs -o size=64k tmpfs "$mnt" 2>/dev/null; then
    umount "$mnt"
    ended=0 completed=0
    for size in 600 800 1024 1536 2048 3072 4096; do
        mount -t tmpfs -o size=${size}k tmpfs "$mnt"
        run "on a full disk of ${size} KB" "$mnt/cat"
        # To a disk with room at the same depth: a catalogue keeps its library by a relative path.
        rm -rf "$work/room"
        mkdir -p "$work/room"
        [ -d "$mnt/cat" ] && cp -a "$mnt/cat" "$work/room/cat"
        umount "$mnt"
        resume "after the full disk of ${size} KB" "$work/room/cat"
    done
    echo "on full disks of 600 KB to 4 MB: $ended ended with a message, $completed completed"
else
    echo "no memory file system can be mounted here: the full disks are left out"
fi
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
