#!/usr/bin/env python3
"""Writes Halcyne-LogoRetinaWhite.png: the upload service's mark for the job dialog, a white
cloud with an upward arrow cut out of it, on a transparent ground, at twice the shown size
(184 x 98 for 92 x 49). Authored here, since no picture was given; run it to regenerate."""
import os
import struct
import zlib

W, H = 184, 98


def inside_cloud(x, y):
    circles = [(62, 58, 26), (98, 44, 32), (132, 60, 22)]
    if any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in circles):
        return True
    return 40 <= x <= 150 and 58 <= y <= 82 and not (x < 62 and (x - 62) ** 2 + (y - 58) ** 2 > 26 * 26 and y > 58 + 0)


def inside_arrow(x, y):
    cx = 96
    if 50 <= y <= 76 and abs(x - cx) <= 6:   # shaft
        return True
    if 30 <= y < 50 and abs(x - cx) <= (y - 30) * 0.9 + 1:  # head
        return True
    return False


def alpha(x, y):
    # 3 x 3 supersampling for soft edges
    n = 0
    for sy in range(3):
        for sx in range(3):
            px, py = x + (sx + 0.5) / 3, y + (sy + 0.5) / 3
            if inside_cloud(px, py) and not inside_arrow(px, py):
                n += 1
    return round(255 * n / 9)


rows = bytearray()
for y in range(H):
    rows.append(0)
    for x in range(W):
        rows += bytes((255, 255, 255, alpha(x, y)))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "Halcyne-LogoRetinaWhite.png"), "wb") as f:
    f.write(png)
