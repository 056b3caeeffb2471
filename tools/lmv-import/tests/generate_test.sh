#!/bin/sh
# The photographs `generate` writes: each at its size, red rising across, green down, blue at 128
# (the TIFF, stored as it is, has exactly those pixels; the JPEGs' frames have their sizes).
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" generate "$work/photos"
for f in photo00.jpg photo01.tif photo02.jpg photo03.dng; do
    [ -s "$work/photos/$f" ] || { echo "generate wrote no $f"; exit 1; }
done
python3 - "$work/photos" <<'PY'
import struct, sys
folder = sys.argv[1]

def want(x, y, w, h):
    return (x * 255 // w, y * 255 // h, 128)

# The TIFF: one or more strips of 8-bit RGB, uncompressed.
data = open(folder + "/photo01.tif", "rb").read()
order = "<" if data[:2] == b"II" else ">"
ifd = struct.unpack(order + "I", data[4:8])[0]
count = struct.unpack(order + "H", data[ifd:ifd + 2])[0]
tags = {}
for i in range(count):
    tag, kind, n, value = struct.unpack(order + "HHII", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    size = {3: 2, 4: 4}.get(kind, 1)
    raw = data[ifd + 10 + 12 * i:ifd + 14 + 12 * i] if n * size <= 4 else data[value:value + n * size]
    fmt = order + ("H" if kind == 3 else "I" if kind == 4 else "B") * n
    tags[tag] = struct.unpack(fmt, raw[:n * size])
w, h = tags[256][0], tags[257][0]
assert (w, h) == (48, 64), (w, h)
assert tags.get(259, (1,))[0] == 1 and tags[277][0] == 3 and tags[258][0] == 8, tags
pixels = b"".join(data[o:o + n] for o, n in zip(tags[273], tags[279]))
assert len(pixels) >= w * h * 3, len(pixels)
for y in range(h):
    for x in range(w):
        got = tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3])
        assert got == want(x, y, w, h), ("photo01.tif", x, y, got, want(x, y, w, h))

# The JPEGs: their frames' sizes.
for name, size in (("photo00.jpg", (64, 48)), ("photo02.jpg", (80, 60))):
    j = open(folder + "/" + name, "rb").read()
    at = 2
    while j[at] == 0xFF and j[at + 1] not in (0xC0, 0xC1, 0xC2):
        at += 2 + struct.unpack(">H", j[at + 2:at + 4])[0]
    h, w = struct.unpack(">HH", j[at + 5:at + 9])
    assert (w, h) == size, (name, w, h)
PY
echo "generate: ok"
