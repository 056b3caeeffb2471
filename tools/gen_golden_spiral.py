#!/usr/bin/env python3
"""Writes the crop overlay's golden spiral guide: quarter arcs through nested golden rectangles,
a black line with a white outline, in a 902.9 x 559.3 view box. The spiral's rectangle is the
largest golden one that leaves room for half the outline on every side."""
import math
import sys

PHI = (1.0 + math.sqrt(5.0)) / 2.0
VIEW_W, VIEW_H = 902.9, 559.3
# Margin m with (VIEW_W - 2m) / (VIEW_H - 2m) = PHI.
MARGIN = (VIEW_W - PHI * VIEW_H) / (2.0 * (1.0 - PHI))
OUTLINE = 2.0 * MARGIN
LINE = OUTLINE * 0.4
ARCS = 12


def spiral_path():
    x, y = MARGIN, MARGIN
    w, h = VIEW_W - 2 * MARGIN, VIEW_H - 2 * MARGIN
    parts = []
    for k in range(ARCS):
        side = k % 4
        if side == 0:  # square cut from the left
            s = h
            start, end = (x, y + s), (x + s, y)
            x, w = x + s, w - s
        elif side == 1:  # from the top
            s = w
            start, end = (x, y), (x + s, y + s)
            y, h = y + s, h - s
        elif side == 2:  # from the right
            s = h
            start, end = (x + w, y), (x + w - s, y + s)
            w = w - s
        else:  # from the bottom
            s = w
            start, end = (x + s, y + h), (x, y + h - s)
            h = h - s
        if k == 0:
            parts.append("M %.3f %.3f" % start)
        parts.append("A %.3f %.3f 0 0 1 %.3f %.3f" % (s, s, end[0], end[1]))
    return " ".join(parts)


def main(out):
    d = spiral_path()
    svg = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 {w} {h}" width="{w}" height="{h}">\n'
        '  <path d="{d}" fill="none" stroke="#ffffff" stroke-width="{o:.3f}" stroke-linecap="round"/>\n'
        '  <path d="{d}" fill="none" stroke="#000000" stroke-width="{l:.3f}" stroke-linecap="round"/>\n'
        "</svg>\n"
    ).format(w=VIEW_W, h=VIEW_H, d=d, o=OUTLINE, l=LINE)
    with open(out, "w", encoding="utf-8") as f:
        f.write(svg)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/Style/Images/golden-ratio-spiral-outlined.svg")
