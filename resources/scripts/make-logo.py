#!/usr/bin/python3
"""Draws the Beatloom logo into resources/Resources/Logo.svg.

The mark is a small loom: four upright warp threads with two waveform weft
threads woven through them, over one, under the next. The word "Beatloom" is a
monoline geometric lettering in the upper part, leaving the lower right corner
to the version text that the program draws there. Every stroke is turned into a filled outline, so
the file holds nothing but filled paths. Everything is opaque black: the
program recolours black to the theme's label colour.

Needs Debian's python3-shapely (run with the system python3).
"""
import math
import os

from shapely.geometry import LineString, MultiPolygon, Point, Polygon
from shapely.geometry.polygon import orient
from shapely import affinity
from shapely.ops import unary_union

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "Resources", "Logo.svg")

QUAD = 8          # segments per quarter circle of the round caps and joins


def stroke(points, width):
    if len(points) == 1:
        return Point(points[0]).buffer(width / 2, resolution=QUAD)
    return LineString(points).buffer(width / 2, resolution=QUAD, cap_style=1, join_style=1)


def arc(cx, cy, r, a0, a1, steps=None):
    """Points of a circular arc, angles in degrees, counter-clockwise on screen
    for increasing angles (y grows downwards)."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 7.5))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return pts


# ------------------------------------------------------------------ the mark
def mark():
    """Four warps and four wefts, woven over and under: a loom and a 4 x 4
    pad grid at once. The second and third wefts swing like a waveform."""
    width, gap = 5.0, 1.5
    step = 34.0 / 3
    xs = [11.0 + i * step for i in range(4)]
    ys = [13.0 + i * step for i in range(4)]
    left, right = xs[0] - 4.5, xs[-1] + 4.5
    top, bottom = ys[0] - 4.5, ys[-1] + 4.5
    warps = [stroke([(x, top), (x, bottom)], width) for x in xs]

    def weft(y0, swing):
        pts, x = [], left
        while x <= right + 1e-9:
            t = (x - xs[0]) / (xs[1] - xs[0])
            pts.append((x, y0 + swing * math.sin(math.pi * (t + 0.5))))
            x += 0.25
        return stroke(pts, width)

    wefts = [weft(ys[0], 0.0), weft(ys[1], 1.8), weft(ys[2], -1.8), weft(ys[3], 0.0)]
    shapes = []
    for wi, w in enumerate(wefts):
        piece = w
        for k, warp in enumerate(warps):
            if (k + wi) % 2 == 1:             # the weft passes under this warp
                piece = piece.difference(warp.buffer(gap, resolution=QUAD))
        shapes.append(piece)
    for k, warp in enumerate(warps):
        piece = warp
        for wi, w in enumerate(wefts):
            if (k + wi) % 2 == 0:             # the weft passes over this warp
                piece = piece.difference(w.buffer(gap, resolution=QUAD))
        shapes.append(piece)
    return shapes


# ---------------------------------------------------------------- the letters
SW = 4.8                          # stroke width
BASE, XTOP, ASC = 46.0, 25.0, 12.0
XMID = (BASE + XTOP) / 2
R = (BASE - XTOP) / 2             # bowl radius (centreline)


def letter_B(x):
    ymid = 28.0
    top_r = (ymid - ASC) / 2
    low_r = (BASE - ymid) / 2
    upper = [(x, ymid), (x + 5.0, ymid)] + arc(x + 5.0, ymid - top_r, top_r, -90, 90)[1:] + [(x, ASC)]
    lower = [(x, ymid), (x + 5.0, ymid)] + arc(x + 5.0, ymid + low_r, low_r, 90, -90)[1:] + [(x, BASE)]
    stem = [(x, ASC), (x, BASE)]
    width = 5.0 + low_r
    return [stroke(stem, SW), stroke(upper, SW), stroke(lower, SW)], width


def letter_e(x):
    cx = x + R
    bar = [(x, XMID), (x + 2 * R, XMID)]
    bowl = arc(cx, XMID, R, 0, 315)
    return [stroke(bar, SW), stroke(bowl, SW)], 2 * R


def letter_a(x):
    cx = x + R
    bowl = arc(cx, XMID, R, 0, 360, 48)
    stem = [(x + 2 * R, XTOP), (x + 2 * R, BASE)]
    return [stroke(bowl, SW), stroke(stem, SW)], 2 * R


def letter_t(x):
    sx = x + 3.5
    stem = [(sx, ASC + 4.0), (sx, BASE - 4.5)] + arc(sx + 4.5, BASE - 4.5, 4.5, 180, 270)[1:]
    bar = [(x, XTOP), (x + 9.5, XTOP)]
    return [stroke(stem, SW), stroke(bar, SW)], 9.5


def letter_l(x):
    return [stroke([(x, ASC), (x, BASE)], SW)], 0.0


def letter_o(x):
    return [stroke(arc(x + R, XMID, R, 0, 360, 48), SW)], 2 * R


def letter_m(x):
    ar = 6.0
    y0 = XTOP + ar
    parts = [stroke([(x, XTOP), (x, BASE)], SW)]
    for k in range(2):
        left = x + k * 2 * ar
        parts.append(stroke([(left, BASE), (left, y0)] + arc(left + ar, y0, ar, 180, 0)[1:]
                            + [(left + 2 * ar, BASE)], SW))
    return parts, 4 * ar


WORD = [letter_B, letter_e, letter_a, letter_t, letter_l, letter_o, letter_o, letter_m]
GAPS = [4.6, 4.6, 4.0, 4.2, 4.6, 3.8, 4.6]     # space between letters (edge to edge)


def wordmark(left, top, bottom):
    """The lettering from left onwards, scaled to run from top to bottom."""
    shapes, x = [], 0.0
    for i, make in enumerate(WORD):
        parts, width = make(x)
        shapes.extend(parts)
        x += width + (SW + GAPS[i] if i < len(GAPS) else 0)
    word = unary_union(shapes)
    minx, miny, maxx, maxy = word.bounds
    k = (bottom - top) / (maxy - miny)
    word = affinity.scale(word, k, k, origin=(minx, miny))
    return affinity.translate(word, left - minx, top - miny)


# -------------------------------------------------------------------- output
def fmt(v):
    s = "%.1f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def ring(coords):
    pts = list(coords)[:-1]
    return "M" + " ".join(fmt(x) + "," + fmt(y) for x, y in pts) + "Z"


def path_data(geom):
    polys = list(geom.geoms) if isinstance(geom, MultiPolygon) else [geom]
    out = []
    for p in polys:
        p = orient(p, 1.0)            # outer rings one way, holes the other
        out.append(ring(p.exterior.coords))
        out.extend(ring(i.coords) for i in p.interiors)
    return "".join(out)


# The program draws its version text ("v0.992", right-aligned, 12 px) over the
# lower right of the logo; the picture leaves that corner empty.
VERSION_CORNER = Polygon([(168, 36), (220, 36), (220, 60), (168, 60)])


def main():
    mark_geom = unary_union(mark()).simplify(0.05)
    word_geom = wordmark(61.0, 8.0, 33.0).simplify(0.05)
    for name, geom in (("mark", mark_geom), ("word", word_geom)):
        if geom.intersects(VERSION_CORNER) or geom.bounds[2] > 218:
            raise SystemExit("the %s reaches into the version corner or past the edge" % name)
    svg = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" '
        'width="220" height="60" viewBox="0 0 220 60">\n'
        '  <title>Beatloom</title>\n'
        '  <!-- invisible frame: keeps the picture\'s bounds at the full 220 x 60 -->\n'
        '  <rect x="0" y="0" width="220" height="60" fill="none"/>\n'
        '  <path id="mark" fill="#000000" fill-rule="evenodd" d="%s"/>\n'
        '  <path id="word" fill="#000000" fill-rule="evenodd" d="%s"/>\n'
        '</svg>\n' % (path_data(mark_geom), path_data(word_geom)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write(svg)
    print("wrote", OUT, len(svg), "bytes")


if __name__ == "__main__":
    main()
