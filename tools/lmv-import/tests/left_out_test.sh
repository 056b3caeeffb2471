#!/bin/bash
# Every file a run is given is imported or named with why, and a run that left one out ends with
# status 1: a folder that is missing, a plain file, a device or closed to its user is refused before any catalogue is
# made; a FIFO or device in the folder is named as skipped; a source file that cannot be read is named; a
# disk that fills during the job's copies names each file it could not copy, and none is lost
# from the job that the same catalogue, given room, resumes.
#   left_out_test.sh <lmv-import>
set -u
import=$1
# Below /tmp, where the other user of the cases below reaches it (a TMPDIR of the run's own may
# be closed to that user).
work=$(mktemp -d /tmp/lmv-import-left-out.XXXXXX)
chmod 755 "$work"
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
export XDG_CONFIG_HOME=$work/xdg XDG_DATA_HOME=$work/xdg XDG_CACHE_HOME=$work/xdg
"$import" generate "$work/photos" >/dev/null 2>&1 || { echo "no photographs"; exit 1; }

# Folders that are no readable folder: one line, status 1, no catalogue.
touch "$work/plain"
for source in "$work/missing" "$work/plain" /dev/zero; do
    for mode in import job; do
        rm -rf "$work/cat"
        "$import" $mode "$work/cat" "$source" >"$work/out" 2>"$work/err"
        rc=$?
        [ $rc -eq 1 ] || fault "$mode of $source: status $rc"
        grep -q "^lmv-import: the folder '$source' cannot be imported: .*; nothing was imported$" "$work/err" ||
            fault "$mode of $source: $(cat "$work/err")"
        [ -e "$work/cat" ] && fault "$mode of $source: a catalogue was made"
    done
done

# A FIFO among the photographs (one named as one, one without an extension): each named as
# skipped, the photographs imported, status 1; nothing waits for a writer.
cp -a "$work/photos" "$work/fifos"
mkfifo "$work/fifos/pipe.jpg" "$work/fifos/other"
# A device too, where one can be made (a copy of /dev/null).
devices=0
mknod "$work/fifos/null.jpg" c 1 3 2>/dev/null && devices=1
for mode in import job; do
    "$import" $mode "$work/fifo-$mode" "$work/fifos" >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fault "$mode with FIFOs: status $rc: $(cat "$work/err")"
    for f in pipe.jpg other; do
        grep -qx "lmv-import: $f: it is a FIFO, not a regular file; skipped, not imported" "$work/err" ||
            fault "$mode: the FIFO $f is not named: $(cat "$work/err")"
    done
    [ $devices -eq 0 ] || grep -qx "lmv-import: null.jpg: it is a device, not a regular file; skipped, not imported" "$work/err" ||
        fault "$mode: the device is not named: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq $((2 + devices)) ] || fault "$mode with FIFOs: $(cat "$work/err")"
done
grep -qx "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; $((2 + devices)) other files skipped" "$work/out" ||
    fault "the job's count: $(cat "$work/out")"
"$import" import "$work/fifo-import" "$work/fifos" 2>/dev/null |
    grep -qx "imported 0 files: 0 re-imported, 4 unchanged, $((2 + devices)) skipped" || fault "the import's count of FIFOs"

# A source file that cannot be read (by a user other than its owner): named as it is, status 1.
if setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    mkdir "$work/unreadable" && cp "$work/photos/"* "$work/unreadable/" &&
        mv "$work/unreadable/photo02.jpg" "$work/unreadable/φωτό02.jpg" && chmod 000 "$work/unreadable/φωτό02.jpg"
    chmod -R a+rwX "$work/xdg" 2>/dev/null
    mkdir -m 777 "$work/as-nobody"
    for mode in import job; do
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/as-nobody" \
            XDG_CONFIG_HOME="$work/as-nobody" XDG_DATA_HOME="$work/as-nobody" XDG_CACHE_HOME="$work/as-nobody" \
            "$import" $mode "$work/as-nobody/cat-$mode" "$work/unreadable" >"$work/out" 2>"$work/err"
        rc=$?
        [ $rc -eq 1 ] || fault "$mode of an unreadable file: status $rc: $(cat "$work/err")"
        grep -q '^lmv-import: φωτό02\.jpg: .*; not imported$' "$work/err" || fault "$mode: the unreadable file is not named: $(cat "$work/err")"
        [ "$(grep -c '; not imported$' "$work/err")" -eq 1 ] || fault "$mode of an unreadable file: $(cat "$work/err")"
    done
    # A folder its user cannot read: refused before a catalogue is made.
    mkdir -m 700 "$work/closed"
    for mode in import job; do
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/as-nobody" \
            XDG_CONFIG_HOME="$work/as-nobody" XDG_DATA_HOME="$work/as-nobody" XDG_CACHE_HOME="$work/as-nobody" \
            "$import" $mode "$work/as-nobody/closed-$mode" "$work/closed" >"$work/out" 2>"$work/err"
        rc=$?
        [ $rc -eq 1 ] || fault "$mode of a closed folder: status $rc"
        grep -q "cannot be imported: it cannot be read: .*; nothing was imported$" "$work/err" ||
            fault "$mode of a closed folder: $(cat "$work/err")"
        [ -e "$work/as-nobody/closed-$mode" ] && fault "$mode of a closed folder: a catalogue was made"
    done
