#!/usr/bin/env python3
"""Turns a note file of tools/sounds/music/ into a Standard MIDI File for fluidsynth.

    notes.py IN.notes OUT.mid

A note file has a tempo line and parts; each part plays on its own MIDI channel with a General
MIDI instrument (program 1-128, as numbered in the GM list), from the start of the piece:

    tempo 140                            beats per minute
    part melody channel 1 program 14 velocity 100
      C5:0.5 E5:0.5 G5:1 r:0.5 E4+G4+C5:2
    part drums channel 10 velocity 70    (channel 10: GM percussion, notes by key number)
      42:0.5 42:0.5 36:1

A token is NOTE:BEATS (C4 is middle C, sharps as C#4, flats as Bb3), NOTE+NOTE:BEATS for notes
struck together, r:BEATS for a rest, and on channel 10 a key number instead of a note name. A
"velocity V" token changes the loudness of the notes after it. "#" starts a comment.
"""
import re
import sys

PPQ = 480
NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def key(token):
    if token.isdigit():
        return int(token)
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", token)
    if not m:
        raise SystemExit(f"notes: bad note {token!r}")
    return 12 * (int(m.group(3)) + 1) + NAMES[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def parse(text):
    tempo, parts, part = 120, [], None
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "tempo":
            tempo = float(words[1])
        elif words[0] == "part":
            opts = dict(zip(words[2::2], words[3::2]))
            part = {"channel": int(opts.get("channel", 1)) - 1,
                    "program": int(opts.get("program", 1)) - 1,
                    "velocity": int(opts.get("velocity", 90)), "events": []}
            parts.append(part)
        else:
            if part is None:
                raise SystemExit("notes: notes before the first part")
            it = iter(words)
            for w in it:
                if w == "velocity":
                    part["events"].append(("vel", int(next(it))))
                    continue
                notes, _, beats = w.partition(":")
                part["events"].append(("play", notes, float(beats)))
    return tempo, parts


def track(part):
    ch = part["channel"]
    # Absolute-time events, then deltas.
    ev = []
    if ch != 9:
        ev.append((0, bytes([0xC0 | ch, part["program"]])))
    t, vel = 0, part["velocity"]
    for e in part["events"]:
        if e[0] == "vel":
            vel = e[1]
            continue
        _, notes, beats = e
        ticks = round(beats * PPQ)
        if notes != "r":
            for n in notes.split("+"):
                k = key(n)
                ev.append((t, bytes([0x90 | ch, k, vel])))
                ev.append((t + ticks, bytes([0x80 | ch, k, 0])))
        t += ticks
    ev.sort(key=lambda x: (x[0], x[1][0] & 0xF0 == 0x90))  # note-offs before note-ons
    data, now = b"", 0
    for at, msg in ev:
        data += varlen(at - now) + msg
        now = at
    # Two beats of nothing after the last note, so that the instruments ring out.
    data += varlen(2 * PPQ) + b"\xff\x2f\x00"
    return b"MTrk" + len(data).to_bytes(4, "big") + data


def main():
    tempo, parts = parse(open(sys.argv[1]).read())
    us = round(60_000_000 / tempo)
    head = b"\x00\xff\x51\x03" + us.to_bytes(3, "big") + b"\x00\xff\x2f\x00"
    tracks = [b"MTrk" + len(head).to_bytes(4, "big") + head] + [track(p) for p in parts]
    with open(sys.argv[2], "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") +
                len(tracks).to_bytes(2, "big") + PPQ.to_bytes(2, "big"))
        for tr in tracks:
            f.write(tr)


if __name__ == "__main__":
    main()
