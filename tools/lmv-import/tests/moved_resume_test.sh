#!/bin/bash
# A job stopped part-way (the disk full, killed, a catalogue write refused), its catalogue then
# moved and renamed: the same job in the moved catalogue resumes it, and the catalogue then holds
# each photograph once, as a master in its own library folder; nothing is written where the
# catalogue lay. The same for a catalogue of an earlier build, which recorded its library folder
# by absolute path.
#   moved_resume_test.sh <lmv-import>
# (exits 77, skipped, where neither a memory file system can be mounted nor strace may trace).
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
export XDG_DATA_HOME=$work/xdg XDG_CONFIG_HOME=$work/xdg XDG_CACHE_HOME=$work/xdg
failures=0
fault() {
    echo "FAULT: $*"
    failures=$((failures + 1))
}
"$import" generate "$work/photos" >/dev/null 2>&1 || { echo "no photographs"; exit 1; }
# Ten small photographs and ten large ones (16-bit TIFFs of 600 KB), which a small disk cannot
# all take.
mkdir "$work/many"
for i in 01 02 03 04 05 06 07 08 09 10; do
    cp "$work/photos/photo00.jpg" "$work/many/small$i.jpg"
done
python3 - "$work/many" <<'PY' || { echo "no large photographs"; exit 1; }
import struct, sys
w, h = 400, 250
for n in range(10):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += struct.pack('<HHH', (x * 160 + n * 999) & 0xffff, (y * 260) & 0xffff, ((x + y) * 90) & 0xffff)
    tags = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, 0), (259, 3, 1, 1), (262, 3, 1, 2), (273, 4, 1, 0),
            (277, 3, 1, 3), (278, 4, 1, h), (279, 4, 1, len(rows))]
    bits_at = 8 + 2 + 12 * len(tags) + 4
    out = bytearray(b'II*\0' + struct.pack('<IH', 8, len(tags)))
    for tag, typ, count, value in tags:
        value = {258: bits_at, 273: bits_at + 6}.get(tag, value)
        out += struct.pack('<HHI', tag, typ, count)
        out += struct.pack('<HH', value, 0) if typ == 3 and count == 1 else struct.pack('<I', value)
    out += struct.pack('<I', 0) + struct.pack('<HHH', 16, 16, 16) + rows
    open('%s/large%02d.tif' % (sys.argv[1], n + 1), 'wb').write(out)
PY
given=$(ls "$work/many" | wc -l)

# As an earlier build left it: the library folder (and each folder below it) recorded by the
# absolute path of where the catalogue lay.
absolute_library() {
    python3 - "$1/base" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
def node(name, parent):
    row = db.execute("select id from Paths where nodeName = ? and parentID = ? and remove = 0", (name, parent)).fetchone()
    if row:
        return row[0]
    (top,) = db.execute("select max(id) from ID").fetchone()
    (kind,) = db.execute("select type from ID where id = (select min(id) from Paths where nodeName = 'library')").fetchone()
    db.execute("insert into ID (id, type, remove, refcount) values (?, ?, 0, 0)", (top + 1, kind))
    db.execute("insert into Paths (id, nodeName, parentID, remove) values (?, ?, ?, 0)", (top + 1, name, parent))
    return top + 1
(root,) = db.execute("select id from Paths where nodeName = '__CATALOG_ROOT__' and parentID = 0").fetchone()
(library,) = db.execute("select id from Paths where nodeName = 'library' and parentID = ?", (root,)).fetchone()
parent = 0
for part in ['/'] + sys.argv[2].strip('/').split('/') + ['library']:
    parent = node(part, parent)
def repoint(stored, absolute):
    db.execute("update ContainerInfo set pathID = ? where pathID = ?", (absolute, stored))
    for (child, name) in db.execute("select id, nodeName from Paths where parentID = ?", (stored,)).fetchall():
        repoint(child, node(name, absolute))
repoint(library, parent)
db.commit()
PY
}

# The folder each master's file lies in, as the catalogue stores it, one line each.
master_folders() {
    sqlite3 "$1/base" "with recursive up(file, id, path) as (
        select f.id, p.parentID, p.nodeName from MasterFile f join Paths p on p.id = f.pathId
            join Master m on m.id = f.id where coalesce(f.remove, 0) = 0 and coalesce(m.remove, 0) = 0
        union all select up.file, p.parentID, p.nodeName || '/' || up.path from up join Paths p on p.id = up.id)
        select path from up where id = 0 order by path"
}

