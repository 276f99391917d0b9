#!/usr/bin/env python3
"""The five characters' voices: wordless vocalisations from a source-filter model.

    voice.py OUTDIR [NAME...]   writes OUTDIR/NAME.wav (float, mono, 44.1 kHz) for each
                                character+mood NAME (e.g. kelmoRire); all thirty without names.
                                The story's burps (kelmoRote, cochonRote) come from here too.

The source is a train of glottal pulses (Rosenberg flow, differentiated for the lips' radiation)
whose period wanders a little from pulse to pulse (jitter) and whose strength does too
(shimmer), plus breath noise that puffs with each opening of the glottis. It goes through a
cascade of five formant resonators whose frequencies glide from one vowel to the next, and a
nasal branch for the hummed sounds. Each character scales the vocal tract (a small child has
high formants) and sets pitch, breathiness, roughness and tempo; each mood is a short score of
sounds with a pitch contour. Every random draw comes from a generator seeded with the cue's
name, so the same cue is the same file on every run.
"""
import copy
import os
import sys
import zlib

import numpy as np
from scipy.io import wavfile
from scipy.signal import fftconvolve, lfilter

RATE = 44100
BLOCK = 64  # samples between formant coefficient updates (1.5 ms)

# Formants (Hz) and bandwidths of an adult vocal tract; characters scale the frequencies.
VOWELS = {
    "a": ((800, 1200, 2500, 3400, 4200), (80, 90, 120, 180, 250)),
    "o": ((520, 860, 2450, 3300, 4100), (70, 80, 110, 180, 250)),
    "u": ((330, 800, 2300, 3200, 4000), (60, 80, 110, 180, 250)),
    "i": ((300, 2250, 3000, 3600, 4300), (60, 100, 130, 200, 250)),
    "e": ((560, 1800, 2550, 3500, 4200), (70, 100, 120, 180, 250)),
    "@": ((600, 1350, 2450, 3350, 4150), (80, 100, 130, 180, 250)),
    # The hum: lips closed, only the lowest resonance passes (through the nasal branch).
    "m": ((280, 1100, 2300, 3300, 4100), (60, 200, 300, 400, 500)),
}


class Character:
    def __init__(self, f0, tract, breath, jitter, shimmer, tempo, open_q, tilt, nasal=0.0,
                 rough=0.0, vibrato=0.0, emphasis=0.92):
        self.f0 = f0            # median pitch, Hz
        self.tract = tract      # formant scale (1 = adult man)
        self.breath = breath    # breath noise beside the pulses, 0..1
        self.jitter = jitter    # period deviation, fraction
        self.shimmer = shimmer  # pulse amplitude deviation, fraction
        self.tempo = tempo      # duration scale (< 1 is quicker)
        self.open_q = open_q    # open quotient: larger is softer, fewer high harmonics
        self.tilt = tilt        # one-pole lowpass on the source, Hz (0: none)
        self.nasal = nasal      # nasal colour mixed into the open vowels
        self.rough = rough      # alternate pulses weaker and late: a gruff, creaky voice
        self.vibrato = vibrato  # depth in semitones (5.5 Hz)
        self.emphasis = emphasis  # first-difference brightening of the output, 0..1


CHARACTERS = {
    # A small boy: clear, bright, a child's tract.
    "kelmo": Character(285, 1.28, 0.10, 0.010, 0.05, 0.88, 0.55, 0),
    # The rabbit: soft and breathy, rounded pulses, the highs taken off.
    "lapin": Character(390, 1.32, 0.45, 0.008, 0.04, 1.12, 0.80, 2600, emphasis=0.6),
    # The squirrel: high, quick and bright.
    "ecureuil": Character(560, 1.50, 0.12, 0.012, 0.05, 0.68, 0.50, 0, vibrato=0.3),
    # The fox: a smooth, low, nasal purr that glides.
    "renard": Character(185, 1.05, 0.15, 0.008, 0.04, 1.15, 0.60, 0, nasal=0.35, vibrato=0.25),
    # The pig: low, rough and snorty.
    "cochon": Character(118, 0.90, 0.20, 0.035, 0.14, 1.0, 0.50, 3000, rough=0.45),
}

# A score is a list of (sound, seconds, semitones at start, at end, level at start, at end).
# Sounds: a vowel or "m", "h" (a breath through the next sound's shape), "H" (a breath in),
# "N" (air snorted through the nose), "_" (a pause), "S" (a snort: nasal noise in pulses).


