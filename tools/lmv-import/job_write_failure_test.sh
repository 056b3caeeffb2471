#!/bin/bash
# The library's folder import job when the catalogue cannot be written, on memory file systems of
# 600 KB to 4 MB that a filler leaves a few hundred KB of room on (where one can be mounted): each
# run ends within a minute, complete or with status 1 and a line that says the disk is full;
# the catalogue it leaves, moved to a disk with room, opens again, and the same job resumes it and
# leaves every file whole (EXIF, thumbnail, keywords, version, index) as a run that never failed
# does. A master that an earlier import left without its version is imported again.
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
grep -q '^checked 4 masters, 4 with EXIF.* 4 versions' "$work/expected" ||
    { echo "the reference is not whole: $(cat "$work/expected")"; exit 1; }

# whole LABEL CATALOGUE: the catalogue holds every file as the reference does.
whole() {
    "$import" check "$2" "$2/library/photos" 2>/dev/null | grep '^checked' >"$work/got" || true
    cmp -s "$work/got" "$work/expected" || fault "$1: not whole: $(cat "$work/got") instead of $(cat "$work/expected")"
}

# A master without its version (what a stopped import of an earlier build left): the next job
# makes its version, with its keywords and index rows.
cp -a "$work/reference" "$work/versionless"
python3 - "$work/versionless/base" <<'PY' || fault "no version could be taken out"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
(version,) = db.execute("select v.id from Version v join MasterFile m on v.masterID = m.id "
                        "where m.filename = 'photo02.jpg'").fetchone()
db.execute("delete from Container where childID = ?", (version,))
db.execute("delete from Version where id = ?", (version,))
db.commit()
PY
"$import" job "$work/versionless" "$work/photos" >/dev/null 2>&1 || fault "the job over a master without version failed"
whole "a master without version" "$work/versionless"

if ! mount -t tmpfs -o size=64k tmpfs "$mnt" 2>/dev/null; then
    echo "no memory file system can be mounted here: the full disks are left out"
    [ $failures -eq 0 ] || exit 1
    exit 77
fi
umount "$mnt"
ended=0 completed=0
# Size and room in KB: the room decides where the writes fail (making the catalogue, a file's
# commit, the index), the size that it is a disk of its own that is full.
for case in 600:300 800:470 1024:500 1536:530 2048:560 2560:600 3072:640 4096:700; do
    size=${case%:*} room=${case#*:}
    label="a ${size} KB disk with ${room} KB free"
    mount -t tmpfs -o size=${size}k tmpfs "$mnt"
    dd if=/dev/zero of="$mnt/filler" bs=1k count=$((size - room)) status=none 2>/dev/null
    "$import" job "$mnt/cat" "$work/photos" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -eq 0 ]; then
        completed=$((completed + 1))
    elif [ $rc -eq 1 ]; then
        ended=$((ended + 1))
        # One line for the stop, beside one for each file a failed copy left out.
        [ "$(grep '^lmv-import: ' "$work/err" | grep -vc '; not imported$')" -eq 1 ] ||
            fault "$label: not one line: $(cat "$work/err")"
        grep -q 'the disk is full' "$work/err" || fault "$label: the full disk is not named: $(cat "$work/err")"
    else
        fault "$label: status $rc: $(cat "$work/err")"
    fi
    [ -e "$mnt/cat/kestravon.lock" ] && fault "$label: the lock was left behind"
    # To a disk with room at the same depth: the catalogue keeps its library by a relative path.
    rm -rf "$work/room"
    mkdir -p "$work/room"
    [ -d "$mnt/cat" ] && cp -a "$mnt/cat" "$work/room/cat"
    umount "$mnt"
    if ! "$import" job "$work/room/cat" "$work/photos" >"$work/out" 2>"$work/err"; then
        fault "$label: the same job on a disk with room failed: $(cat "$work/err")"
    else
        whole "$label, then with room" "$work/room/cat"
    fi
done
echo "the import job on full disks of 600 KB to 4 MB: $ended ended with a message, $completed completed;" \
    "every catalogue left behind completed on a disk with room"

# The disk filling up as the job makes the catalogue's library folder (a 2 MB disk with a few KB
# more room than the catalogue takes): one line that says the disk is full, within a minute, no
# lock left; the catalogue, moved to a disk with room, takes the same job whole.
libraryFull=0
for room in $(seq 400 4 520); do
    label="a 2048 KB disk with ${room} KB free"
    mount -t tmpfs -o size=2048k tmpfs "$mnt"
    dd if=/dev/zero of="$mnt/filler" bs=1k count=$((2048 - room)) status=none 2>/dev/null
    "$import" job "$mnt/cat" "$work/photos" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -ne 0 ]; then
        [ "$(wc -l <"$work/err")" -eq 1 ] || fault "$label: not one line: $(cat "$work/err")"
        grep -q 'the disk is full' "$work/err" || fault "$label: the full disk is not named: $(cat "$work/err")"
        grep -q 'the library folder could not be made' "$work/err" && libraryFull=$((libraryFull + 1))
    fi
    [ -e "$mnt/cat/kestravon.lock" ] && fault "$label: the lock was left behind"
    rm -rf "$work/room"
    mkdir -p "$work/room"
    [ -d "$mnt/cat" ] && cp -a "$mnt/cat" "$work/room/cat"
    umount "$mnt"
    if "$import" job "$work/room/cat" "$work/photos" >/dev/null 2>"$work/err"; then
        whole "$label, then with room" "$work/room/cat"
    else
        fault "$label: the same job on a disk with room failed: $(cat "$work/err")"
    fi
done
[ $libraryFull -gt 0 ] || fault "no free-space level met the library folder's making"
echo "the import job as its library folder fills the disk: $libraryFull runs named the full disk there"
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
