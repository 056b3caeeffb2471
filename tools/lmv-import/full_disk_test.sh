#!/bin/bash
# The raw programs on a full disk: small memory file systems, one per free-space level.
# lmv-develop over an earlier TIFF: it writes the whole TIFF or fails with one line and a non-zero
# status, leaving the earlier file as it was, no temporary file beside it and no working folder in
# the temporary folder. lmv-import: a catalogue write that does not fit ends with a message and
# status 1 (never a signal); the catalogue left behind opens again and, moved to a disk with
# room, the same import completes it.
#   full_disk_test.sh <lmv-develop> <lmv-import> [support files]
# (exits 77, skipped, where mount is refused). lmv-develop looks for its support files beside
# itself: where they are elsewhere, a copy of it runs beside a link to them.
set -u
develop=$1
import=$2
support=${3:-}
work=$(mktemp -d)
mnt=$work/mnt
mkdir -p "$mnt" "$work/tmp"
cleanup() {
    mountpoint -q "$mnt" && umount "$mnt"
    rm -rf "$work"
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=64k tmpfs "$mnt" 2>/dev/null; then
    echo "no memory file system can be mounted here: skipped"
    exit 77
fi
umount "$mnt"
if [ -n "$support" ] && [ ! -e "$(dirname "$develop")/supportfiles" ]; then
    mkdir -p "$work/bin"
    cp "$develop" "$work/bin/lmv-develop"
    ln -s "$support" "$work/bin/supportfiles"
    develop=$work/bin/lmv-develop
fi
export TMPDIR=$work/tmp
failures=0
fault() {
    echo "FAULT: $*"
    failures=$((failures + 1))
}

"$develop" --help | grep -q '^usage: lmv-develop' || fault "lmv-develop --help"
"$develop" generate "$work/in.dng" >/dev/null 2>&1
"$develop" "$work/in.dng" "$work/reference.tif" 2 >/dev/null 2>&1 || { echo "no reference TIFF"; exit 1; }
printf 'an earlier output, to be kept\n' >"$work/earlier.tif"
written=0 refused=0
for size in 8 16 32 64 96 112 120 124 128 136 144 160 192 256; do
    mount -t tmpfs -o size=${size}k tmpfs "$mnt"
    cp "$work/earlier.tif" "$mnt/out.tif"
    "$develop" "$work/in.dng" "$mnt/out.tif" 2 >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -eq 0 ]; then
        written=$((written + 1))
        cmp -s "$mnt/out.tif" "$work/reference.tif" || fault "lmv-develop at ${size}k: exit 0 with a TIFF that is not whole"
    else
        refused=$((refused + 1))
        [ $rc -ge 128 ] && fault "lmv-develop at ${size}k: ended by signal $((rc - 128))"
        cmp -s "$mnt/out.tif" "$work/earlier.tif" || fault "lmv-develop at ${size}k: the earlier TIFF was changed"
        [ "$(grep -c '^lmv-develop: ' "$work/err")" -eq 1 ] || fault "lmv-develop at ${size}k: not one line: $(cat "$work/err")"
    fi
    left=$(ls -A "$mnt" | grep -v '^out.tif$' || true)
    [ -z "$left" ] || fault "lmv-develop at ${size}k: left $left"
    left=$(ls -A "$TMPDIR")
    [ -z "$left" ] || fault "lmv-develop at ${size}k: left $left in the temporary folder"
    rm -rf "${TMPDIR:?}"/*
    umount "$mnt"
done
echo "lmv-develop on a full disk: 14 free-space levels, $written written whole, $refused refused with the earlier TIFF kept"

# A file-size limit fails the write like a full disk: no SIGXFSZ, no file under the name.
(ulimit -f 40 && exec "$develop" "$work/in.dng" "$work/limited.tif" 2) >/dev/null 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fault "lmv-develop under a file-size limit: status $rc"
[ -e "$work/limited.tif" ] && fault "lmv-develop under a file-size limit: a file was left under the name"
ls -A "$work" | grep -q '^\.limited' && fault "lmv-develop under a file-size limit: a temporary file was left"

"$import" generate "$work/photos" >/dev/null 2>&1
"$import" import "$work/reference" "$work/photos" >/dev/null 2>&1
"$import" check "$work/reference" "$work/photos" 2>/dev/null | grep '^checked' >"$work/expected"
completed=0 failedWrites=0
for size in 16 64 128 256 384 512 640 768 1024 1536 2048 4096; do
    mount -t tmpfs -o size=${size}k tmpfs "$mnt"
    "$import" import "$mnt/cat" "$work/photos" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -ge 128 ]; then
        fault "lmv-import at ${size}k: ended by signal $((rc - 128))"
    elif [ $rc -ne 0 ]; then
        failedWrites=$((failedWrites + 1))
        [ $rc -eq 1 ] || fault "lmv-import at ${size}k: status $rc"
        [ "$(grep -c '^lmv-import: ' "$work/err")" -ge 1 ] || fault "lmv-import at ${size}k: no message"
    else
        completed=$((completed + 1))
    fi
    [ -e "$mnt/cat/kestravon.lock" ] && fault "lmv-import at ${size}k: the lock was left behind"
    # The catalogue left behind opens (or is gone); on a disk with room the import completes it.
    # It moves to the same depth: a catalogue keeps the folders near it by relative paths.
    rm -rf "$work/room"
    mkdir -p "$work/room"
    [ -d "$mnt/cat" ] && cp -a "$mnt/cat" "$work/room/cat"
    umount "$mnt"
    if [ -d "$work/room/cat" ] && ! "$import" check "$work/room/cat" "$work/photos" >/dev/null 2>&1; then
        if [ -e "$work/room/cat/lmv-import.uuid" ]; then
            fault "lmv-import at ${size}k: the catalogue left behind does not open"
        fi
    fi
    if ! "$import" import "$work/room/cat" "$work/photos" >/dev/null 2>&1; then
        fault "lmv-import at ${size}k: the same import on a disk with room failed"
    else
        "$import" check "$work/room/cat" "$work/photos" 2>/dev/null | grep '^checked' >"$work/got" || true
        cmp -s "$work/got" "$work/expected" ||
            fault "lmv-import at ${size}k: the completed catalogue is not whole: $(cat "$work/got") instead of" \
                "$(cat "$work/expected")"
    fi
done
echo "lmv-import on a full disk: 12 free-space levels, $completed completed, $failedWrites failed with a message;" \
    "every catalogue left behind completed on a disk with room"

# Each point where an import meets the full disk says so in its one line, in the words of the
# other programs, and never in the library's own line on a path it could not enter.
said=0
for size in $(seq 136 8 384); do
    mount -t tmpfs -o size=${size}k tmpfs "$mnt"
    "$import" import "$mnt/cat" "$work/photos" >/dev/null 2>"$work/err"
    rc=$?
    umount "$mnt"
    [ $rc -eq 0 ] && continue
    said=$((said + 1))
    grep -q 'Could not create the path' "$work/err" && fault "lmv-import at ${size}k: the library's line: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fault "lmv-import at ${size}k: not one line: $(cat "$work/err")"
    grep -q '^lmv-import: .*the disk is full' "$work/err" || fault "lmv-import at ${size}k: not said full: $(cat "$work/err")"
done
[ $said -gt 0 ] || fault "no free-space level made the import fail"
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