def normal(c):
    # A friendly "mm-hm!" that opens up: hello, here I am.
    return [("m", .12, 0, 1, .7, .9), ("@", .10, 1, 0, .9, .5), ("_", .06, 0, 0, 0, 0),
            ("h", .04, 3, 3, .5, .7), ("m", .08, 3, 4, .7, .9), ("a", .20, 4, 2, 1, .2)]


def etonne(c):
    # A surprised "oh!": the pitch leaps up and falls back, then a little breath.
    return [("o", .07, 1, 8, .8, 1), ("o", .26, 8, 3, 1, .35), ("u", .10, 3, 1, .35, .05),
            ("h", .08, 1, 1, .15, 0)]


def content(c):
    # A pleased "mmm!" that rises and falls, opening into a satisfied "ah".
    return [("m", .28, 0, 3, .7, 1), ("m", .16, 3, 1, 1, .8), ("a", .22, 2, -1, .9, .1),
            ("h", .06, -1, -1, .1, 0)]


def mecontent(c):
    # A cross "hmph", twice: a short hum cut off by air through the nose.
    return [("m", .13, 0, -2, 1, .9), ("N", .12, -2, -2, .55, 0), ("_", .12, 0, 0, 0, 0),
            ("m", .16, -1, -4, .9, .7), ("N", .16, -4, -4, .5, 0)]


def triste(c):
    # A sad sigh: a falling "ohhh" that turns to breath.
    return [("o", .12, 1, 2, .8, 1), ("o", .35, 2, -3, 1, .6), ("@", .35, -3, -6, .6, .2),
            ("h", .25, -6, -6, .25, 0)]


def rire(c, rng):
    # Laughter: "ha" syllables of uneven length and spacing, loud to soft and falling in
    # pitch, ending on a breath in.
    vowel = {"kelmo": "a", "lapin": "@", "ecureuil": "i", "renard": "e", "cochon": "o"}[who_of(c)]
    count = {"kelmo": 6, "lapin": 5, "ecureuil": 7, "renard": 6, "cochon": 5}[who_of(c)]
    score = []
    for k in range(count):
        x = k / (count - 1)
        level = 10 ** (-13 * x / 20)                 # 13 dB from the first to the last
        pitch = 5 - 6 * x + rng.uniform(-0.8, 0.8)
        vowel_len = rng.uniform(0.06, 0.14) * (1.3 if k == 0 else 1 + 0.8 * x)
        if k:
            score.append(("h", rng.uniform(0.025, 0.05), pitch, pitch, .4 * level, .6 * level))
        score.append((vowel, vowel_len, pitch + 1, pitch - 1.5, level, .45 * level))
        # The bursts come quick at first and slow down as the breath runs out.
        score.append(("_", rng.uniform(0.03, 0.08) * (1 + 4.5 * x * x), 0, 0, 0, 0))
    score.append(("H", 0.26, 0, 0, .18, 0))
    return score


def rote(c):
    # A burp: a low "broap", the voice dropped far below its own and rattling.
    if who_of(c) == "cochon":
        return [("o", .06, 0, 3, .7, 1), ("o", .34, 3, -1, 1, .85), ("a", .22, -1, -4, .85, .3),
                ("@", .08, -4, -5, .3, 0)]
    return [("o", .05, 0, 2, .7, 1), ("o", .17, 2, -1, 1, .7), ("@", .12, -1, -3, .7, 0)]


MOODS = {"Normal": normal, "Etonne": etonne, "Content": content, "Mecontent": mecontent,
         "Triste": triste}


def who_of(c):
    return next(k for k, v in CHARACTERS.items() if v is c)


def smooth(x, seconds):
    n = max(1, int(seconds * RATE))
    k = np.hanning(2 * n + 1)
    k /= k.sum()
    pad = np.concatenate([np.full(n, x[0]), x, np.full(n, x[-1])])
    return fftconvolve(pad, k, mode="valid")


def resonator(x, freqs, bws, rate=RATE):
    """A time-varying two-pole resonator with unit gain at DC; coefficients per block."""
    y = np.empty_like(x)
    y1 = y2 = 0.0
    for start in range(0, len(x), BLOCK):
        f, b = freqs[start], bws[start]
        c = -np.exp(-2 * np.pi * b / rate)
        bb = 2 * np.exp(-np.pi * b / rate) * np.cos(2 * np.pi * f / rate)
        a = 1 - bb - c
        seg, zi = lfilter([a], [1, -bb, -c], x[start:start + BLOCK],
                          zi=[bb * y1 + c * y2, c * y1])
        y[start:start + BLOCK] = seg
        y1 = seg[-1]
        y2 = seg[-2] if len(seg) > 1 else y1
    return y


