#!/usr/bin/env python3
"""A slide whistle that falls by the notes of one key.

    whistle.py OUT.wav SECONDS HZ...   the notes in order, each held for an equal share of the
                                       time and slid into from the one before

A continuous sweep played twice, half a second apart, sounds two pitches that clash at every
moment; stepping through the notes of one pentatonic key, any two copies that overlap sound two
notes of that key. The phase runs on through the slides, so no step clicks.
"""
import sys

import numpy as np
from scipy.io import wavfile

RATE = 44100
SLIDE = 0.3  # of each note's time, gliding in from the last


def main():
    out, seconds = sys.argv[1], float(sys.argv[2])
    notes = [float(f) for f in sys.argv[3:]]
    n = int(seconds * RATE)
    per = n / len(notes)
    k = np.arange(n)
    which = np.minimum((k / per).astype(int), len(notes) - 1)
    into = (k - which * per) / (per * SLIDE)
    prev = np.array(notes)[np.maximum(which - 1, 0)]
    cur = np.array(notes)[which]
    w = np.clip(into, 0, 1)
    w = w * w * (3 - 2 * w)  # eased, as a hand slides
    freq = np.where(which == 0, cur, prev * (cur / prev) ** w)
    # A breath of vibrato, as a whistle blown has.
    freq *= 2 ** (0.15 / 12 * np.sin(2 * np.pi * 6 * k / RATE))
    x = np.sin(2 * np.pi * np.cumsum(freq) / RATE)
    wavfile.write(out, RATE, (0.7 * x).astype(np.float32))


if __name__ == "__main__":
    main()
