#!/usr/bin/env python3
"""Draws the colouring book: its six pictures, their go-button miniatures, and bonus.json.

Every picture is a stack of closed zones, bottom to top, each a set of polygons the scene
fills white (and tints when painted), with the same polygons as its touch shape. The outline
of the picture is one SVG above all zones: each zone's edge, and each drawn detail, minus the
parts a higher zone covers, so that a line shows exactly where a child sees an edge and paint
never covers one. The characters are cut from the kit's own drawings (art/characters/), their
faces placed from the kit, so each looks as it does in the stories.

Run from anywhere: python3 assets/art/bonus/make_pictures.py [--check]
(--check also measures that every zone has room for a finger). To look at the pictures:
python3 assets/art/bonus/make_pictures.py --shots OUT | kelmo-book --headless --lang fr --script -
writes each picture blank and coloured in as PNGs into the folder OUT.
"""

import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", ".."))
KIT = os.path.join(ASSETS, "art", "characters")

INK = "#2e2a33"
LINE = 6.0  # outline width in stage pixels
SHEET = (20.0, 66.0, 750.0, 584.0)  # the paper the picture is drawn on
ZONE_COUNTS = [20, 20, 25, 21, 25, 19]


# --- geometry -------------------------------------------------------------------------------


def ellipse_pts(cx, cy, rx, ry, n=None):
    n = n or max(64, int((rx + ry) * 1.2))
    return [(cx + rx * math.cos(2 * math.pi * k / n), cy + ry * math.sin(2 * math.pi * k / n))
            for k in range(n)]


def rect_pts(x, y, w, h, r=0.0):
    r = min(r, w / 2, h / 2)
    if r <= 0:
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    pts = []
    for cx, cy, a0 in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90),
                       (x + r, y + r, 180)):
        for k in range(7):
            a = math.radians(a0 + 15 * k)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def quad(p0, p1, p2, n=12):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (k / n for k in range(1, n + 1))]


def path_pts(d):
    """The points of an M/L/Q/Z path (the kit's only commands), as (points, closed)."""
    tokens = re.findall(r"[MLQZ]|-?\d*\.?\d+", d)
    pts, cur, i, closed, cmd = [], (0.0, 0.0), 0, False, None
    while i < len(tokens):
        t = tokens[i]
        if t in "MLQZ":
            cmd = t
            i += 1
            if t == "Z":
                closed = True
            continue
        if cmd in ("M", "L"):
            cur = (float(tokens[i]), float(tokens[i + 1]))
            pts.append(cur)
            i += 2
        elif cmd == "Q":
            c = (float(tokens[i]), float(tokens[i + 1]))
            e = (float(tokens[i + 2]), float(tokens[i + 3]))
            pts += quad(cur, c, e)
            cur = e
            i += 4
        else:
            raise ValueError("path command " + str(cmd))
    return pts, closed