def glottal(f0, amp, c, rng):
    """Pulse train following f0 (Hz per sample) with amp (per sample); returns the source and
    the open-phase envelope that shapes the breath noise."""
    n = len(f0)
    src = np.zeros(n + 2048)
    open_env = np.zeros(n + 2048)
    t = 0.0
    odd = False
    while t < n:
        i = int(t)
        if amp[i] <= 1e-4:
            t += 32
            continue
        period = RATE / f0[i] * (1 + c.jitter * rng.standard_normal())
        a = amp[i] * max(0.2, 1 + c.shimmer * rng.standard_normal())
        if c.rough and odd:
            a *= 1 - c.rough
        odd = not odd
        tp, tn = c.open_q * 0.78 * period, c.open_q * 0.22 * period
        k = np.arange(int(np.ceil(tp + tn)) + 1)
        pos = k - (t - i)
        flow = np.where(pos < tp, 0.5 * (1 - np.cos(np.pi * np.clip(pos, 0, None) / tp)),
                        np.where(pos < tp + tn, np.cos(0.5 * np.pi * (pos - tp) / tn), 0.0))
        flow[pos < 0] = 0
        d = np.diff(flow, prepend=0.0) * period / 10  # the radiated pulse, level independent of pitch
        src[i:i + len(d)] += a * d
        open_env[i:i + len(d)] += a * flow
        t += period * (1 + (0.08 * c.rough if odd else 0))
    return src[:n], open_env[:n]


