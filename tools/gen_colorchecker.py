#!/usr/bin/env python3
"""Draws the 24-patch colour target as an 8-bit sRGB PNG for the camera profiler's real run.

The layout comes from the recognition template (its fiducial frame and its patch grid, the "Y"
line of the BOXES section) and the patch colours from the reference values (CIE Lab, D50), so the
profiling programs recognise the drawing and compare it with the same reference they are given.

    gen_colorchecker.py [--ref /usr/share/color/argyll/ref] [--scale 2] OUT.png
"""
import argparse
import math
import struct
import sys
import zlib


def read_template(path):
    """Chart size, patch grid and fiducial marks from the template's BOXES section."""
    words = []
    with open(path) as f:
        for line in f:
            words.append(line.split())
    size = grid = fiducial = None
    in_boxes = False
    for w in words:
        if not w:
            continue
        if w[0] == "BOXES":
            in_boxes = True
            continue
        if not in_boxes:
            continue
        if w[0] == "D" and len(w) >= 7:
            size = (float(w[5]), float(w[6]))
        elif w[0] == "F" and len(w) >= 12:
            fiducial = [(float(w[i]), float(w[i + 1])) for i in range(4, 12, 2)]
        elif w[0] == "Y" and len(w) >= 11:
            x0, x1, y0, y1 = w[1:5]
            width, height, ox, oy, ix, iy = (float(v) for v in w[5:11])
            grid = dict(cols=int(x1) - int(x0) + 1, rows=ord(y1) - ord(y0) + 1, w=width, h=height,
                        ox=ox, oy=oy, ix=ix, iy=iy, first_row=y0, first_col=int(x0))
        elif w[0] in ("BOX_SHRINK", "REF_ROTATION", "XLIST", "YLIST", "EXPECTED"):
            in_boxes = False
    if size is None or grid is None:
        raise SystemExit("%s: no chart size or patch grid" % path)
    return size, grid, fiducial


def read_reference(path):
    """Patch id ("A01") to Lab, from the CGATS data block."""
    fields, rows, data = None, {}, False
    with open(path) as f:
        lines = [l.split() for l in f]
    for i, w in enumerate(lines):
        if not w:
            continue
        if w[0] == "BEGIN_DATA_FORMAT":
            fields = lines[i + 1]
        elif w[0] == "BEGIN_DATA":
            data = True
        elif w[0] == "END_DATA":
            data = False
        elif data and fields:
            rec = dict(zip(fields, w))
            rows[rec["SAMPLE_ID"]] = (float(rec["LAB_L"]), float(rec["LAB_A"]), float(rec["LAB_B"]))
    if not rows:
        raise SystemExit("%s: no reference values" % path)
    return rows


D50 = (0.9642, 1.0, 0.8251)
# Bradford adaptation from D50 to D65, then XYZ (D65) to linear sRGB.
BRADFORD_D50_D65 = ((0.9555766, -0.0230393, 0.0631636),
                    (-0.0282895, 1.0099416, 0.0210077),
                    (0.0122982, -0.0204830, 1.3299098))
XYZ_TO_SRGB = ((3.2404542, -1.5371385, -0.4985314),
               (-0.9692660, 1.8760108, 0.0415560),
               (0.0556434, -0.2040259, 1.0572252))


def mul(m, v):
    return tuple(sum(m[r][c] * v[c] for c in range(3)) for r in range(3))


def lab_to_srgb8(lab):
    L, a, b = lab
    fy = (L + 16) / 116
    fx = fy + a / 500
    fz = fy - b / 200

    def finv(t):
        return t ** 3 if t > 6 / 29 else 3 * (6 / 29) ** 2 * (t - 4 / 29)

    xyz = (D50[0] * finv(fx), D50[1] * finv(fy), D50[2] * finv(fz))
    rgb = mul(XYZ_TO_SRGB, mul(BRADFORD_D50_D65, xyz))
    out = []
    for v in rgb:
        v = min(max(v, 0.0), 1.0)
        v = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
        out.append(int(math.floor(v * 255 + 0.5)))
    return tuple(out)


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(pixels[y * width * 3:(y + 1) * width * 3])

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ref", default="/usr/share/color/argyll/ref")
    p.add_argument("--scale", type=float, default=2.0, help="pixels per chart unit")
    p.add_argument("--frame", type=int, default=20, help="grey of the frame (sRGB, 0-255)")
    p.add_argument("--angle", type=float, default=1.5, help="turn of the target in degrees")
    p.add_argument("out")
    args = p.parse_args()
    (cw, ch), grid, _ = read_template(args.ref + "/ColorChecker.cht")
    ref = read_reference(args.ref + "/ColorChecker.cie")
    s = args.scale
    # As photographed: the target turned a little on a grey ground with a margin around it, so the
    # recognition sees edges and a perspective to fit as in a real shot.
    margin = 0.08
    width = int(round(cw * s * (1 + 2 * margin)))
    height = int(round(ch * s * (1 + 2 * margin)))
    angle = math.radians(args.angle)
    ca, sa = math.cos(angle), math.sin(angle)
    cx, cy = width / 2.0, height / 2.0
    frame = bytes([args.frame] * 3)
    ground = bytes([128, 128, 128])
    patches = []
    for r in range(grid["rows"]):
        for c in range(grid["cols"]):
            pid = "%s%02d" % (chr(ord(grid["first_row"]) + r), grid["first_col"] + c)
            if pid not in ref:
                raise SystemExit("no reference value for patch %s" % pid)
            x0 = grid["ox"] + c * grid["ix"]
            y0 = grid["oy"] + r * grid["iy"]
            patches.append((x0, y0, x0 + grid["w"], y0 + grid["h"], bytes(lab_to_srgb8(ref[pid]))))
    pixels = bytearray(ground * (width * height))
    for y in range(height):
        row = y * width * 3
        for x in range(width):
            # The pixel centre in chart units.
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u = (ca * dx + sa * dy) / s + cw / 2.0
            v = (-sa * dx + ca * dy) / s + ch / 2.0
            if u < 0 or v < 0 or u >= cw or v >= ch:
                continue
            colour = frame
            for x0, y0, x1, y1, patch in patches:
                if x0 <= u < x1 and y0 <= v < y1:
                    colour = patch
                    break
            pixels[row + x * 3:row + x * 3 + 3] = colour
    write_png(args.out, width, height, pixels)
    return 0


if __name__ == "__main__":
    sys.exit(main())