else
    echo "no other user to run as: the unreadable source is left out"
fi

# A disk that fills during the job's copies: ten small and ten large photographs, on disks that
# hold some of them. Each run ends with status 1; every photograph is then in the catalogue that
# the same job completes on a disk with room, or named as not imported, and that job counts each
# photograph once.
mkdir "$work/many"
for i in 01 02 03 04 05 06 07 08 09 10; do
    cp "$work/photos/photo00.jpg" "$work/many/small$i.jpg"
done
python3 - "$work/many" <<'PY' || { echo "no large photographs"; exit 1; }
import struct, sys, zlib
# Ten 16-bit RGB TIFFs of 600 KB, each its own picture, in one strip.
w, h = 400, 250
for n in range(10):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += struct.pack('<HHH', (x * 160 + n * 999) & 0xffff, (y * 260) & 0xffff, ((x + y) * 90) & 0xffff)
    tags = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2), (273, 4, 1, None),
            (277, 3, 1, 3), (278, 4, 1, h), (279, 4, 1, len(rows))]
    ifd_at = 8
    bits_at = ifd_at + 2 + 12 * len(tags) + 4
    data_at = bits_at + 6
    out = bytearray(b'II*\0' + struct.pack('<I', ifd_at) + struct.pack('<H', len(tags)))
    for tag, typ, count, value in tags:
        if tag == 258:
            value = bits_at
        if tag == 273:
            value = data_at
        out += struct.pack('<HHI', tag, typ, count) + (struct.pack('<HH', value, 0) if typ == 3 and count == 1 else struct.pack('<I', value))
    out += struct.pack('<I', 0) + struct.pack('<HHH', 16, 16, 16) + rows
    open('%s/large%02d.tif' % (sys.argv[1], n + 1), 'wb').write(out)
PY
copyNamed=0
for size in 4096 5120 6144; do
    label="a ${size} KB disk"
    mount -t tmpfs -o size=${size}k tmpfs "$mnt"
    "$import" job "$mnt/cat" "$work/many" >"$work/out" 2>"$work/full-err"
    rc=$?
    [ $rc -eq 1 ] || fault "$label: status $rc: $(cat "$work/out" "$work/full-err")"
    grep -q 'could not be copied into the library: the disk is full; not imported$' "$work/full-err" &&
        copyNamed=$((copyNamed + 1))
    rm -rf "$work/room"
    mkdir -p "$work/room"
    [ -d "$mnt/cat" ] && cp -a "$mnt/cat" "$work/room/cat"
    umount "$mnt"
    "$import" job "$work/room/cat" "$work/many" >"$work/room-out" 2>"$work/room-err"
    # The run on the moved catalogue (the job it resumes, then the same job anew) counts each
    # photograph once.
    counts=$(sed -n 's/^of \([0-9]*\) photographs: \([0-9]*\) imported, \([0-9]*\) unchanged, \([0-9]*\) not imported;.*/\1 \2 \3 \4/p' "$work/room-out")
    read -r given imported unchanged left <<<"${counts:-x x x x}"
    [ "$given" = 20 ] && [ $((imported + unchanged + left)) -eq 20 ] ||
        fault "$label, then with room: $(cat "$work/room-out")"
    "$import" check "$work/room/cat" "$work/room/cat/library/many" >"$work/check" 2>/dev/null
    for f in "$work/many/"*; do
        name=$(basename "$f")
        grep -q "^$name: version" "$work/check" || grep -q "^lmv-import: $name: .*; not imported$" "$work/full-err" ||
            fault "$label: $name is neither in the catalogue nor named: $(cat "$work/full-err")"
    done
done
[ $copyNamed -gt 0 ] || fault "no disk size met a copy that failed"
echo "full disks: $copyNamed runs named a file whose copy failed"
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
