#!/usr/bin/env python3
"""Generates engine/dcf_tables.inc: the three trilinear colour models of the fidelity correction
(standard and vivid) and of light diffusion.

Each model is a colour function f(R, G, B) -> (R', G', B') in 8-bit units. Only its values on the
9 x 9 x 9 grid of breakpoints (0, 32, ..., 224, 255 per axis) enter the tables: each of the
8 x 8 x 8 cells interpolates its eight corners trilinearly, which is exactly the polynomial
c0*xyz + c1*xy + c2*xz + c3*x + c4*yz + c5*y + c6*z + c7 in the offsets x, y, z from the cell's
lower corner, with the cell widths 32 (31 for the last cell, 224..255) as divisors.

The three functions:

  * render_g(c): a colour rendering in linear light. Each channel is decoded with a power law
    of exponent g (linear below level 32, so that dark colours mix linearly and do not pick up
    visible cross-talk), mixed with the matrix
          | 1 - mrg - mrb   mrg       mrb |
          | mgr             1 - mgr   0   |
          | 0               0         1   |
    clipped to 0..1 and encoded back. Rows sum to 1, so greys map to themselves. mrg and mrb
    are chosen so that pure green gets red 83.5 and pure blue red 38.5: saturated greens lean
    toward yellow, blues toward violet, while red is only slightly desaturated by mgr.
  * standard = render_3.0 plus a warm shadow tint (+12/7, -4/7, -4/7) levels, full at a
    brightest channel of 32 and fading to nothing at 0 and at 64. The tint keeps greys within
    one level of themselves (grey 32 gives 33, 31, 31) and warms the deepest shadows.
  * vivid = S(render_2.75) per channel: the slightly softer rendering followed by an S-shaped
    contrast curve S given by its values at the breakpoints (below). The curve darkens shadows,
    brightens highlights and, applied per channel, adds saturation.
  * diffusion: each channel through a flattening tone curve D (lifted shadows, lowered
    highlights, ends fixed; values at the breakpoints below), minus one level scaled by
    h(R) h(G) h(B) with h(v) = min(v, 32) / 32: a cross-channel term that darkens colours whose
    three channels are all lit and vanishes on the faces of the cube, so pure primaries (and
    secondaries) keep their values.

Coefficients are fixed point with 22 fractional bits. They are derived corner by corner (constant,
then the x, y, z terms, then the pair terms, then xyz), each one rounded up after accounting
for the ones before it, so the polynomial meets every corner at or just above (by less than 1/128
of a level) the sampled value: a corner that lands on a whole level evaluates to that level and
not one below after the arithmetic right shift.

The checkpoints below are evaluated with the engine's 8-bit fixed-point arithmetic (the model's
output at strength 0.5); the run fails if one differs from the stated colour, or if a partial sum
of the evaluation could leave the 32-bit range.

Run:  python3 tools/gen_colour_models.py > engine/dcf_tables.inc
"""

import math
import sys

BREAKPOINTS = [0, 32, 64, 96, 128, 160, 192, 224, 255]
CELLS = 8
FRACTION_BITS = 22

# Values of the tone curves at the breakpoints.
VIVID_CURVE = [0.0, 25.3, 55.5, 90.0, 128.0, 166.0, 200.9, 230.7, 255.0]
DIFFUSION_CURVE = [0.0, 37.0, 70.0, 98.0, 125.0, 151.0, 187.0, 221.9, 255.0]

# (input, expected output) at strength 0.5, per table.
CHECKPOINTS = {
    "coeffs_full": [
        ((16, 16, 16), (17, 15, 15)),
        ((128, 128, 128), (128, 128, 128)),
        ((0, 255, 0), (83, 254, 0)),
        ((0, 0, 255), (38, 0, 255)),
        ((200, 60, 40), (197, 65, 40)),
    ],
    "coeffs_vivid": [
        ((32, 32, 32), (25, 25, 25)),
        ((64, 64, 64), (55, 55, 55)),
        ((200, 200, 200), (208, 208, 208)),
        ((224, 224, 224), (230, 230, 230)),
        ((200, 60, 40), (204, 56, 32)),
    ],
    "coeffs_diffusion": [
        ((16, 16, 16), (18, 18, 18)),
        ((64, 64, 64), (69, 69, 69)),
        ((200, 200, 200), (194, 194, 194)),
        ((224, 224, 224), (220, 220, 220)),
        ((255, 255, 255), (254, 254, 254)),
        ((255, 0, 0), (255, 0, 0)),
        ((0, 255, 0), (0, 255, 0)),
        ((0, 0, 255), (0, 0, 255)),
        ((230, 190, 160), (227, 183, 150)),
    ],
}