def render(who, mood):
    c = CHARACTERS[who]
    rng = np.random.default_rng(zlib.crc32(f"{who}{mood}".encode()))
    score = rire(c, rng) if mood == "Rire" else (rote(c) if mood == "Rote" else MOODS[mood](c))
    if mood == "Rote":
        # The same throat, an octave and more lower, the pulses rough and uneven.
        c = copy.copy(c)
        c.f0, c.jitter, c.shimmer, c.rough, c.breath = c.f0 * 0.4, 0.12, 0.3, 0.6, 0.05
        c.tempo, c.vibrato = 1.0, 0.0
    # The pig snorts before it speaks; the squirrel chatters its "oh" twice.
    if who == "cochon" and mood not in ("Rire", "Rote"):
        score = [("S", .22, 0, 0, .9, .6), ("_", .05, 0, 0, 0, 0)] + score
    if who == "cochon" and mood == "Rire":
        score = score[:-1] + [("S", .25, 0, 0, .35, .2)]
    if who == "ecureuil" and mood == "Etonne":
        score = [("o", .05, 3, 7, .8, 1), ("o", .07, 7, 4, 1, .3), ("_", .05, 0, 0, 0, 0)] + score
    if who == "ecureuil" and mood == "Content":
        # The squirrel chatters its pleasure: two quick hums before the long one.
        score = [("m", .09, 0, 3, .8, 1), ("_", .04, 0, 0, 0, 0), ("m", .09, 2, 5, .8, 1),
                 ("_", .04, 0, 0, 0, 0)] + score
    if who == "renard" and mood in ("Normal", "Content"):
        # The fox draws its hum out and slides up through it, slyly.
        score = [("m", .22, -3, 0, .5, .8)] + score

    # Sample-rate tracks of every parameter.
    names, pitch, level, voiced, noise, nasal, snort = [], [], [], [], [], [], []
    for i, (s, dur, p0, p1, l0, l1) in enumerate(score):
        n = int(dur * c.tempo * RATE)
        names += [s] * n
        pitch.append(np.linspace(p0, p1, n))
        level.append(np.linspace(l0, l1, n))
        voiced.append(np.full(n, 1.0 if s not in "hHN_S" else 0.0))
        noise.append(np.full(n, 1.0 if s in "hHNS" else 0.0))
        nasal.append(np.full(n, 1.0 if s in "mNS" else c.nasal))
        snort.append(np.full(n, 1.0 if s == "S" else 0.0))
    pitch, level = np.concatenate(pitch), np.concatenate(level)
    voiced, noise = np.concatenate(voiced), np.concatenate(noise)
    nasal, snort = np.concatenate(nasal), np.concatenate(snort)
    n = len(pitch)

    # The shape of the tract: each sound's vowel (a breath takes the next sound's), moving
    # smoothly from one to the next.
    formants = np.zeros((5, n))
    bands = np.zeros((5, n))
    nxt = "@"
    for i in range(n - 1, -1, -1):
        s = names[i]
        if s in VOWELS:
            nxt = s
        v = VOWELS[s] if s in VOWELS else VOWELS["@" if s in "H_" else ("m" if s in "NS" else nxt)]
        formants[:, i] = v[0]
        bands[:, i] = v[1]
    # An open glottis damps the tract: breaths have broad formants, not whistles.
    airy = np.array([3.0 if s in "hHN" else 1.0 for s in names])
    for k in range(5):
        formants[k] = smooth(formants[k], 0.03) * c.tract
        bands[k] = smooth(bands[k] * airy, 0.03) * (0.8 + 0.2 * c.tract)
    np.minimum(formants, 0.45 * RATE, out=formants)

    # Pitch: the character's own, the score's contour, a slow drift and a little vibrato.
    t = np.arange(n) / RATE
    drift = smooth(rng.standard_normal(n // 441 + 2).repeat(441)[:n] * 0.6, 0.05)
    semis = smooth(pitch, 0.02) + drift + c.vibrato * np.sin(2 * np.pi * 5.5 * t)
    f0 = c.f0 * 2 ** (semis / 12)

    amp_v = smooth(level * voiced, 0.006)
    amp_n = smooth(level * noise, 0.006)
    src, open_env = glottal(f0, amp_v, c, rng)
    if c.tilt:
        a = np.exp(-2 * np.pi * c.tilt / RATE)
        src = lfilter([1 - a], [1, -a], src) * 2.5

    # Breath: puffs with each opening of the glottis inside voiced sounds, plain air for "h".
    white = rng.standard_normal(n)
    white = lfilter([1, -0.5], [1], white)
    breath = white * (c.breath * 0.10 * open_env + 0.22 * amp_n * (1 - snort))
    excitation = src + breath

    oral = excitation
    for k in range(5):
        oral = resonator(oral, formants[k], bands[k])
    # Nasal branch: a low murmur at 250-300 Hz with an anti-resonance feel (strong lowpass).
    nz = resonator(excitation, np.full(n, 260 * c.tract ** 0.5), np.full(n, 90.0))
    nz = resonator(nz, np.full(n, 900 * c.tract ** 0.5), np.full(n, 300.0)) * 0.9
    # A snort: noise through the nose in quick pulses, rough and low.
    puls = 0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 28 * t + 0.9 * np.sin(2 * np.pi * 7 * t)))
    sn = resonator(white * 0.5, np.full(n, 420.0), np.full(n, 250.0))
    sn = resonator(sn, np.full(n, 1100.0), np.full(n, 400.0)) * smooth(snort * level, .006) * smooth(puls, .003)

    # Breaths ("h") also take a parallel path, as fricatives do: noise shaped by the second and
    # third formants and some open air above them, which the cascade alone would swallow.
    air = amp_n * (1 - snort)
    asp = (resonator(white, formants[1], np.full(n, 350.0)) +
           0.7 * resonator(white, formants[2], np.full(n, 500.0)) +
           0.05 * resonator(white, np.full(n, 4500.0), np.full(n, 2000.0)))
    asp = lfilter([0.25], [1, -0.75], asp)  # soften the top: a breath, not a hiss
    asp *= air * 0.5 * (1 - 0.85 * smooth(nasal, 0.01))

    mix = smooth(nasal, 0.015)
    out = (1 - mix) * oral + mix * nz * 1.4 + sn * 3.0 + asp
    # The lips radiate the highs more than the cascade alone lets through; the rabbit stays soft.
    out = lfilter([1, -c.emphasis], [1], out)
    # A short fade at both ends, so neither clicks; the sound starts at once.
    edge = int(0.002 * RATE)
    out[:edge] *= np.linspace(0, 1, edge)
    out[-int(0.02 * RATE):] *= np.linspace(1, 0, int(0.02 * RATE))
    peak = np.abs(out).max()
    return (out / peak * 0.7).astype(np.float32)


def write_wav(path, x):
    wavfile.write(path, RATE, x.astype(np.float32))


def main():
    out = sys.argv[1]
    names = sys.argv[2:] or [w + m for w in CHARACTERS for m in list(MOODS) + ["Rire"]]
    for name in names:
        who = next(w for w in CHARACTERS if name.startswith(w))
        write_wav(os.path.join(out, name + ".wav"), render(who, name[len(who):]))


if __name__ == "__main__":
    main()
