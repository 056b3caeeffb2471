#!/usr/bin/env python3
"""Writes the metadata browser's colour-label squares, the work list's pause and stop icons and
its spinning arrow (an animated GIF) into rawlib/resources/images.

Usage: gen_browse_images.py <output folder>          write the files
       gen_browse_images.py --check <image folder>   fail when a committed file differs

Only the names, the roles and the 14 by 14 size the browser scales the squares to are fixed; the
artwork is ours: flat squares in the label colours with a dark rim, a two-bar pause and a square
stop sign on 16 by 16, and eight frames of a three-quarter ring with an arrowhead, turned by 45
degrees per frame.
"""
import math
import os
import struct
import sys

LABELS = [
    ("red", "#e0393e"),
    ("yellow", "#f2c53d"),
    ("green", "#4caf50"),
    ("blue", "#3d7fe0"),
    ("purple", "#9c4fd6"),
]


def square(colour):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="14" height="14" viewBox="0 0 14 14">\n'
            f'  <rect x="1" y="1" width="12" height="12" rx="2" fill="{colour}" stroke="#202020" stroke-width="1"/>\n'
            '</svg>\n')


PAUSE = ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n'
         '  <rect x="3" y="2" width="3.5" height="12" rx="0.5" fill="#c8c8c8"/>\n'
         '  <rect x="9.5" y="2" width="3.5" height="12" rx="0.5" fill="#c8c8c8"/>\n'
         '</svg>\n')

STOP = ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n'
        '  <circle cx="8" cy="8" r="7" fill="#c0392b"/>\n'
        '  <rect x="5" y="5" width="6" height="6" fill="#f0f0f0"/>\n'
        '</svg>\n')

SIZE = 16
FRAMES = 8
# Index 0 is transparent.
PALETTE = [(0, 0, 0), (200, 200, 200), (120, 120, 120), (60, 60, 60)]


def arrow_frame(turn):
    """One frame: pixel indexes, row by row."""
    c = (SIZE - 1) / 2.0
    start = turn * 2 * math.pi / FRAMES
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x - c, y - c
            r = math.hypot(dx, dy)
            a = (math.atan2(dy, dx) - start) % (2 * math.pi)
            index = 0
            if 4.0 <= r <= 6.6 and a <= 1.5 * math.pi:
                # Lighter towards the tail, so the turn reads as motion.
                index = 1 if a > math.pi else 2
            pixels.append(index)
    # The arrowhead at the ring's leading end (angle 270 degrees from the frame's start).
    end = start + 1.5 * math.pi
    tip = (c + 5.3 * math.cos(end + 0.6), c + 5.3 * math.sin(end + 0.6))
    base = [(c + r * math.cos(end), c + r * math.sin(end)) for r in (2.6, 8.0)]
    tri = [tip] + base
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(tri, x, y):
                pixels[y * SIZE + x] = 3
    return pixels


def inside(tri, x, y):
    (x1, y1), (x2, y2), (x3, y3) = tri
    d1 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2)
    d2 = (x - x3) * (y2 - y3) - (x2 - x3) * (y - y3)
    d3 = (x - x1) * (y3 - y1) - (x3 - x1) * (y - y1)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def lzw(pixels, min_size):
    """GIF's variable-width LZW, as a byte string of sub-blocks."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    table = {(i,): i for i in range(clear)}
    next_code, width = eoi + 1, min_size + 1
    bits, nbits, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    run = (pixels[0],)
    for p in pixels[1:]:
        longer = run + (p,)
        if longer in table:
            run = longer
            continue
        emit(table[run])
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code, width = eoi + 1, min_size + 1
        run = (p,)
    emit(table[run])
    emit(eoi)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def gif():
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x01, 0, 0)  # global table of 4 colours
    for rgb in PALETTE:
        data += bytes(rgb)
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for f in range(FRAMES):
        # 100 ms per frame, colour 0 transparent, each frame replaces the last.
        data += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x09, 10, 0, 0)
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += bytes([2]) + lzw(arrow_frame(f), 2)
    data += b"\x3b"
    return bytes(data)


def files():
    out = {f"action-{name}.svg": square(colour).encode() for name, colour in LABELS}
    out["action-pause.svg"] = PAUSE.encode()
    out["action-stop.svg"] = STOP.encode()
    out["rotating_arrow.gif"] = gif()
    return out


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        bad = [n for n, b in files().items()
               if not os.path.exists(os.path.join(argv[2], n)) or open(os.path.join(argv[2], n), "rb").read() != b]
        if bad:
            print("differs from the generator:", ", ".join(bad))
            return 1
        return 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, content in files().items():
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