def at_breakpoint(curve, v):
    return curve[BREAKPOINTS.index(v)]


def renderer(gamma, red_of_green, red_of_blue, green_of_red):
    mrg = (red_of_green / 255.0) ** gamma
    mrb = (red_of_blue / 255.0) ** gamma
    mgr = green_of_red
    matrix = [[1.0 - mrg - mrb, mrg, mrb], [mgr, 1.0 - mgr, 0.0], [0.0, 0.0, 1.0]]
    knee = (32.0 / 255.0) ** gamma  # linear value of level 32, where the linear toe ends

    def decode(v):
        return (v / 255.0) ** gamma if v >= 32 else knee * v / 32.0

    def encode(y):
        y = min(max(y, 0.0), 1.0)
        return 32.0 * y / knee if y <= knee else 255.0 * y ** (1.0 / gamma)

    def render(c):
        lin = [decode(v) for v in c]
        return [encode(sum(matrix[i][j] * lin[j] for j in range(3))) for i in range(3)]

    return render


RENDER_STANDARD = renderer(3.0, 83.5, 38.5, 0.0075)
RENDER_VIVID = renderer(2.75, 83.5, 38.5, 0.0075)


def shadow_weight(m):
    if m <= 32:
        return m / 32.0
    return max(0.0, (64.0 - m) / 32.0)


def standard(c):
    out = RENDER_STANDARD(c)
    w = shadow_weight(max(c))
    return [out[0] + w * 12.0 / 7.0, out[1] - w * 4.0 / 7.0, out[2] - w * 4.0 / 7.0]


def piecewise_linear(curve, v):
    for i in range(CELLS):
        if v <= BREAKPOINTS[i + 1]:
            t = (v - BREAKPOINTS[i]) / float(BREAKPOINTS[i + 1] - BREAKPOINTS[i])
            return curve[i] + t * (curve[i + 1] - curve[i])
    return curve[-1]


def vivid(c):
    return [piecewise_linear(VIVID_CURVE, v) for v in RENDER_VIVID(c)]


def diffusion(c):
    lit = 1.0
    for v in c:
        lit *= min(v, 32) / 32.0
    return [at_breakpoint(DIFFUSION_CURVE, v) - lit for v in c]


def corner_grid(model):
    grid = {}
    for r in BREAKPOINTS:
        for g in BREAKPOINTS:
            for b in BREAKPOINTS:
                grid[(r, g, b)] = model((r, g, b))
    return grid


def cell_coefficients(grid):
    """Three blocks of 4096 coefficients: cell P at 8P, terms xyz, xy, xz, x, yz, y, z, 1."""
    scale = float(1 << FRACTION_BITS)
    blocks = [[0] * (CELLS ** 3 * 8) for _ in range(3)]
    for ir in range(CELLS):
        for ig in range(CELLS):
            for ib in range(CELLS):
                r0, g0, b0 = BREAKPOINTS[ir], BREAKPOINTS[ig], BREAKPOINTS[ib]
                hx, hy, hz = BREAKPOINTS[ir + 1] - r0, BREAKPOINTS[ig + 1] - g0, BREAKPOINTS[ib + 1] - b0
                cell = (ir * CELLS + ig) * CELLS + ib
                for ch in range(3):
                    def f(i, j, k):
                        return grid[(r0 + i * hx, g0 + j * hy, b0 + k * hz)][ch] * scale

                    c7 = math.ceil(f(0, 0, 0))
                    c3 = math.ceil((f(1, 0, 0) - c7) / hx)
                    c5 = math.ceil((f(0, 1, 0) - c7) / hy)
                    c6 = math.ceil((f(0, 0, 1) - c7) / hz)
                    c1 = math.ceil((f(1, 1, 0) - c7 - c3 * hx - c5 * hy) / (hx * hy))
                    c2 = math.ceil((f(1, 0, 1) - c7 - c3 * hx - c6 * hz) / (hx * hz))
                    c4 = math.ceil((f(0, 1, 1) - c7 - c5 * hy - c6 * hz) / (hy * hz))
                    c0 = math.ceil((f(1, 1, 1) - c7 - c3 * hx - c5 * hy - c6 * hz - c1 * hx * hy - c2 * hx * hz
                                    - c4 * hy * hz) / (hx * hy * hz))
                    blocks[ch][8 * cell:8 * cell + 8] = [c0, c1, c2, c3, c4, c5, c6, c7]
    return blocks


