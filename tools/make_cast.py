#!/usr/bin/env python3
"""Remakes the cast: the character kit under assets/art/characters/ and its scene file
assets/scenes/characters.json.

One look per character, drawn once: a body (standing or sitting), a head, arms for each pose and
a face for each mood. Faces are shared parts (eyes and a mouth per mood) that each character
places on its own head, so that a mood reads the same on every character. The scene file composes
the parts into symbols that every screen uses:

  <who>_debout, <who>_brasLeves, <who>_tient, <who>_assis, <who>_cache   poses, without a face
  <who>_Normal, _Etonne, _Content, _Mecontent, _Triste, _Rire            faces, on the head
  <who>_brasTenir, <who>_brasTable, <who>_mainCache                      the front arm of a pose

All of a character's parts share one origin, so a pose and a face placed at the same point fit.
It also keeps the quit dialog's squirrel, which its own file defines on the kit's SVG files, in
step. Run it after changing a drawing below; the files it writes are checked in.
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
ART = ROOT / "assets" / "art" / "characters"
SCENE = ROOT / "assets" / "scenes" / "characters.json"

MOODS = ["Normal", "Etonne", "Content", "Mecontent", "Triste", "Rire"]
INK = "#3a2a20"
MOUTH_LINE = "#5a2a1a"
MOUTH_IN = "#c2304a"
TONGUE = "#ff7f8f"


def svg(view, body):
    x, y, w, h = view
    lines = "\n".join("  " + b for b in body)
    return f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{x} {y} {w} {h}">\n{lines}\n</svg>\n'


# ---------------------------------------------------------------------------------------------
# Faces: eyes centred on the point between the eyes, mouths on the mouth's centre, drawn at
# Kelmo's size (eyes 48 apart). Big shapes and thick lines, so that a mood reads from afar.

EYES_VIEW = (-60, -46, 120, 92)
MOUTH_VIEW = (-40, -30, 80, 64)


def pair(f):
    """An element for the right eye, and its mirror for the left."""
    return [f(1), f(-1)]


def eyes(mood):
    b = []
    if mood == "Normal":
        for s in (-1, 1):
            b += [f'<circle cx="{24*s}" cy="0" r="11" fill="{INK}"/>',
                  f'<circle cx="{24*s+4}" cy="-4" r="4" fill="#ffffff"/>']
    elif mood == "Etonne":
        for s in (-1, 1):
            b += [f'<circle cx="{24*s}" cy="0" r="15" fill="#ffffff" stroke="{INK}" stroke-width="4"/>',
                  f'<circle cx="{24*s}" cy="1" r="8" fill="{INK}"/>',
                  f'<circle cx="{24*s+3}" cy="-2" r="3" fill="#ffffff"/>',
                  f'<path d="M{24*s-14} -26 Q{24*s} -38 {24*s+14} -26" fill="none" stroke="{INK}" '
                  'stroke-width="6" stroke-linecap="round"/>']
    elif mood == "Content":
        for s in (-1, 1):
            b += [f'<path d="M{24*s-13} 5 Q{24*s} -14 {24*s+13} 5" fill="none" stroke="{INK}" '
                  'stroke-width="7" stroke-linecap="round"/>']
    elif mood == "Mecontent":
        for s in (-1, 1):
            b += [f'<circle cx="{24*s}" cy="2" r="10" fill="{INK}"/>',
                  f'<circle cx="{24*s+3*s}" cy="-1" r="3" fill="#ffffff"/>',
                  f'<path d="M{40*s} -24 L{10*s} -12" fill="none" stroke="{INK}" '
                  'stroke-width="7" stroke-linecap="round"/>']
    elif mood == "Triste":
        for s in (-1, 1):
            b += [f'<circle cx="{24*s}" cy="2" r="10" fill="{INK}"/>',
                  f'<circle cx="{24*s+3}" cy="-1" r="3.5" fill="#ffffff"/>',
                  f'<path d="M{40*s} -12 L{12*s} -24" fill="none" stroke="{INK}" '
                  'stroke-width="6" stroke-linecap="round"/>']
        b += ['<path d="M-30 16 Q-36 28 -30 32 Q-24 28 -30 16 Z" fill="#5cc3ff" stroke="#2f8fd0" '
              'stroke-width="2"/>']
    elif mood == "Rire":
        for s in (-1, 1):
            b += [f'<path d="M{24*s-12*s} -9 L{24*s+10*s} 0 L{24*s-12*s} 9" fill="none" '
                  f'stroke="{INK}" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>']
    return svg(EYES_VIEW, b)


def mouth(mood):
    if mood == "Normal":
        b = [f'<path d="M-20 -4 Q0 16 20 -4" fill="none" stroke="{MOUTH_LINE}" stroke-width="6" '
             'stroke-linecap="round"/>']
    elif mood == "Etonne":
        b = [f'<ellipse cx="0" cy="2" rx="10" ry="13" fill="{MOUTH_IN}" stroke="{MOUTH_LINE}" '
             'stroke-width="4"/>']
    elif mood == "Content":
        b = [f'<path d="M-22 -6 Q0 -2 22 -6 Q18 20 0 22 Q-18 20 -22 -6 Z" fill="{MOUTH_IN}" '
             f'stroke="{MOUTH_LINE}" stroke-width="4" stroke-linejoin="round"/>',
             f'<path d="M-10 15 Q0 8 10 15 Q6 21 0 21 Q-6 21 -10 15 Z" fill="{TONGUE}"/>']
    elif mood == "Mecontent":
        b = [f'<path d="M-18 10 Q-10 -2 0 0 Q10 -2 18 10" fill="none" stroke="{MOUTH_LINE}" '
             'stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>']
    elif mood == "Triste":
        b = [f'<path d="M-18 12 Q0 -8 18 12" fill="none" stroke="{MOUTH_LINE}" stroke-width="6" '
             'stroke-linecap="round"/>']
    elif mood == "Rire":
        b = [f'<path d="M-28 -10 Q0 -4 28 -10 Q24 28 0 30 Q-24 28 -28 -10 Z" fill="{MOUTH_IN}" '
             f'stroke="{MOUTH_LINE}" stroke-width="4" stroke-linejoin="round"/>',
             '<path d="M-24 -7 Q0 -2 24 -7 L22 0 Q0 4 -22 0 Z" fill="#ffffff"/>',
             f'<path d="M-13 21 Q0 11 13 21 Q7 28 0 28 Q-7 28 -13 21 Z" fill="{TONGUE}"/>']
    return svg(MOUTH_VIEW, b)


# ---------------------------------------------------------------------------------------------
# The characters, in the main menu's look. Coordinates are each character's own; the head sits
# on x = 0 so that a right arm mirrored gives the left one.

def arm_stroke(d, fill, line, width):
    return [f'<path d="{d}" fill="none" stroke="{line}" stroke-width="{width + 8}" stroke-linecap="round"/>',
            f'<path d="{d}" fill="none" stroke="{fill}" stroke-width="{width}" stroke-linecap="round"/>']


def paw(x, y, r, fill, line, fingers=False):
    b = [f'<circle cx="{x}" cy="{y}" r="{r}" fill="{fill}" stroke="{line}" stroke-width="4"/>']
    if fingers:
        for dx in (-r * 0.45, 0, r * 0.45):
            b.append(f'<path d="M{x+dx:.1f} {y+r*0.15:.1f} L{x+dx:.1f} {y+r*0.75:.1f}" fill="none" '
                     f'stroke="{line}" stroke-width="3" stroke-linecap="round"/>')
    return b


KELMO_SKIN, KELMO_SKIN_LINE = "#ffd9b3", "#d9a57a"
KELMO_SHIRT, KELMO_SHIRT_LINE = "#ffe14d", "#d9b21f"
KELMO_BLUE, KELMO_BLUE_LINE = "#2f6fd6", "#1f4f9e"
KELMO_CAP, KELMO_CAP_LINE = "#e8322f", "#b01f1c"


def kelmo():
    view = (-130, -180, 260, 350)
    sleeve = lambda d: arm_stroke(d, KELMO_SHIRT, KELMO_SHIRT_LINE, 22)
    hand = lambda x, y, fingers=False: paw(x, y, 15, KELMO_SKIN, KELMO_SKIN_LINE, fingers)
    torso = [
        f'<path d="M-60 20 Q-64 -8 -40 -10 L40 -10 Q64 -8 60 20 L56 110 L-56 110 Z" fill="{KELMO_SHIRT}" stroke="{KELMO_SHIRT_LINE}" stroke-width="4"/>',
        f'<path d="M-50 30 L50 30 L54 112 L-54 112 Z" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
        f'<rect x="-40" y="-2" width="12" height="40" rx="5" fill="{KELMO_BLUE}"/>',
        f'<rect x="28" y="-2" width="12" height="40" rx="5" fill="{KELMO_BLUE}"/>',
        f'<circle cx="-34" cy="34" r="6" fill="{KELMO_SHIRT}"/>',
        f'<circle cx="34" cy="34" r="6" fill="{KELMO_SHIRT}"/>',
        f'<rect x="-20" y="54" width="40" height="26" rx="8" fill="#4f8ff0" stroke="{KELMO_BLUE_LINE}" stroke-width="3"/>',
    ]
    parts = {
        "corps": [
            '<ellipse cx="0" cy="148" rx="78" ry="12" fill="#000000" fill-opacity="0.15"/>',
            f'<rect x="-46" y="96" width="38" height="50" rx="14" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
            f'<rect x="8" y="96" width="38" height="50" rx="14" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
            '<ellipse cx="-28" cy="146" rx="26" ry="12" fill="#8a4b2a"/>',
            '<ellipse cx="28" cy="146" rx="26" ry="12" fill="#8a4b2a"/>',
        ] + torso,
        "corps_assis": [
            '<ellipse cx="0" cy="140" rx="70" ry="10" fill="#000000" fill-opacity="0.15"/>',
            f'<rect x="-46" y="100" width="38" height="30" rx="12" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
            f'<rect x="8" y="100" width="38" height="30" rx="12" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
            '<ellipse cx="-27" cy="134" rx="18" ry="14" fill="#8a4b2a"/>',
            '<ellipse cx="27" cy="134" rx="18" ry="14" fill="#8a4b2a"/>',
        ] + torso + [
            f'<ellipse cx="-27" cy="106" rx="24" ry="16" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
            f'<ellipse cx="27" cy="106" rx="24" ry="16" fill="{KELMO_BLUE}" stroke="{KELMO_BLUE_LINE}" stroke-width="4"/>',
        ],
        "tete": [
            f'<circle cx="0" cy="-72" r="66" fill="{KELMO_SKIN}" stroke="{KELMO_SKIN_LINE}" stroke-width="5"/>',
            f'<circle cx="-66" cy="-66" r="13" fill="{KELMO_SKIN}" stroke="{KELMO_SKIN_LINE}" stroke-width="4"/>',
            f'<circle cx="66" cy="-66" r="13" fill="{KELMO_SKIN}" stroke="{KELMO_SKIN_LINE}" stroke-width="4"/>',
            '<circle cx="-42" cy="-40" r="10" fill="#ff9f9f"/>',
            '<circle cx="42" cy="-40" r="10" fill="#ff9f9f"/>',
            f'<path d="M-70 -88 Q-66 -156 0 -158 Q66 -156 70 -88 Z" fill="{KELMO_CAP}" stroke="{KELMO_CAP_LINE}" stroke-width="5"/>',
            f'<path d="M26 -94 Q80 -100 100 -84 Q80 -74 26 -78 Z" fill="{KELMO_CAP}" stroke="{KELMO_CAP_LINE}" stroke-width="4"/>',
            f'<circle cx="0" cy="-156" r="10" fill="#ffffff" stroke="{KELMO_CAP_LINE}" stroke-width="3"/>',
        ],
        "bras_bas": sleeve("M56 2 Q90 30 86 74") + hand(86, 80),
        "bras_haut": sleeve("M56 4 Q92 -20 98 -76") + hand(98, -82),
        "bras_tenir": sleeve("M56 2 Q92 22 100 50") + hand(100, 56, True),
        "bras_table": sleeve("M56 4 Q88 40 56 72") + hand(48, 76, True),
        "main_cache": hand(52, -34, True),
    }
    face = {"eyes": (0, -62, 1.0), "mouth": (0, -30, 1.0)}
    return view, parts, face


def animal(fur, line, extra_head, extra_body, body_rx, arm_x, arm_y, feet, sit_feet, head_top,
           eyes_at, mouth_at, face_scale, edge_y, behind=(), belly=None, mouth_scale=0.85):
    """A friend of Kelmo: head and body as the main menu draws them, arms of its fur."""
    view = (-110, -130, 220, 250)
    arm = lambda d: arm_stroke(d, fur, line, 20)
    p = lambda x, y, fingers=False: paw(x, y, 12, fur, line, fingers)
    body = [f'<ellipse cx="0" cy="56" rx="{body_rx}" ry="50" fill="{fur}" stroke="{line}" stroke-width="5"/>']
    if belly:
        body.append(belly)
    parts = {
        "corps": ['<ellipse cx="0" cy="110" rx="62" ry="9" fill="#000000" fill-opacity="0.15"/>']
        + list(behind) + body + feet + list(extra_body),
        "corps_assis": ['<ellipse cx="0" cy="110" rx="56" ry="8" fill="#000000" fill-opacity="0.15"/>']
        + list(behind) + body + sit_feet + list(extra_body),
        "tete": list(extra_head),
        "bras_bas": [f'<ellipse cx="{arm_x}" cy="{arm_y}" rx="13" ry="17" fill="{fur}" stroke="{line}" stroke-width="4"/>'],
        "bras_haut": arm(f"M{arm_x-4} {arm_y-30} Q{arm_x+22} {arm_y-50} {arm_x+28} {arm_y-88}"),
        "bras_tenir": arm(f"M{arm_x-6} {arm_y-12} Q{arm_x+24} {arm_y-6} {arm_x+32} {arm_y+14}")
        + p(arm_x + 33, arm_y + 20, True),
        "bras_table": arm(f"M{arm_x-4} {arm_y-30} Q{arm_x+22} {arm_y-16} {arm_x-2} {arm_y-4}")
        + p(arm_x - 6, arm_y, True),
        "main_cache": p(30, edge_y, True),
    }
    face = {"eyes": (eyes_at[0], eyes_at[1], face_scale), "mouth": (mouth_at[0], mouth_at[1], face_scale * mouth_scale)}
    return view, parts, face


def ecureuil():
    fur, line = "#c0622b", "#8a3f14"
    return animal(
        fur, line,
        extra_head=[
            f'<path d="M-28 -40 L-34 -76 L-12 -52 Z" fill="{fur}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
            f'<path d="M28 -40 L34 -76 L12 -52 Z" fill="{fur}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
            f'<circle cx="0" cy="-20" r="40" fill="{fur}" stroke="{line}" stroke-width="5"/>',
            '<ellipse cx="0" cy="-4" rx="22" ry="16" fill="#f6dcb8"/>',
            f'<ellipse cx="0" cy="-12" rx="6" ry="5" fill="{INK}"/>',
        ],
        extra_body=[],
        behind=[
            f'<path d="M-32 90 Q-108 96 -104 10 Q-102 -60 -52 -88 Q-20 -100 -24 -70 Q-72 -40 -62 10 Q-52 60 -22 70 Z" fill="#d9773a" stroke="{line}" stroke-width="5" stroke-linejoin="round"/>',
            '<path d="M-74 -20 Q-82 20 -62 50" fill="none" stroke="#f0a060" stroke-width="8" stroke-linecap="round"/>',
        ],
        belly='<ellipse cx="0" cy="62" rx="26" ry="36" fill="#f6dcb8"/>',
        body_rx=44, arm_x=30, arm_y=70,
        feet=[f'<ellipse cx="-22" cy="104" rx="20" ry="10" fill="{fur}" stroke="{line}" stroke-width="4"/>',
              f'<ellipse cx="22" cy="104" rx="20" ry="10" fill="{fur}" stroke="{line}" stroke-width="4"/>'],
        sit_feet=[f'<circle cx="-22" cy="100" r="14" fill="{fur}" stroke="{line}" stroke-width="4"/>',
                  f'<circle cx="22" cy="100" r="14" fill="{fur}" stroke="{line}" stroke-width="4"/>',
                  '<circle cx="-22" cy="101" r="6" fill="#f6dcb8"/>', '<circle cx="22" cy="101" r="6" fill="#f6dcb8"/>'],
        head_top=-76, eyes_at=(0, -30), mouth_at=(0, 2), face_scale=0.72, edge_y=-14)


def lapin():
    fur, line = "#ececf2", "#9a9aae"
    return animal(
        fur, line,
        extra_head=[
            f'<ellipse cx="-20" cy="-74" rx="14" ry="44" fill="{fur}" stroke="{line}" stroke-width="5"/>',
            '<ellipse cx="-20" cy="-72" rx="6" ry="32" fill="#ffb3c7"/>',
            f'<ellipse cx="20" cy="-74" rx="14" ry="44" fill="{fur}" stroke="{line}" stroke-width="5"/>',
            '<ellipse cx="20" cy="-72" rx="6" ry="32" fill="#ffb3c7"/>',
            f'<circle cx="0" cy="-8" r="40" fill="{fur}" stroke="{line}" stroke-width="5"/>',
            '<circle cx="-26" cy="6" r="8" fill="#ffc2d1"/>',
            '<circle cx="26" cy="6" r="8" fill="#ffc2d1"/>',
            '<path d="M-7 -1 L7 -1 L0 7 Z" fill="#ff7fa0"/>',
        ],
        extra_body=[],
        behind=[f'<circle cx="-44" cy="84" r="16" fill="#ffffff" stroke="{line}" stroke-width="4"/>'],
        belly='<ellipse cx="0" cy="64" rx="26" ry="32" fill="#ffffff"/>',
        body_rx=44, arm_x=28, arm_y=74,
        feet=[f'<ellipse cx="-22" cy="104" rx="20" ry="10" fill="{fur}" stroke="{line}" stroke-width="4"/>',
              f'<ellipse cx="22" cy="104" rx="20" ry="10" fill="{fur}" stroke="{line}" stroke-width="4"/>'],
        sit_feet=[f'<ellipse cx="-22" cy="100" rx="14" ry="16" fill="{fur}" stroke="{line}" stroke-width="4"/>',
                  f'<ellipse cx="22" cy="100" rx="14" ry="16" fill="{fur}" stroke="{line}" stroke-width="4"/>',
                  '<circle cx="-22" cy="102" r="6" fill="#ffc2d1"/>', '<circle cx="22" cy="102" r="6" fill="#ffc2d1"/>'],
        head_top=-118, eyes_at=(0, -18), mouth_at=(0, 16), face_scale=0.68, edge_y=-2)


def cochon():
    fur, line = "#ffaec9", "#d9668c"
    return animal(
        fur, line,
        extra_head=[
            f'<path d="M-40 -44 L-40 -78 L-12 -52 Z" fill="{fur}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
            f'<path d="M40 -44 L40 -78 L12 -52 Z" fill="{fur}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
            f'<circle cx="0" cy="-14" r="44" fill="{fur}" stroke="{line}" stroke-width="5"/>',
            '<circle cx="-31" cy="4" r="7" fill="#ff7fa6"/>',
            '<circle cx="31" cy="4" r="7" fill="#ff7fa6"/>',
            f'<ellipse cx="0" cy="0" rx="20" ry="13" fill="#ff8fb2" stroke="{line}" stroke-width="4"/>',
            '<ellipse cx="-7" cy="0" rx="4" ry="6" fill="#b8436a"/>',
            '<ellipse cx="7" cy="0" rx="4" ry="6" fill="#b8436a"/>',
        ],
        extra_body=[],
        behind=[f'<path d="M-52 60 Q-72 50 -66 70 Q-60 84 -72 86" fill="none" stroke="{line}" stroke-width="5" stroke-linecap="round"/>'],
        belly=None,
        body_rx=54, arm_x=34, arm_y=72,
        feet=['<ellipse cx="-24" cy="104" rx="18" ry="10" fill="#e07a9c"/>',
              '<ellipse cx="24" cy="104" rx="18" ry="10" fill="#e07a9c"/>'],
        sit_feet=['<ellipse cx="-24" cy="100" rx="14" ry="15" fill="#e07a9c"/>',
                  '<ellipse cx="24" cy="100" rx="14" ry="15" fill="#e07a9c"/>',
                  '<path d="M-24 90 L-24 110 M24 90 L24 110" fill="none" stroke="#b8436a" stroke-width="3"/>'],
        head_top=-78, eyes_at=(0, -30), mouth_at=(0, 26), face_scale=0.75, edge_y=-14)


def renard():
    fur, line = "#ff7f1f", "#b8520a"
    return animal(
        fur, line,
        extra_head=[
            f'<path d="M-42 -30 L-38 -86 L-8 -50 Z" fill="{fur}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
            '<path d="M-36 -42 L-36 -72 L-18 -50 Z" fill="#5a2a1a"/>',
            f'<path d="M42 -30 L38 -86 L8 -50 Z" fill="{fur}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
            '<path d="M36 -42 L36 -72 L18 -50 Z" fill="#5a2a1a"/>',
            f'<path d="M-40 -40 Q0 -68 40 -40 Q48 -4 0 24 Q-48 -4 -40 -40 Z" fill="{fur}" stroke="{line}" stroke-width="5" stroke-linejoin="round"/>',
            '<path d="M-30 -8 Q0 -2 30 -8 Q24 12 0 24 Q-24 12 -30 -8 Z" fill="#ffffff"/>',
            f'<ellipse cx="0" cy="2" rx="7" ry="5" fill="{INK}"/>',
        ],
        extra_body=[],
        behind=[
            f'<path d="M-28 88 Q-98 90 -96 30 Q-92 -6 -68 0 Q-74 40 -24 64 Z" fill="{fur}" stroke="{line}" stroke-width="5" stroke-linejoin="round"/>',
            f'<path d="M-96 30 Q-92 -6 -68 0 Q-72 18 -64 30 Q-82 36 -96 30 Z" fill="#ffffff" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
        ],
        belly='<ellipse cx="0" cy="64" rx="24" ry="32" fill="#ffffff"/>',
        body_rx=42, arm_x=28, arm_y=70,
        feet=['<ellipse cx="-20" cy="104" rx="18" ry="10" fill="#5a2a1a"/>',
              '<ellipse cx="20" cy="104" rx="18" ry="10" fill="#5a2a1a"/>'],
        sit_feet=['<ellipse cx="-20" cy="100" rx="13" ry="15" fill="#5a2a1a"/>',
                  '<ellipse cx="20" cy="100" rx="13" ry="15" fill="#5a2a1a"/>'],
        head_top=-86, eyes_at=(0, -27), mouth_at=(0, 14), face_scale=0.74, edge_y=-12, mouth_scale=0.62)


def doudou():
    fur, line = "#c98b55", "#8f5a2e"
    view = (-46, -50, 92, 100)
    parts = {
        "corps": [f'<ellipse cx="0" cy="22" rx="30" ry="26" fill="{fur}" stroke="{line}" stroke-width="3"/>',
                  '<ellipse cx="0" cy="24" rx="16" ry="14" fill="#f2d2a9"/>'],
        "tete": [f'<circle cx="-24" cy="-34" r="12" fill="{fur}" stroke="{line}" stroke-width="3"/>',
                 f'<circle cx="24" cy="-34" r="12" fill="{fur}" stroke="{line}" stroke-width="3"/>',
                 '<circle cx="-24" cy="-34" r="5" fill="#f2d2a9"/>',
                 '<circle cx="24" cy="-34" r="5" fill="#f2d2a9"/>',
                 f'<circle cx="0" cy="-14" r="26" fill="{fur}" stroke="{line}" stroke-width="3"/>',
                 '<ellipse cx="0" cy="-4" rx="12" ry="9" fill="#f2d2a9"/>',
                 f'<ellipse cx="0" cy="-8" rx="4" ry="3" fill="{INK}"/>'],
    }
    face = {"eyes": (0, -20, 0.42), "mouth": (0, 3, 0.36)}
    return view, parts, face


CAST = {"kelmo": kelmo, "doudou": doudou, "ecureuil": ecureuil, "lapin": lapin,
        "cochon": cochon, "renard": renard}


def camel(part):
    head, *rest = part.split("_")
    return head + "".join(w.capitalize() for w in rest)


def main():
    symbols = {}
    faces = ART / "visage"
    faces.mkdir(parents=True, exist_ok=True)
    for mood in MOODS:
        (faces / f"yeux_{mood.lower()}.svg").write_text(eyes(mood))
        (faces / f"bouche_{mood.lower()}.svg").write_text(mouth(mood))
        symbols[f"visage_yeux{mood}"] = {"art": {"svg": f"art/characters/visage/yeux_{mood.lower()}.svg",
                                                 "box": list(EYES_VIEW)}}
        symbols[f"visage_bouche{mood}"] = {"art": {"svg": f"art/characters/visage/bouche_{mood.lower()}.svg",
                                                   "box": list(MOUTH_VIEW)}}
    for who, make in CAST.items():
        view, parts, face = make()
        folder = ART / who
        folder.mkdir(parents=True, exist_ok=True)
        for part, body in parts.items():
            (folder / f"{part}.svg").write_text(svg(view, body))
            symbols[f"{who}_{camel(part)}"] = {"art": {"svg": f"art/characters/{who}/{part}.svg",
                                                       "box": list(view)}}
        ex, ey, es = face["eyes"]
        mx, my, ms = face["mouth"]
        for mood in MOODS:
            symbols[f"{who}_{mood}"] = {"children": [
                {"name": "yeux", "symbol": f"visage_yeux{mood}", "at": {"x": ex, "y": ey, "scale": es}},
                {"name": "bouche", "symbol": f"visage_bouche{mood}", "at": {"x": mx, "y": my, "scale": ms}},
            ]}
        left = {"scaleX": -1}
        if "brasBas" not in [camel(p) for p in parts]:
            symbols[f"{who}_debout"] = {"children": [
                {"name": "corps", "symbol": f"{who}_corps"},
                {"name": "tete", "symbol": f"{who}_tete"}]}
            continue
        symbols[f"{who}_debout"] = {"children": [
            {"name": "corps", "symbol": f"{who}_corps"},
            {"name": "brasGauche", "symbol": f"{who}_brasBas", "at": left},
            {"name": "brasDroit", "symbol": f"{who}_brasBas"},
            {"name": "tete", "symbol": f"{who}_tete"}]}
        symbols[f"{who}_brasLeves"] = {"children": [
            {"name": "corps", "symbol": f"{who}_corps"},
            {"name": "brasGauche", "symbol": f"{who}_brasHaut", "at": left},
            {"name": "brasDroit", "symbol": f"{who}_brasHaut"},
            {"name": "tete", "symbol": f"{who}_tete"}]}
        symbols[f"{who}_tient"] = {"children": [
            {"name": "corps", "symbol": f"{who}_corps"},
            {"name": "brasGauche", "symbol": f"{who}_brasBas", "at": left},
            {"name": "tete", "symbol": f"{who}_tete"}]}
        symbols[f"{who}_assis"] = {"children": [
            {"name": "corps", "symbol": f"{who}_corpsAssis"},
            {"name": "tete", "symbol": f"{who}_tete"}]}
        symbols[f"{who}_cache"] = {"children": [
            {"name": "tete", "symbol": f"{who}_tete"}]}
    SCENE.write_text(json.dumps({"symbols": symbols}, indent=1, ensure_ascii=False) + "\n")
    quit_squirrel()


def quit_squirrel():
    """The quit dialog's file stands alone: its sad squirrel is made of the kit's SVG files under
    symbols of its own, placed here as characters.json places them."""
    view, parts, face = ecureuil()
    ex, ey, es = face["eyes"]
    mx, my, ms = face["mouth"]
    path = ROOT / "assets" / "scenes" / "quit-50fps.json"
    doc = json.loads(path.read_text(encoding="utf-8"))
    s = doc["symbols"]
    s["q_ecureuil"] = {"children": [
        {"name": "corps", "symbol": "q_ecureuilCorps"},
        {"name": "brasGauche", "symbol": "q_ecureuilBras", "at": {"scaleX": -1}},
        {"name": "brasDroit", "symbol": "q_ecureuilBras"},
        {"name": "tete", "symbol": "q_ecureuilTete"},
        {"name": "yeux", "symbol": "q_yeuxTriste", "at": {"x": ex, "y": ey, "scale": es}},
        {"name": "bouche", "symbol": "q_boucheTriste", "at": {"x": mx, "y": my, "scale": round(ms, 4)}}]}
    for sym, part in (("q_ecureuilCorps", "corps"), ("q_ecureuilBras", "bras_bas"), ("q_ecureuilTete", "tete")):
        s[sym] = {"art": {"svg": f"art/characters/ecureuil/{part}.svg", "box": list(view)}}
    s["q_yeuxTriste"] = {"art": {"svg": "art/characters/visage/yeux_triste.svg", "box": list(EYES_VIEW)}}
    s["q_boucheTriste"] = {"art": {"svg": "art/characters/visage/bouche_triste.svg", "box": list(MOUTH_VIEW)}}
    path.write_text(json.dumps(doc, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
