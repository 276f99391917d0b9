#!/usr/bin/env python3
"""Draws the cast's contact sheet: every character of the kit in every mood (rows) and pose
(columns), composed from assets/scenes/characters.json exactly as a scene composes them, into
one PNG.

    tools/contact_sheet.py [OUT.png]        (default: contact_sheet.png in the current folder)

Needs python3 and rsvg-convert (Debian: librsvg2-bin). The props (a stick held, a table, a wall
to peep over) are drawn by the sheet; they stand for what a scene puts there.
"""
import json
import math
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
MOODS = ["Normal", "Etonne", "Content", "Mecontent", "Triste", "Rire"]
POSES = ["debout", "brasLeves", "tient", "assis", "cache"]
CAST = ["kelmo", "doudou", "ecureuil", "lapin", "cochon", "renard"]
CELL_W, CELL_H = 190, 230
LABEL_W, HEAD_H = 110, 40

symbols = json.loads((ASSETS / "scenes" / "characters.json").read_text(encoding="utf-8"))["symbols"]


def svg_inner(path):
    text = (ASSETS / path).read_text(encoding="utf-8")
    view = [float(v) for v in re.search(r'viewBox="([^"]+)"', text).group(1).split()]
    inner = re.sub(r"^.*?<svg[^>]*>", "", text, flags=re.S)
    inner = re.sub(r"</svg>\s*$", "", inner)
    return view, inner


def transform(at):
    x, y = at.get("x", 0), at.get("y", 0)
    s = at.get("scale", 1)
    sx, sy = at.get("scaleX", s), at.get("scaleY", s)
    r = at.get("rotation", 0)
    return f"translate({x} {y}) rotate({r}) scale({sx} {sy})"


def draw(name):
    """The symbol's first frame as SVG, in its own coordinates."""
    sym = symbols[name]
    out = []
    art = sym.get("art")
    if art:
        view, inner = svg_inner(art["svg"])
        bx, by, bw, bh = art.get("box", view)
        out.append(f'<g transform="translate({bx} {by}) scale({bw / view[2]} {bh / view[3]}) '
                   f'translate({-view[0]} {-view[1]})">{inner}</g>')
    for child in sym.get("children", []):
        first = child.get("frames", [1, 1])[0]
        if first != 1 or child.get("visible", True) is False:
            continue
        at = child.get("at") or (child.get("keys") or [{}])[0]
        out.append(f'<g transform="{transform(at)}" opacity="{at.get("alpha", 1)}">'
                   f'{draw(child["symbol"])}</g>')
    return "".join(out)


def hand_of(who, part):
    """Centre of the hand in a part's art: where a prop is held or a table or an edge lies."""
    text = (ASSETS / f"art/characters/{who}/{part}.svg").read_text()
    m = re.search(r'<circle cx="([-\d.]+)" cy="([-\d.]+)" r="([-\d.]+)"', text)
    return float(m.group(1)), float(m.group(2)), float(m.group(3))


def pose(who, p, mood):
    """One cell: the pose, its face and, where the pose needs one, the prop."""
    face = draw(f"{who}_{mood}")
    if p == "debout" or who == "doudou":
        return draw(f"{who}_debout") + face
    if p == "brasLeves":
        return draw(f"{who}_brasLeves") + face
    if p == "tient":
        x, y, r = hand_of(who, "bras_tenir")
        stick = (f'<rect x="{x - 6}" y="{y - 150}" width="12" height="260" rx="6" fill="#b07a3c" '
                 f'stroke="#7a5020" stroke-width="3"/>')
        return draw(f"{who}_tient") + face + stick + draw(f"{who}_brasTenir")
    if p == "assis":
        x, y, r = hand_of(who, "bras_table")
        top = y + r * 0.4
        table = (f'<rect x="-120" y="{top}" width="240" height="24" rx="6" fill="#c98a4b" '
                 f'stroke="#8a5a2a" stroke-width="4"/><rect x="-100" y="{top + 20}" width="200" '
                 f'height="80" fill="#b57a40" stroke="#8a5a2a" stroke-width="4"/>')
        arms = (draw(f"{who}_brasTable") +
                f'<g transform="scale(-1 1)">{draw(f"{who}_brasTable")}</g>')
        return draw(f"{who}_assis") + face + table + arms
    if p == "cache":
        x, y, r = hand_of(who, "main_cache")
        wall = (f'<rect x="-120" y="{y - r * 0.3}" width="240" height="200" rx="10" fill="#9bd06a" '
                f'stroke="#5a9a30" stroke-width="5"/>')
        hands = (draw(f"{who}_mainCache") +
                 f'<g transform="scale(-1 1)">{draw(f"{who}_mainCache")}</g>')
        return draw(f"{who}_cache") + face + wall + hands
    raise ValueError(p)


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "contact_sheet.png")
    rows = len(CAST) * len(MOODS)
    width = LABEL_W + CELL_W * len(POSES)
    height = HEAD_H + CELL_H * rows
    body = [f'<rect width="{width}" height="{height}" fill="#ffffff"/>']
    for c, p in enumerate(POSES):
        body.append(f'<text x="{LABEL_W + CELL_W * c + CELL_W / 2}" y="28" font-family="sans-serif" '
                    f'font-size="20" font-weight="bold" text-anchor="middle">{p}</text>')
    for i, who in enumerate(CAST):
        for j, mood in enumerate(MOODS):
            row = i * len(MOODS) + j
            y0 = HEAD_H + CELL_H * row
            shade = "#f4f4f8" if i % 2 else "#fbf7ee"
            body.append(f'<rect x="0" y="{y0}" width="{width}" height="{CELL_H}" fill="{shade}"/>')
            body.append(f'<text x="8" y="{y0 + CELL_H / 2}" font-family="sans-serif" font-size="16">'
                        f'<tspan x="8" font-weight="bold">{who}</tspan><tspan x="8" dy="22">{mood}</tspan></text>')
            for c, p in enumerate(POSES):
                if who == "doudou" and p != "debout":
                    continue
                # Each character at a size that fills its cell; the teddy is small, Kelmo tall.
                scale = {"kelmo": 0.58, "doudou": 1.5}.get(who, 0.78)
                cx = LABEL_W + CELL_W * c + CELL_W / 2
                cy = y0 + CELL_H / 2 + (12 if who == "kelmo" else 10)
                body.append(f'<g transform="translate({cx} {cy}) scale({scale})">{pose(who, p, mood)}</g>')
    doc = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">{"".join(body)}</svg>')
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(doc)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-o", str(out), tmp], check=True)
    except FileNotFoundError:
        sys.exit("contact_sheet: rsvg-convert missing (apt-get install librsvg2-bin)")
    finally:
        pathlib.Path(tmp).unlink()
    print(f"contact_sheet: {out} ({width} x {height}, {len(CAST)} characters, "
          f"{len(MOODS)} moods, {len(POSES)} poses)")


if __name__ == "__main__":
    main()