def evaluate(blocks, rgb):
    """The engine's 8-bit pixel model at strength 0.5: the model clamped to 0..255."""
    k = [min(v // 32, CELLS - 1) for v in rgb]
    x, y, z = (rgb[i] - BREAKPOINTS[k[i]] for i in range(3))
    cell = (k[0] * CELLS + k[1]) * CELLS + k[2]
    out = []
    for ch in range(3):
        c0, c1, c2, c3, c4, c5, c6, c7 = blocks[ch][8 * cell:8 * cell + 8]
        s = c0 * x * y * z + c1 * x * y + c2 * x * z + c3 * x + c4 * y * z + c5 * y + c6 * z + c7
        out.append(min(255, max(0, s >> FRACTION_BITS)))
    return out


def largest_partial_sum(blocks):
    """A bound of |partial sum| over every cell and offset, in the evaluation order."""
    worst = 0
    for ch in range(3):
        for cell in range(CELLS ** 3):
            c = blocks[ch][8 * cell:8 * cell + 8]
            terms = [31 ** 3, 31 ** 2, 31 ** 2, 31, 31 ** 2, 31, 31, 1]
            bound = 0
            for coefficient, term in zip(c, terms):
                bound += abs(coefficient) * term
                worst = max(worst, bound)
    return worst


def emit(name, blocks, out):
    out.write("const s_QuenbyCoeffs %s = {\n" % name)
    out.write("    1,\n    {8, 8, 8},\n")
    bp = ", ".join(str(v) for v in BREAKPOINTS)
    out.write("    {{%s}, {%s}, {%s}},\n" % (bp, bp, bp))
    out.write("    {\n")
    for ch in range(3):
        out.write("        {  // %s\n" % ("red", "green", "blue")[ch])
        for cell in range(CELLS ** 3):
            values = ", ".join(str(v) for v in blocks[ch][8 * cell:8 * cell + 8])
            out.write("            %s,\n" % values)
        out.write("        },\n")
    out.write("    },\n};\n\n")


def main():
    models = [("coeffs_full", standard), ("coeffs_vivid", vivid), ("coeffs_diffusion", diffusion)]
    tables = {}
    failed = False
    for name, model in models:
        blocks = cell_coefficients(corner_grid(model))
        tables[name] = blocks
        for rgb, expected in CHECKPOINTS[name]:
            got = evaluate(blocks, rgb)
            if list(got) != list(expected):
                sys.stderr.write("%s: %s gives %s, expected %s\n" % (name, rgb, got, expected))
                failed = True
        bound = largest_partial_sum(blocks)
        if bound >= 2 ** 31:
            sys.stderr.write("%s: a partial sum may reach %d\n" % (name, bound))
            failed = True
    if failed:
        sys.exit(1)

    out = sys.stdout
    out.write("// Generated by tools/gen_colour_models.py; do not edit. The colour models of the fidelity\n")
    out.write("// correction (standard, vivid) and of light diffusion: 8 x 8 x 8 trilinear cells, coefficients\n")
    out.write("// with 22 fractional bits in the order xyz, xy, xz, x, yz, y, z, 1.\n\n")
    for name, _ in models:
        emit(name, tables[name], out)


if __name__ == "__main__":
    main()
