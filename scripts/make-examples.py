#!/usr/bin/env python3
"""Writes examples/classic.ifs: the classic sets, each built from its geometric description and moved so
that the attractor and every box lie inside the editor's normal window (0, 0)-(1.333333, 1); then each set
as the editor's own file, examples/NAME.box, through boxshape-render --convert.
Usage: scripts/make-examples.py [BOXSHAPE-RENDER] (default build/boxshape-render)."""
import cmath
import math
import os
import random
import subprocess
import sys

WINDOW = (0.0, 0.0, 1.333333, 1.0)
MARGIN = 0.02


def similarity(scale, degrees, at, mirror=False):
    """z -> at + scale e^{i degrees} z (or of conj z): the map as (a, b, c, d, e, f)."""
    w = scale * cmath.exp(1j * math.radians(degrees))
    if mirror:  # z -> w conj(z): [[Re w, Im w], [Im w, -Re w]]
        return (w.real, w.imag, w.imag, -w.real, at.real, at.imag)
    return (w.real, -w.imag, w.imag, w.real, at.real, at.imag)


def affine(a, b, c, d, e, f):
    return (a, b, c, d, e, f)


def about(centre, scale, degrees):
    """Similarity fixing the point centre."""
    w = scale * cmath.exp(1j * math.radians(degrees))
    at = centre - w * centre
    return (w.real, -w.imag, w.imag, w.real, at.real, at.imag)


def attach(base, top, scale, degrees):
    """Similarity taking the point base to the point top."""
    w = scale * cmath.exp(1j * math.radians(degrees))
    at = top - w * base
    return (w.real, -w.imag, w.imag, w.real, at.real, at.imag)


def compose(f, g):
    """f after g."""
    a, b, c, d, e, h = f
    a2, b2, c2, d2, e2, h2 = g
    return (a * a2 + b * c2, a * b2 + b * d2, c * a2 + d * c2, c * b2 + d * d2, a * e2 + b * h2 + e, c * e2 + d * h2 + h)


def twice(maps):
    """The same attractor from every map applied after every map: for the curves turned by 45 degrees,
    whose boxes of side 0.707 would stand a whole window high, this gives axis-parallel boxes of half size."""
    return [compose(f, g) for f in maps for g in maps]


H = math.sqrt(3) / 2

SETS = {}
SETS["sierpinski"] = [similarity(0.5, 0, 0), similarity(0.5, 0, 0.5), similarity(0.5, 0, complex(0.25, H / 2))]
SETS["carpet"] = [similarity(1 / 3, 0, complex(i / 3, j / 3)) for j in range(3) for i in range(3) if (i, j) != (1, 1)]
SETS["koch"] = [similarity(1 / 3, 0, 0), similarity(1 / 3, 60, 1 / 3),
                similarity(1 / 3, -60, complex(0.5, math.sqrt(3) / 6)), similarity(1 / 3, 0, 2 / 3)]
# Levy C: the segment 0-1 replaced by 0-(1+i)/2-1.
SETS["levy"] = twice([similarity(math.sqrt(0.5), 45, 0), similarity(math.sqrt(0.5), -45, complex(0.5, 0.5))])
# Heighway dragon: the second half runs backwards, from 1 to (1+i)/2.
SETS["dragon"] = twice([similarity(math.sqrt(0.5), 45, 0), similarity(math.sqrt(0.5), 135, 1)])
# Twin dragon: the digits 0 and 1 in base -1+i, z -> (z + digit) / (-1+i).
SETS["twindragon"] = twice([similarity(math.sqrt(0.5), -135, 0), similarity(math.sqrt(0.5), -135, complex(-0.5, -0.5))])
# Fern: a stem, the frond less its lowest pair of leaves turned a little, and one leaf on each side.
SETS["fern"] = [affine(0, 0, 0, 0.16, 0, 0), about(complex(0.3, 1.07), 0.85, -2.5) ,
                similarity(0.32, 50, complex(0, 0.16)), similarity(0.30, 125, complex(0, 0.06), mirror=True)]
# Maple leaf: three lobes of half size fanned out from the top of the stem, and a stem.
SETS["maple"] = [similarity(0.5, 0, complex(0.25, 0.45)), similarity(0.45, 40, complex(0.23, 0.16)),
                 similarity(0.45, -40, complex(0.48, 0.45)), affine(0.03, 0, 0, 0.3, 0.485, 0)]
# Spiral: a quarter-slow turn toward the centre, a half turn that gives the second arm, and a small copy
# hung outside that the turns wind in.
SETS["spiral"] = [about(complex(0.5, 0.5), 0.74, 20), about(complex(0.5, 0.5), 0.85, 180),
                  similarity(0.25, 0, complex(0.8, 0.4))]