# resumed LABEL OLD: the catalogue at OLD holds a job stopped part-way; it moves, under another
# name, to another depth (off the disk it was on, when that is mounted at OLD's folder), and the
# same job resumes there.
resumed() {
    local label=$1 old=$2 new=$work/elsewhere/deeper/renamed
    if [ ! -e "$old/lmv-import.uuid" ]; then
        fault "$label: no catalogue was left"
        return
    fi
    [ -n "$(sqlite3 "$old/base" 'select 1 from ImportMaster limit 1' 2>/dev/null)" ] ||
        fault "$label: the stopped job left no rows to resume"
    rm -rf "$work/elsewhere"
    mkdir -p "$(dirname "$new")"
    if mountpoint -q "$(dirname "$old")"; then
        cp -a "$old" "$new"
        umount "$(dirname "$old")"
    else
        mv "$old" "$new"
    fi
    "$import" job "$new" "$work/many" >"$work/out" 2>"$work/err" || fault "$label: the resumed job failed: $(cat "$work/err")"
    grep -q 'unfinished one resumed' "$work/out" || fault "$label: no job was resumed: $(cat "$work/out")"
    local masters outside
    masters=$(sqlite3 "$new/base" 'select count(*) from Master where coalesce(remove, 0) = 0')
    [ "$masters" = "$given" ] || fault "$label: $masters masters of $given photographs"
    outside=$(master_folders "$new" | grep -v '^__CATALOG_ROOT__/library/many$')
    [ -z "$outside" ] || fault "$label: masters outside the catalogue's library: $(echo "$outside" | sort | uniq -c)"
    [ -n "$(ls -A "$(dirname "$old")")" ] &&
        fault "$label: written where the catalogue lay: $(find "$(dirname "$old")" -mindepth 1 | head -3)"
    [ "$(ls "$new/library/many" | wc -l)" = "$given" ] || fault "$label: not every photograph is in the library"
    "$import" check "$new" "$new/library/many" 2>/dev/null | grep -q "^checked $given masters, $given with EXIF" ||
        fault "$label: the catalogue is not whole: $("$import" check "$new" "$new/library/many" 2>&1 | tail -2)"
    rm -rf "$work/elsewhere"
}

ran=0
for build in current earlier; do
    # The disk full: a memory file system that holds part of the photographs.
    if mount -t tmpfs -o size=4096k tmpfs "$mnt" 2>/dev/null; then
        ran=$((ran + 1))
        "$import" job "$mnt/cat" "$work/many" >/dev/null 2>&1
        rc=$?
        [ $rc -eq 1 ] || fault "$build, the disk full: status $rc"
        [ $build = earlier ] && absolute_library "$mnt/cat"
        resumed "$build, the disk full" "$mnt/cat"
    fi
    # Killed, and a catalogue write refused: strace stops the job at a chosen point of its
    # catalogue writes. How many syncs a job makes depends on how fast its photographs come
    # (a commit takes what is ready), so the kill waits for the job's state instead: each sync
    # of the catalogue is held a while, and the job is killed once its first photograph is kept.
    if command -v strace >/dev/null 2>&1 && strace -o /dev/null -e trace=none true 2>/dev/null; then
        ran=$((ran + 1))
        for stop in "killed:fdatasync:delay_exit=200000" "refused:pwrite64:error=ENOSPC:when=300+"; do
            IFS=: read -r what call action <<<"$stop"
            mkdir -p "$work/old"
            strace -f -o /dev/null -P "$work/old/cat/base" -e trace=$call -e inject=$call:$action \
                "$import" job "$work/old/cat" "$work/many" >/dev/null 2>&1 &
            tracer=$!
            if [ $what = killed ]; then
                job=
                until [ -n "$job" ] || ! kill -0 $tracer 2>/dev/null; do job=$(pgrep -P $tracer); done
                until [ "$(sqlite3 "$work/old/cat/base" 'select count(*) from Master' 2>/dev/null)" -gt 0 ] 2>/dev/null ||
                    ! kill -0 $tracer 2>/dev/null; do
                    sleep 0.01
                done
                [ -n "$job" ] && kill -KILL "$job" 2>/dev/null
            fi
            { wait $tracer; } 2>/dev/null
            rc=$?
            [ $what = killed ] && [ $rc -ne 137 ] && fault "$build, $what: status $rc, not killed"
            [ $what = refused ] && [ $rc -ne 1 ] && fault "$build, $what: status $rc"
            [ $build = earlier ] && absolute_library "$work/old/cat"
            resumed "$build, $what" "$work/old/cat"
            rm -rf "$work/old"
        done
    fi
done
[ $ran -gt 0 ] || { echo "neither a memory file system nor strace here: skipped"; exit 77; }
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
echo "a job stopped by a full disk, a kill or a refused write, resumed in its moved catalogue: each photograph once"