def capsule(line, r):
    """A thick stroke with round caps around a polyline, as one polygon."""
    left, right = [], []
    for k, p in enumerate(line):
        a = line[max(k - 1, 0)]
        b = line[min(k + 1, len(line) - 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(dx, dy) or 1
        nx, ny = -dy / ln, dx / ln
        left.append((p[0] + nx * r, p[1] + ny * r))
        right.append((p[0] - nx * r, p[1] - ny * r))

    def cap(p, q):  # half circle at p, facing away from q
        a0 = math.atan2(p[1] - q[1], p[0] - q[0])
        return [(p[0] + r * math.cos(a0 + math.pi / 2 - math.pi * k / 8),
                 p[1] + r * math.sin(a0 + math.pi / 2 - math.pi * k / 8)) for k in range(1, 8)]

    end = cap(line[-1], line[-2])
    start = cap(line[0], line[1])
    return left + end + right[::-1] + start


def inside(p, poly):
    x, y = p
    c = False
    n = len(poly)
    j = n - 1
    for i in range(n):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def bbox(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys))


def clip_to_sheet(pts):
    """Sutherland-Hodgman: the part of a polygon on the paper."""
    x0, y0, w, h = SHEET
    edges = [(lambda p: p[0] >= x0, lambda a, b: (x0, a[1] + (b[1] - a[1]) * (x0 - a[0]) / (b[0] - a[0]))),
             (lambda p: p[0] <= x0 + w,
              lambda a, b: (x0 + w, a[1] + (b[1] - a[1]) * (x0 + w - a[0]) / (b[0] - a[0]))),
             (lambda p: p[1] >= y0, lambda a, b: (a[0] + (b[0] - a[0]) * (y0 - a[1]) / (b[1] - a[1]), y0)),
             (lambda p: p[1] <= y0 + h,
              lambda a, b: (a[0] + (b[0] - a[0]) * (y0 + h - a[1]) / (b[1] - a[1]), y0 + h))]
    for keep, cut in edges:
        out = []
        for k, b in enumerate(pts):
            a = pts[k - 1]
            if keep(b):
                if not keep(a):
                    out.append(cut(a, b))
                out.append(b)
            elif keep(a):
                out.append(cut(a, b))
        pts = out
        if not pts:
            break
    return pts


class Poly:
    def __init__(self, pts):
        pts = clip_to_sheet(pts)
        self.pts = pts
        self.box = bbox(pts) if pts else (0, 0, -1, -1)

    def has(self, p):
        b = self.box
        return b[0] <= p[0] <= b[2] and b[1] <= p[1] <= b[3] and inside(p, self.pts)


def tf(pts, x, y, s, flip=False):
    return [(x + (-px if flip else px) * s, y + py * s) for px, py in pts]


# --- the kit --------------------------------------------------------------------------------

ELEM = re.compile(r"<(circle|ellipse|rect|path)\b([^>]*)/?>")
ATTR = re.compile(r'([\w-]+)="([^"]*)"')


def kit_elements(who, part):
    """The shapes of one kit drawing, in order: (kind, points, closed, stroke width)."""
    text = open(os.path.join(KIT, who, part + ".svg")).read()
    out = []
    for m in ELEM.finditer(text):
        kind = m.group(1)
        a = dict(ATTR.findall(m.group(2)))
        g = lambda k, d=0.0: float(a.get(k, d))
        if kind == "circle":
            out.append(("fill", ellipse_pts(g("cx"), g("cy"), g("r"), g("r")), True))
        elif kind == "ellipse":
            out.append(("fill", ellipse_pts(g("cx"), g("cy"), g("rx"), g("ry")), True))
        elif kind == "rect":
            out.append(("fill", rect_pts(g("x"), g("y"), g("width"), g("height"), g("rx")), True))
        else:
            pts, closed = path_pts(a["d"])
            if a.get("fill") == "none":
                out.append(("stroke", pts, float(a.get("stroke-width", 4))))
            else:
                out.append(("fill", pts, closed))
    return out


# Which shapes of each character make which zone, bottom to top; "detail" shapes are lines of
# the drawing that are no zone of their own; what is not listed (shadows, cheeks) is left out.
# A part is (file, element index, mirrored). "look" colours the go buttons' miniatures.
CAST = {
    "kelmo": {
        "zones": [
            ("jambes", [("corps", 1), ("corps", 2), ("corps", 3), ("corps", 4)]),
            ("pull", [("corps", 5)]),
            ("salopette", [("corps", 6), ("corps", 7), ("corps", 8)]),
            ("brasG", [("bras", 0, True)]),
            ("brasD", [("bras", 0)]),
            ("mains", [("bras", 2, True), ("bras", 2)]),
            ("tete", [("tete", 0), ("tete", 1), ("tete", 2)]),
            ("casquette", [("tete", 5), ("tete", 6), ("tete", 7)]),
        ],
        "details": {"salopette": [("corps", 9), ("corps", 10), ("corps", 11)]},
        "dots": [],
        "look": {"jambes": "#3a8ee6", "pull": "#ffd84a", "salopette": "#3a8ee6", "brasG": "#ffd84a",
                 "brasD": "#ffd84a", "mains": "#ffd9b3", "tete": "#ffd9b3", "casquette": "#e8403a"},
    },
    "ecureuil": {
        "zones": [
            ("queue", [("corps", 1)]),
            ("corps", [("corps", 3), ("corps", 5), ("corps", 6)]),
            ("ventre", [("corps", 4)]),
            ("bras", [("bras", 0, True), ("bras", 0)]),
            ("tete", [("tete", 0), ("tete", 1), ("tete", 2)]),
            ("museau", [("tete", 3)]),
        ],
        "details": {"queue": [("corps", 2)]},
        "dots": [("tete", 4)],
        "look": {"queue": "#d9773a", "corps": "#c0622b", "ventre": "#f6dcb8", "bras": "#c0622b",
                 "tete": "#c0622b", "museau": "#f6dcb8"},
    },
    "lapin": {
        "zones": [
            ("queue", [("corps", 1)]),
            ("corps", [("corps", 2), ("corps", 4), ("corps", 5)]),
            ("ventre", [("corps", 3)]),
            ("bras", [("bras", 0, True), ("bras", 0)]),
            ("oreilles", [("tete", 0), ("tete", 2)]),
            ("tete", [("tete", 4)]),
        ],
        "details": {"oreilles": [("tete", 1), ("tete", 3)]},
        "dots": [("tete", 7)],
        "look": {"queue": "#ffffff", "corps": "#ececf2", "ventre": "#ffffff", "bras": "#ececf2",
                 "oreilles": "#ececf2", "tete": "#ececf2"},
    },
    "cochon": {
        "zones": [
            ("corps", [("corps", 2), ("corps", 3), ("corps", 4)]),
            ("bras", [("bras", 0, True), ("bras", 0)]),
            ("tete", [("tete", 0), ("tete", 1), ("tete", 2)]),
            ("groin", [("tete", 5)]),
        ],
        "details": {"corps": [("corps", 1)]},
        "dots": [("tete", 6), ("tete", 7)],
        "look": {"corps": "#ffaec9", "bras": "#ffaec9", "tete": "#ffaec9", "groin": "#ff8fb2"},
    },
    "renard": {
        "zones": [
            ("queue", [("corps", 1)]),
            ("bout", [("corps", 2)]),
            ("corps", [("corps", 3), ("corps", 5), ("corps", 6)]),
            ("ventre", [("corps", 4)]),
            ("bras", [("bras", 0, True), ("bras", 0)]),
            ("oreilles", [("tete", 0), ("tete", 2)]),
            ("tete", [("tete", 4)]),
            ("museau", [("tete", 5)]),
        ],
        "details": {"oreilles": [("tete", 1), ("tete", 3)]},
        "dots": [("tete", 6)],
        "look": {"queue": "#ff7f1f", "bout": "#ffffff", "corps": "#ff7f1f", "ventre": "#ffffff",
                 "bras": "#ff7f1f", "oreilles": "#ff7f1f", "tete": "#ff7f1f", "museau": "#ffffff"},
    },
}


class Picture:
    """A picture drawn bottom to top: zones, lines that belong to the zone below them, dots."""

    def __init__(self, number):
        self.number = number
        self.items = []  # ("zone", [Poly], fill colour for the miniature) | ("line", pts, closed)
        self.dots = []  # small filled shapes of the drawing (noses), drawn over everything
        self.faces = []  # (kit symbol, x, y, scale, mirrored)

    def zone(self, polys, colour):
        polys = [q for q in (Poly(p) for p in polys) if len(q.pts) > 2]
        self.items.append(("zone", polys, colour))

    def line(self, pts, closed=False):
        self.items.append(("line", pts, closed))

    def character(self, who, x, y, s, pose="debout", mood="Content", flip=False, join=()):
        """One of the cast, cut from its kit drawings; join names zones coloured as one."""
        member = CAST[who]
        files = {"corps": kit_elements(who, "corps"), "tete": kit_elements(who, "tete"),
                 "bras": kit_elements(who, "bras_bas" if pose == "debout" else "bras_haut")}

        def shape(part):
            f, i = part[0], part[1]
            mirror = len(part) > 2 and part[2]
            kind, pts, extra = files[f][i]
            if mirror:
                pts = [(-px, py) for px, py in pts]
            if kind == "stroke":
                return "stroke", tf(pts, x, y, s, flip), extra * s
            return "fill", tf(pts, x, y, s, flip), extra

        zones = []
        for name, parts in member["zones"]:
            into = next((a for a, b in join if b == name), None)
            if into:
                dict(zones)[into].extend(parts)
            else:
                zones.append((name, list(parts)))
        for name, parts in zones:
            polys = []
            for part in parts:
                kind, pts, extra = shape(part)
                polys.append(capsule(pts, extra / 2) if kind == "stroke" else pts)
            self.zone(polys, member["look"][name])
            for part in [d for z, ds in member["details"].items() if z == name or
                         (z, name) in [(b, a) for a, b in join] for d in ds]:
                kind, pts, extra = shape(part)
                self.line(pts, kind == "fill" and extra is True)
        for part in member["dots"]:
            self.dots.append(shape(part)[1])
        self.faces.append((who + "_" + mood, x, y, s, flip))

    def zones(self):
        return [it for it in self.items if it[0] == "zone"]


# --- outlines -------------------------------------------------------------------------------


def resample(pts, closed, step=2.0):
    out = []
    seq = pts + ([pts[0]] if closed else [])
    for a, b in zip(seq, seq[1:]):
        n = max(1, int(math.hypot(b[0] - a[0], b[1] - a[1]) / step))
        out += [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(n)]
    out.append(seq[-1])
    return out


def visible_runs(pts, closed, above):
    """The parts of a line that no polygon above covers, as polylines."""
    runs, cur = [], []
    for p in resample(pts, closed):
        if any(q.has(p) for q in above):
            if len(cur) > 1:
                runs.append(cur)
            cur = []
        else:
            cur.append(p)
    if len(cur) > 1:
        runs.append(cur)
    # A closed line seen all round, or cut once, joins its two ends.
    if closed and len(runs) > 1 and runs[0][0] == resample(pts, closed)[0] and \
            runs[-1][-1] == resample(pts, closed)[-1]:
        runs[0] = runs.pop() + runs[0]
    return runs


def outline_runs(pic):
    runs = []
    items = pic.items
    for k, it in enumerate(items):
        above = [q for later in items[k + 1:] if later[0] == "zone" for q in later[1]]
        if it[0] == "zone":
            for i, poly in enumerate(it[1]):
                # The zone's own other polygons hide this one's inner edges too.
                own = [q for j, q in enumerate(it[1]) if j != i]
                runs += visible_runs(poly.pts, True, own + above)
        else:
            runs += visible_runs(it[1], it[2], above)
    return runs


def num(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def pts_attr(pts):
    return " ".join(num(x) + "," + num(y) for x, y in pts)


def simplify(run, tol=0.25):
    """Douglas-Peucker: the fewest points that stay within tol of the line."""
    if len(run) < 3:
        return run
    keep = [False] * len(run)
    keep[0] = keep[-1] = True
    stack = [(0, len(run) - 1)]
    while stack:
        a, b = stack.pop()
        ax, ay = run[a]
        bx, by = run[b]
        ln = math.hypot(bx - ax, by - ay)
        worst, at = 0.0, -1
        for k in range(a + 1, b):
            px, py = run[k]
            d = (abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / ln if ln
                 else math.hypot(px - ax, py - ay))
            if d > worst:
                worst, at = d, k
        if worst > tol:
            keep[at] = True
            stack += [(a, at), (at, b)]
    return [p for p, k in zip(run, keep) if k]


def svg_doc(body, box):
    x, y, w, h = box
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="%s %s %s %s">\n%s</svg>\n'
            % (num(x), num(y), num(w), num(h), body))


def on_sheet(pts, inset=0.0):
    """The points moved onto the paper, so that no line or colour spills past its edge."""
    x, y, w, h = SHEET
    return [(min(max(px, x + inset), x + w - inset), min(max(py, y + inset), y + h - inset))
            for px, py in pts]


def lines_body(pic, runs, width):
    body = '  <g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" ' \
           'stroke-linejoin="round">\n' % (INK, num(width))
    for run in runs:
        body += '    <polyline points="%s"/>\n' % pts_attr(simplify(on_sheet(run, width / 2)))
    body += "  </g>\n"
    for d in pic.dots:
        body += '  <polygon points="%s" fill="%s"/>\n' % (pts_attr(d), INK)
    x, y, w, h = SHEET
    body += ('  <rect x="%s" y="%s" width="%s" height="%s" rx="10" fill="none" stroke="%s" '
             'stroke-width="%s"/>\n' % (num(x + 3), num(y + 3), num(w - 6), num(h - 6), INK,
                                        num(width)))
    return body


def lines_svg(pic, runs):
    return svg_doc(lines_body(pic, runs, LINE), SHEET)


def miniature_svg(pic, runs):
    """The picture coloured in, for its go button."""
    body = ""
    for it in pic.items:
        if it[0] == "zone":
            for poly in it[1]:
                body += '  <polygon points="%s" fill="%s"/>\n' % (
                    pts_attr(simplify(on_sheet(poly.pts))), it[2])
    return svg_doc(body + lines_body(pic, runs, 9), SHEET)


# --- the size check -------------------------------------------------------------------------


def zone_sizes(pic, step=4.0):
    """Per zone, the radius of the largest disc a finger can touch inside what shows of it."""
    x0, y0, w, h = SHEET
    nx, ny = int(w / step), int(h / step)
    zones = pic.zones()
    grid = [[-1] * nx for _ in range(ny)]
    for j in range(ny):
        for i in range(nx):
            p = (x0 + (i + 0.5) * step, y0 + (j + 0.5) * step)
            for k in range(len(zones) - 1, -1, -1):
                if any(q.has(p) for q in zones[k][1]):
                    grid[j][i] = k
                    break
    # Distance (in cells, 8-neighbour chamfer) to the nearest cell of another zone or the edge.
    big = 10 ** 6
    dist = [[big] * nx for _ in range(ny)]
    for j in range(ny):
        for i in range(nx):
            if i in (0, nx - 1) or j in (0, ny - 1):
                dist[j][i] = 1
                continue
            if any(grid[j + dj][i + di] != grid[j][i] for dj in (-1, 0, 1) for di in (-1, 0, 1)):
                dist[j][i] = 1
    for rng in ((range(ny), range(nx), -1), (range(ny - 1, -1, -1), range(nx - 1, -1, -1), 1)):
        for j in rng[0]:
            for i in rng[1]:
                s = rng[2]
                for dj, di, c in ((s, 0, 1), (0, s, 1), (s, s, 1.41), (s, -s, 1.41)):
                    jj, ii = j + dj, i + di
                    if 0 <= jj < ny and 0 <= ii < nx and grid[jj][ii] == grid[j][i]:
                        dist[j][i] = min(dist[j][i], dist[jj][ii] + c)
    best = [0.0] * len(zones)
    for j in range(ny):
        for i in range(nx):
            k = grid[j][i]
            if k >= 0:
                best[k] = max(best[k], dist[j][i] * step)
    return best


# --- the six pictures -----------------------------------------------------------------------

X0, Y0, W, H = SHEET
X1, Y1 = X0 + W, Y0 + H


def sky(pic, colour="#bfe6ff"):
    pic.zone([rect_pts(X0, Y0, W, H)], colour)


def sun(pic, cx, cy, r):
    pic.zone([ellipse_pts(cx, cy, r, r)], "#ffd84a")
    for k in range(8):
        a = 2 * math.pi * k / 8 + 0.3
        pic.line([(cx + (r + 12) * math.cos(a), cy + (r + 12) * math.sin(a)),
                  (cx + (r + 30) * math.cos(a), cy + (r + 30) * math.sin(a))])


def cloud(pic, cx, cy, s=1.0):
    pic.zone([ellipse_pts(cx - 40 * s, cy + 8 * s, 38 * s, 30 * s),
              ellipse_pts(cx, cy - 10 * s, 46 * s, 40 * s),
              ellipse_pts(cx + 44 * s, cy + 8 * s, 36 * s, 28 * s),
              rect_pts(cx - 60 * s, cy + 4 * s, 110 * s, 34 * s, 16 * s)], "#ffffff")


def hill(pic, cx, cy, rx, ry, colour="#9fdc7a"):
    pic.zone([ellipse_pts(cx, cy, rx, ry, 80)], colour)


def ground(pic, top, colour="#7ccf5a", wave=10):
    pts = [(X0 - 4, Y1 + 4), (X0 - 4, top)]
    for k in range(0, 41):
        x = X0 + W * k / 40
        pts.append((x, top + wave * math.sin(k * 0.7)))
    pts += [(X1 + 4, top), (X1 + 4, Y1 + 4)]
    pic.zone([pts], colour)


def tree(pic, x, base, top, crown_r, trunk_w=56):
    pic.zone([rect_pts(x - trunk_w / 2, top, trunk_w, base - top + 20, 8)], "#a8703f")
    pic.zone([ellipse_pts(x, top - crown_r * 0.3, crown_r, crown_r * 0.85),
              ellipse_pts(x - crown_r * 0.7, top + crown_r * 0.1, crown_r * 0.6, crown_r * 0.5),
              ellipse_pts(x + crown_r * 0.7, top + crown_r * 0.1, crown_r * 0.6, crown_r * 0.5)],
             "#56b84a")


def flower(pic, cx, cy, r=18, colour="#ff8fc0"):
    petals = [ellipse_pts(cx + r * 1.1 * math.cos(2 * math.pi * k / 5 - math.pi / 2),
                          cy + r * 1.1 * math.sin(2 * math.pi * k / 5 - math.pi / 2), r, r)
              for k in range(5)]
    pic.line([(cx, cy + r * 1.6), (cx, min(cy + r * 4.5, Y1 - LINE))])
    pic.zone(petals + [ellipse_pts(cx, cy, r, r)], colour)
    pic.line(ellipse_pts(cx, cy, r * 0.55, r * 0.55), True)


def leaf(pic, cx, cy, size, angle, colour="#ff9a3c"):
    pts = []
    for k in range(25):
        t = k / 24
        pts.append((size * (t - 0.5), size * 0.32 * math.sin(math.pi * t)))
    for k in range(1, 24):
        t = 1 - k / 24
        pts.append((size * (t - 0.5), -size * 0.32 * math.sin(math.pi * t)))
    a = math.radians(angle)
    rot = lambda p: (cx + p[0] * math.cos(a) - p[1] * math.sin(a),
                     cy + p[0] * math.sin(a) + p[1] * math.cos(a))
    pic.zone([[rot(p) for p in pts]], colour)
    pic.line([rot((-size * 0.5, 0)), rot((size * 0.42, 0))])


def picture1():
    p = Picture(1)
    sky(p)
    sun(p, 110, 150, 48)
    cloud(p, 560, 140)
    hill(p, 620, 560, 330, 200, "#a9e08a")
    tree(p, 630, 560, 330, 95)
    ground(p, 520)
    p.zone([ellipse_pts(150, 560, 90, 50)], "#4fae49")  # bush
    flower(p, 110, 590, 20, "#ff8fc0")
    flower(p, 560, 580, 20, "#ffd84a")
    p.zone([ellipse_pts(590, 300, 22, 22), ellipse_pts(670, 330, 22, 22)], "#e8403a")  # apples
    # The balloon, its string to Kelmo's raised hand.
    p.line([(236, 238), (250, 280), (268, 318)])
    p.zone([ellipse_pts(232, 166, 58, 66), [(218, 228), (246, 228), (232, 246)]], "#e8403a")
    p.character("kelmo", 400, 432, 1.32, pose="brasLeves", mood="Content")
    return p


def picture2():
    p = Picture(2)
    sky(p, "#ffe9b8")
    tree(p, 150, 560, 260, 120, 70)
    ground(p, 500, "#e9b36a")
    p.zone([ellipse_pts(668, 616, 100, 40)], "#ff9a3c")  # the pile of leaves
    leaf(p, 620, 170, 110, 25, "#e8403a")
    # A mushroom: stem, then cap.
    p.zone([rect_pts(664, 470, 44, 80, 12)], "#fff3dc")
    p.zone([[(624, 480)] + [(686 + 62 * math.cos(math.pi * (1 - k / 20)),
                             478 - 50 * math.sin(math.pi * k / 20)) for k in range(21)]
            + [(748, 480)]], "#e8403a")
    p.character("ecureuil", 310, 450, 1.6, mood="Content")
    p.character("lapin", 505, 460, 1.6, pose="brasLeves", mood="Rire", flip=True)
    return p


def picture3():
    p = Picture(3)
    sky(p)
    sun(p, 690, 140, 46)
    cloud(p, 380, 120, 0.9)
    cloud(p, 150, 200, 0.7)
    hill(p, 250, 480, 320, 150, "#a9e08a")
    ground(p, 470, "#b57a48", 6)
    p.zone([rect_pts(X0, 430, W, 48, 0)], "#7ccf5a")  # the grass along the garden
    # Three carrots in the soil, their leaves one zone.
    tops = []
    for cx in (62, 128, 194):
        p.zone([[(cx - 30, 540), (cx + 30, 540), (cx, 650)]], "#ff9a3c")
        p.line([(cx - 16, 570), (cx - 2, 566)])
        p.line([(cx + 14, 595), (cx + 2, 592)])
        tops += [ellipse_pts(cx - 16, 506, 20, 36), ellipse_pts(cx + 16, 506, 20, 36)]
    p.zone(tops, "#4fae49")
    p.character("cochon", 392, 452, 1.5, mood="Rire")
    p.character("kelmo", 606, 420, 1.35, mood="Content")
    # The pumpkin by the carrots, and its stalk.
    p.zone([rect_pts(244, 530, 36, 40, 10)], "#7a5230")
    p.zone([ellipse_pts(244, 604, 38, 44), ellipse_pts(280, 604, 38, 44)], "#ff9a3c")
    p.line([(262, 562), (262, 646)])
    return p


def picture4():
    p = Picture(4)
    p.zone([rect_pts(X0, Y0, W, H)], "#fff0c8")  # the kitchen wall
    p.zone([rect_pts(X0, 520, W, 140)], "#d9a066")  # the floor
    p.zone([rect_pts(84, 110, 252, 212, 10)], "#ffffff")  # window frame
    p.zone([rect_pts(124, 150, 172, 132, 4)], "#bfe6ff")  # the glass
    p.line([(210, 150), (210, 282)])
    p.zone([[(60, 96), (136, 96), (112, 336), (52, 336)],
            [(284, 96), (360, 96), (368, 336), (308, 336)]], "#ff8fc0")  # curtains
    # The stove, its pot and the lid.
    p.zone([rect_pts(580, 360, 176, 232, 12)], "#ffffff")
    p.zone([rect_pts(606, 420, 124, 96, 10)], "#e8e8e8")  # oven door
    p.zone([rect_pts(600, 282, 136, 78, 16)], "#3a8ee6")  # pot
    p.zone([[(586, 288), (750, 288), (716, 244), (620, 244)]], "#2f6fd6")  # lid
    p.line(ellipse_pts(668, 238, 12, 8), True)
    # The table with a tomato and a cup.
    p.zone([rect_pts(366, 430, 44, 170, 8), rect_pts(496, 430, 44, 170, 8)], "#a8703f")
    p.zone([rect_pts(338, 400, 232, 46, 10)], "#c98a4a")
    p.zone([ellipse_pts(404, 364, 36, 32)], "#e8403a")
    p.line([(396, 336), (404, 344), (414, 334)])
    p.zone([rect_pts(470, 334, 56, 66, 10)], "#ffd84a")
    p.line([(526, 350), (546, 354), (546, 378), (526, 382)])
    p.character("renard", 205, 462, 1.6, pose="brasLeves", mood="Content")
    return p


def picture5():
    p = Picture(5)
    sky(p)
    sun(p, 100, 140, 44)
    cloud(p, 420, 120, 0.8)
    cloud(p, 660, 170, 0.9)
    ground(p, 430, "#7ccf5a")
    # The friends at their picnic.
    p.character("cochon", 150, 420, 1.5, mood="Rire")
    p.line([(540, 290), (520, 330), (546, 360), (526, 400)])  # a kite's tail
    p.zone([[(540, 150), (584, 220), (540, 290), (496, 220)]], "#3a8ee6")
    p.character("lapin", 380, 412, 1.5, pose="brasLeves", mood="Content", join=(("corps", "ventre"),))
    p.character("ecureuil", 590, 420, 1.5, mood="Content", flip=True)
    # The blanket and three bowls.
    p.zone([[(60, 556), (730, 556), (766, 652), (24, 652)]], "#e8403a")
    p.line([(280, 556), (262, 652)])
    p.line([(500, 556), (518, 652)])
    for cx in (170, 385, 600):
        p.zone([[(cx - 58, 578)] + [(cx + 58 * math.cos(math.pi * k / 16),
                                     578 + 48 * math.sin(math.pi * k / 16)) for k in range(17)]],
               "#ffd84a")
    return p


def picture6():
    p = Picture(6)
    sky(p)
    for k, colour in enumerate(("#e8403a", "#ffd84a", "#3a8ee6")):
        ro, ri = 330 - 46 * k, 284 - 46 * k
        arc = [(395 + ro * math.cos(math.pi * (1 + t / 40)), 470 + ro * math.sin(math.pi * (1 + t / 40)))
               for t in range(41)]
        arc += [(395 + ri * math.cos(math.pi * (2 - t / 40)), 470 + ri * math.sin(math.pi * (2 - t / 40)))
                for t in range(41)]
        p.zone([arc], colour)
    ground(p, 470, "#7ccf5a")
    p.character("kelmo", 250, 424, 1.4, pose="brasLeves", mood="Rire")
    p.character("renard", 560, 456, 1.65, mood="Content", flip=True,
                join=(("queue", "bout"), ("oreilles", "tete")))
    return p


PICTURES = [picture1, picture2, picture3, picture4, picture5, picture6]


# --- the scene file -------------------------------------------------------------------------

POT_COLUMNS = (850, 955)
POT_ROWS = (130, 250, 370)
GO_X = [200 + 140 * k for k in range(6)]
GO_Y = 712

TEXTS = {
    "FR": ("sans", "Choisis un pot de peinture, puis touche le dessin\u00a0!"),
    "EN": ("sans", "Pick a paint pot, then tap the picture!"),
    "DE": ("sans", "Wähle einen Farbtopf und tippe dann auf das Bild!"),
    "ES": ("sans", "¡Elige un bote de pintura y toca el dibujo!"),
    "IT": ("sans", "Scegli un barattolo di colore e tocca il disegno!"),
    "JA": ("ja", "いろを　えらんで、えに　さわってね！"),
    "KO": ("ko", "물감을 고르고 그림을 눌러 보세요!"),
    "ZH": ("zh", "选一种颜色，再点一点图画吧！"),
}


def prim_polygon(pts, colour=None):
    d = {"polygon": [[round(x, 1), round(y, 1)] for x, y in simplify(pts, 0.2)]}
    if colour:
        d["color"] = colour
    return d


def scene(pictures):
    symbols = {}
    children = [{"name": "fond", "symbol": "b_fond"}]
    for pic in pictures:
        n = "%02d" % pic.number
        frames = [pic.number, pic.number]
        children.append({"name": "couleurFond" + n, "symbol": "b_couleurFond", "frames": frames})
        for k, z in enumerate(pic.zones(), start=1):
            name = "zone%02dPage%s" % (k, n)
            sym = "b_zone%02dPage%s" % (k, n)
            symbols[sym] = {"shape": [prim_polygon(q.pts, "#ffffff") for q in z[1]],
                            "hit": [prim_polygon(q.pts) for q in z[1]]}
            children.append({"name": name, "symbol": sym, "frames": frames})
        children.append({"name": "traitsPage" + n, "symbol": "b_traitsPage" + n,
                         "frames": frames})
        symbols["b_traitsPage" + n] = {"art": {"svg": "art/bonus/traits%s.svg" % n,
                                               "box": list(SHEET)}}
        for sym, x, y, s, flip in pic.faces:
            at = {"x": round(x, 1), "y": round(y, 1), "scale": s}
            if flip:
                at["scaleX"] = -s
            children.append({"name": sym.split("_")[0] + "Page" + n, "symbol": sym,
                             "frames": frames, "at": at})
        children.append({"name": "cadreGo" + n, "symbol": "b_cadreGo", "frames": frames,
                         "at": {"x": GO_X[pic.number - 1], "y": GO_Y}})
        for m in range(6):
            children.append({"name": "potPage%sCouleur%02d" % (n, m + 1), "symbol": "b_pot",
                             "frames": frames,
                             "at": {"x": POT_COLUMNS[m % 2], "y": POT_ROWS[m // 2]}})
        children.append({"name": "resetPage" + n, "symbol": "b_reset", "frames": frames,
                         "at": {"x": 902, "y": 530}})
    for k in range(6):
        children.append({"name": "go%02d" % (k + 1), "symbol": "b_go%02d" % (k + 1),
                         "at": {"x": GO_X[k], "y": GO_Y}})
        sc = 112 / SHEET[2]
        faces = [{"name": sym.split("_")[0], "symbol": sym,
                  "at": dict({"x": round(-56 + (x - X0) * sc, 2), "y": round(-43.6 + (y - Y0) * sc, 2),
                              "scale": round(s * sc, 4)},
                             **({"scaleX": -round(s * sc, 4)} if flip else {}))}
                 for sym, x, y, s, flip in pictures[k].faces]
        symbols["b_go%02d" % (k + 1)] = {
            "children": faces,
            "art": {"svg": "art/bonus/vignette%02d.svg" % (k + 1), "box": [-56, -43.6, 112, 87.2]},
            "shape": [{"rect": [-64, -50, 128, 100], "color": INK},
                      {"rect": [-60, -46, 120, 92], "color": "#ffffff"}],
            "hit": [{"rect": [-64, -50, 128, 100]}]}
    children.append({"name": "iconeHome", "symbol": "b_home", "at": {"x": 72, "y": GO_Y}})
    for lang, (font, text) in TEXTS.items():
        children.append({"name": "texte" + lang, "symbol": "b_texte" + lang,
                         "at": {"x": 20, "y": 10}})
        symbols["b_texte" + lang] = {"text": {"frames": [text], "font": font, "size": 30,
                                              "color": INK, "box": [0, 0, 750, 50],
                                              "align": "center"}}
    for son in ("SONtremper_613", "SONpeindre_614", "SONreset_612", "SONgo02_618",
                "SONgo03_617", "SONgo04_619", "SONgo05_615", "SONgo06_620"):
        children.append({"name": son.split("_")[0], "symbol": son})
    # The sound-cue clips' timelines (their cues are the book's code): ten frames, resting on 1.
    for son in ("SONreset_612", "SONtremper_613", "SONpeindre_614", "SONgo05_615", "SONgo01_616",
                "SONgo03_617", "SONgo02_618", "SONgo04_619", "SONgo06_620"):
        symbols[son] = {"frames": 10, "stops": [1]}

    symbols["bonusClip_567"] = {"frames": 6, "stops": [1, 2, 3, 4, 5, 6], "children": children}
    symbols["b_fond"] = {"art": {"svg": "art/bonus/fond.svg", "box": [0, 0, 1024, 768]}}
    symbols["b_couleurFond"] = {"shape": [{"rect": list(SHEET), "color": "#ffffff"}]}
    symbols["b_cadreGo"] = {"shape": [{"rect": [-74, -58, 148, 116], "color": "#ffd84a"}]}
    symbols["b_pot"] = {"art": {"svg": "art/bonus/pot.svg", "box": [-50, -50, 100, 100]},
                        "hit": [{"circle": [0, 0, 52], "opacity": 0}]}
    symbols["b_home"] = {"art": {"svg": "art/bonus/maison.svg", "box": [-50, -50, 100, 100]},
                         "hit": [{"circle": [0, 0, 50], "opacity": 0}]}
    symbols["b_reset"] = {
        "frames": 24, "stops": [1],
        "shape": [{"circle": [0, 0, 58], "color": INK}, {"circle": [0, 0, 53], "color": "#ffffff"}],
        "hit": [{"circle": [0, 0, 58]}],
        "children": [{"name": "fleche", "symbol": "b_resetFleche",
                      "keys": [{"frame": 1, "rotation": 0}, {"frame": 2, "rotation": 0,
                                                              "tween": True},
                               {"frame": 24, "rotation": -360}]}]}
    symbols["b_resetFleche"] = {"art": {"svg": "art/bonus/recommencer.svg",
                                        "box": [-50, -50, 100, 100]}}
    return {"symbols": dict(sorted(symbols.items()))}


def scene_text(doc):
    """The scene file as text: one symbol a line, each without spaces, so that the book reads a
    third of the bytes and a change to one symbol is one changed line."""
    compact = dict(ensure_ascii=False, separators=(",", ":"))
    lines = [json.dumps(name, **compact) + ":" + json.dumps(body, **compact)
             for name, body in doc["symbols"].items()]
    return '{"symbols":{\n' + ",\n".join(lines) + "\n}}\n"


POT_PAINTS = [0x3a8ee6, 0xffffff, 0xe8403a, 0xffd84a, 0xff8fc0, 0x4cc25a]


def shots_script(pictures, folder):
    """A headless script that screenshots every picture blank, then coloured in: each zone with
    the pot nearest to its miniature's colour."""
    def nearest(colour):
        c = int(colour[1:], 16)
        dist = lambda p: sum(((c >> s & 255) - (p >> s & 255)) ** 2 for s in (16, 8, 0))
        return min(range(6), key=lambda m: dist(POT_PAINTS[m])) + 1

    out = ["wait 2100", "tap mainMenuClip/Bonus"]
    for pic in pictures:
        n = "%02d" % pic.number
        if pic.number > 1:
            out.append("tap bonusClip/go" + n)
        out += ["wait 1000", "screenshot %s/picture%s_blank.png" % (folder, n)]
        pot = None
        for k, z in enumerate(pic.zones(), start=1):
            if nearest(z[2]) != pot:
                pot = nearest(z[2])
                out.append("tap bonusClip/potPage%sCouleur%02d" % (n, pot))
            out.append("tap bonusClip/zone%02dPage%s" % (k, n))
        out += ["wait 1000", "screenshot %s/picture%s_coloured.png" % (folder, n)]
    return "\n".join(out) + "\n"


def main():
    pictures = [make() for make in PICTURES]
    if "--shots" in sys.argv:
        # --shots FOLDER: print the screenshot script for kelmo-book --headless --script -
        print(shots_script(pictures, sys.argv[sys.argv.index("--shots") + 1]), end="")
        return 0
    ok = True
    for pic, want in zip(pictures, ZONE_COUNTS):
        zones = pic.zones()
        if len(zones) != want:
            print("picture %d has %d zones, not %d" % (pic.number, len(zones), want))
            ok = False
        runs = outline_runs(pic)
        n = "%02d" % pic.number
        with open(os.path.join(HERE, "traits%s.svg" % n), "w") as f:
            f.write(lines_svg(pic, runs))
        with open(os.path.join(HERE, "vignette%s.svg" % n), "w") as f:
            f.write(miniature_svg(pic, runs))
        if "--check" in sys.argv:
            for k, r in enumerate(zone_sizes(pic), start=1):
                if 2 * r < 30:
                    print("picture %d zone %d: widest touch spot %.0f px across" % (
                        pic.number, k, 2 * r))
                    ok = False
    with open(os.path.join(ASSETS, "scenes", "bonus.json"), "w") as f:
        f.write(scene_text(scene(pictures)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