# Tree: a trunk (the whole tree pressed flat) and two crowns, each the tree at 0.6 turned 30 degrees to
# a side and set on the top of the trunk.
SETS["tree"] = [affine(0.03, 0, 0, 0.48, 0.485, 0), attach(0.5, complex(0.5, 0.4), 0.6, 30),
                attach(0.5, complex(0.5, 0.4), 0.6, -30)]
# Crystal: six copies of a third at the corners of a hexagon and one in the middle.
SETS["crystal"] = [similarity(1 / 3, 0, cmath.rect(1 / 3, math.radians(60 * k)) + complex(1 / 3, 1 / 3))
                   for k in range(6)] + [similarity(1 / 3, 0, complex(1 / 3, 1 / 3))]

ORDER = ["fern", "sierpinski", "carpet", "koch", "levy", "dragon", "twindragon", "maple", "spiral", "tree",
         "crystal"]


def apply(m, x, y):
    a, b, c, d, e, f = m
    return a * x + b * y + e, c * x + d * y + f


def attractor(maps, n=60000):
    rng = random.Random(7)
    x = y = 0.0
    points = []
    for i in range(n):
        x, y = apply(rng.choice(maps), x, y)
        if i > 50:
            points.append((x, y))
    return points


def conjugate(m, s, tx, ty):
    """S M S^-1 with S(z) = s z + t."""
    a, b, c, d, e, f = m
    e2 = s * e + tx - (a * tx + b * ty)
    f2 = s * f + ty - (c * tx + d * ty)
    return (a, b, c, d, e2, f2)


def corners(m):
    return [apply(m, x, y) for x, y in ((0, 1), (1, 1), (1, 0), (0, 0))]


def fits(maps, s, tx, ty, hull):
    x0, y0, x1, y1 = hull
    moved = [conjugate(m, s, tx, ty) for m in maps]
    xs = [s * x0 + tx, s * x1 + tx] + [p[0] for m in moved for p in corners(m)]
    ys = [s * y0 + ty, s * y1 + ty] + [p[1] for m in moved for p in corners(m)]
    inside = min(xs) >= WINDOW[0] + MARGIN and max(xs) <= WINDOW[2] - MARGIN and \
        min(ys) >= WINDOW[1] + MARGIN and max(ys) <= WINDOW[3] - MARGIN
    return moved if inside else None


def placed(maps):
    """The largest copy whose attractor and boxes fit the window, as near the middle as it fits."""
    pts = attractor(maps)
    hull = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))
    cx, cy = (WINDOW[0] + WINDOW[2]) / 2, (WINDOW[1] + WINDOW[3]) / 2
    shifts = sorted(((i / 50, j / 50) for i in range(-15, 16) for j in range(-15, 16)), key=lambda d: d[0] ** 2 + d[1] ** 2)
    for step in range(400, 0, -1):
        s = step / 100
        for dx, dy in shifts:
            tx = cx - s * (hull[0] + hull[2]) / 2 + dx
            ty = cy - s * (hull[1] + hull[3]) / 2 + dy
            moved = fits(maps, s, tx, ty, hull)
            if moved:
                return moved
    raise SystemExit("no placement fits: %r" % (maps,))


def weights(maps):
    """Shares in proportion to |det|, a zero-area map getting a small share so that it is drawn."""
    areas = [abs(m[0] * m[3] - m[1] * m[2]) for m in maps]
    smallest = min(a for a in areas if a > 0)
    areas = [a if a > 0 else smallest / 4 for a in areas]
    return [a / sum(areas) for a in areas]


def main():
    root = os.path.join(os.path.dirname(__file__), "..", "examples")
    lines = ["; Classic iterated function systems, placed in boxshape's normal window (0, 0)-(1.333333, 1).",
             "; One map a line: a b c d e f p, x' = a x + b y + e, y' = c x + d y + f, chosen with probability p.",
             ""]
    for name in ORDER:
        maps = placed(SETS[name])
        lines.append(name + " {")
        for m, p in zip(maps, weights(maps)):
            lines.append("  " + " ".join("%.5f" % (round(v, 5) + 0.0) for v in m + (p,)))
        lines.append("}")
        lines.append("")
    with open(os.path.join(root, "classic.ifs"), "w") as out:
        out.write("\n".join(lines))
    render = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "boxshape-render")
    for name in ORDER:
        subprocess.run([render, "--convert", os.path.join(root, "classic.ifs"), "--name", name,
                        "-o", os.path.join(root, name + ".box")], check=True, stderr=subprocess.DEVNULL)


main()
