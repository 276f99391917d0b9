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
# "o>u" glides from one vowel to the other within the sound; a plain vowel still closes a
# little as it goes, as a jaw does.
def pause(seconds):
    return ("_", seconds, 0, 0, 0, 0)


# Each character's own tune and rhythm for each mood: the boy bounces, the rabbit lingers
# softly, the squirrel chatters in quick bursts, the fox slides, the pig grunts in short heavy
# steps (and snorts only when cross, or laughing).
SCORES = {
    "kelmo": {
        # "mm-hm!": here I am.
        "Normal": [("m", .10, 0, 2, .7, .9), ("@>a", .12, 2, 4, .9, .8), pause(.05),
                   ("h", .03, 5, 5, .4, .6), ("a>e", .16, 5, 3, 1, .3)],
        # "oh!": a leap up, falling back.
        "Etonne": [("o", .06, 0, 9, .8, 1), ("o>u", .24, 9, 4, 1, .3), ("h", .06, 4, 4, .15, 0)],
        # "mmm-ah": pleased.
        "Content": [("m", .20, 0, 4, .7, 1), ("m", .10, 4, 2, 1, .8), ("a>@", .18, 3, 0, .9, .1)],
        # "hmph! hmph!"
        "Mecontent": [("m", .12, 0, -2, 1, .9), ("N", .10, -2, -2, .6, 0), pause(.10),
                      ("m", .15, -1, -4, .9, .7), ("N", .14, -4, -4, .5, 0)],
        # A sigh that sinks.
        "Triste": [("o", .10, 1, 2, .8, 1), ("o>u", .34, 2, -4, 1, .5), ("@", .20, -4, -6, .5, .15),
                   ("h", .12, -6, -6, .2, 0)],
    },
    "lapin": {
        # A soft "hm-mmm" that turns up at the end.
        "Normal": [("h", .05, 0, 0, .3, .5), ("m", .18, 2, 0, .6, .9), ("m", .22, 0, 3, .9, .7),
                   ("@>e", .14, 3, 2, .7, .1)],
        # "oh?": a breathy question rising and hanging.
        "Etonne": [("h", .06, 3, 3, .3, .5), ("o", .18, 3, 10, .8, .9), ("o>u", .22, 10, 8, .9, .2)],
        # A long contented hum, resting.
        "Content": [("m", .35, 0, 2, .6, .9), ("m>@", .30, 2, -1, .9, .3), ("h", .08, -1, -1, .15, 0)],
        # A pouting "mm-mm?" that turns up, then a sulky breath out of the nose.
        "Mecontent": [("m", .14, 0, -1, .7, .9), pause(.04), ("m", .22, -1, 3, .8, .9),
                      ("N", .20, 3, 3, .4, 0)],
        # A little whimper, then a sigh.
        "Triste": [("u", .16, 4, 3, .6, .8), pause(.06), ("o", .20, 3, -1, .8, .7),
                   ("o>u", .30, -1, -5, .7, .1), ("h", .12, -5, -5, .2, 0)],
    },
    "ecureuil": {
        # "hi-hi-hi-heee!"
        "Normal": [("i", .05, 0, 3, .8, 1), pause(.03), ("i", .05, 2, 5, .8, 1), pause(.03),
                   ("i", .05, 3, 6, .8, 1), pause(.04), ("e>i", .30, 4, 8, 1, .4)],
        # "eek! oh!"
        "Etonne": [("i", .05, 5, 12, .8, 1), ("i", .08, 12, 9, 1, .4), pause(.05),
                   ("o", .06, 4, 9, .8, 1), ("o>u", .26, 9, 5, 1, .3), ("h", .10, 5, 5, .15, 0)],
        # Chattering hums, climbing.
        "Content": [("m", .07, 0, 4, .8, 1), pause(.03), ("m", .07, 3, 7, .8, 1), pause(.03),
                    ("m", .16, 5, 9, .9, 1), ("i>e", .18, 9, 5, .9, .2), ("h", .06, 5, 5, .1, 0)],
        # "hm! hm! hmph!", quick and cross.
        "Mecontent": [("m", .06, 2, 0, 1, .9), ("N", .05, 0, 0, .6, 0), pause(.04),
                      ("m", .06, 1, -1, 1, .9), ("N", .05, -1, -1, .6, 0), pause(.04),
                      ("m", .12, 0, -4, 1, .8), ("N", .14, -4, -4, .5, 0)],
        # A quick falling "ee-oo", and a sniff.
        "Triste": [("i", .08, 6, 7, .8, 1), ("i>u", .26, 7, -1, 1, .4), pause(.04),
                   ("u", .20, 0, -3, .5, .1), ("h", .08, -3, -3, .2, 0)],
    },
    "renard": {
        # A sly "mmm-ohh" sliding up and down.
        "Normal": [("m", .25, -3, 2, .5, .9), ("o>a", .20, 2, 5, .9, .8), ("a>@", .25, 5, -1, .8, .2)],
        # A long "ohhh?" gliding up, then down.
        "Etonne": [("o", .10, -2, 3, .6, .9), ("o>a", .30, 3, 10, .9, .7), ("a>@", .18, 10, 6, .7, .1)],
        # A purr that climbs and slides away.
        "Content": [("m", .20, -4, 0, .5, .8), ("m", .20, 0, 3, .8, 1), ("o>a", .25, 3, -2, 1, .2)],
        # "mm-eh-hmph", down and down.
        "Mecontent": [("m", .18, 2, -3, .8, .9), ("e>@", .16, -3, -6, .8, .4), ("N", .14, -6, -6, .4, 0)],
        # A long sliding moan.
        "Triste": [("o", .15, 3, 4, .7, .9), ("o>a", .35, 4, -5, .9, .6), ("a>@", .30, -5, -8, .6, .1),
                   ("h", .12, -8, -8, .2, 0)],
    },
    "cochon": {
        # "hm-oh": a friendly grunt.
        "Normal": [("m", .08, 0, -1, .9, .8), pause(.04), ("o", .14, 2, -2, 1, .6),
                   ("u", .08, -2, -3, .6, .1)],
        # "uh! oh..."
        "Etonne": [("u", .07, 0, 6, .9, 1), pause(.05), ("o", .12, 4, 0, 1, .5),
                   ("o>u", .12, 0, -3, .5, .05)],
        # "mm-mm, oh-oh": grunts of pleasure.
        "Content": [("m", .10, 0, 2, .8, 1), ("m", .08, 2, 0, 1, .9), pause(.04),
                    ("o", .10, 3, 6, .9, 1), ("o>u", .12, 6, 1, 1, .1)],
        # A cross snort, then "hmph".
        "Mecontent": [("S", .18, 0, 0, .9, .6), pause(.05), ("m", .12, 0, -3, 1, .8),
                      ("N", .15, -3, -3, .6, 0)],
        # A grumbling "ohh... uh".
        "Triste": [("o", .18, 0, -2, .9, 1), ("o>u", .25, -2, -6, 1, .5), pause(.06),
                   ("u", .16, -5, -8, .5, .05)],
    },
}

# Each laugh: its vowel, its syllables, how quickly they come, the pitch it starts at and how
# far it falls (semitones), and how much softer it ends (dB).
LAUGHS = {
    "kelmo": ("a", 6, 1.0, 5, -6, 8),
    "lapin": ("@", 5, 1.25, 3, -4, 12),
    "ecureuil": ("i", 8, 0.6, 7, -5, 8),
    "renard": ("e", 5, 0.62, 4, -7, 8),
    "cochon": ("o", 5, 1.0, 2, -5, 14),
}


def rire(c, rng):
    # Laughter: "ha" syllables of uneven length and spacing, loud to softer and falling in
    # pitch; each swells in over 15 ms or more, and the laugh ends on a short soft breath in.
    who = who_of(c)
    vowel, count, pace, top, fall, drop = LAUGHS[who]
    score = []
    for k in range(count):
        x = k / (count - 1)
        level = 10 ** (-drop * x / 20)
        pitch = top + fall * x + rng.uniform(-0.8, 0.8)
        vowel_len = pace * rng.uniform(0.06, 0.12) * (1.3 if k == 0 else 1 + 0.6 * x)
        if k:
            score.append(("h", pace * rng.uniform(0.02, 0.04), pitch, pitch, .3 * level, .5 * level))
        else:
            score.append(("h", 0.02, pitch, pitch, 0.05, .4))
        score.append((vowel, 0.018, pitch + 1, pitch + 1, .5 * level, level))
        score.append((vowel, vowel_len, pitch + 1, pitch - 1.5, level, .45 * level))
        # The bursts come quick at first and slow down as the breath runs out.
        if k < count - 1:
            score.append(pause(pace * rng.uniform(0.015, 0.09) * (1 + 2.5 * x * x)))
        if who == "cochon" and k == 1:
            # The pig's laugh runs into a snort.
            score += [("S", .12, 0, 0, .5, .3), pause(.03)]
    return score + [pause(0.06), ("H", 0.11, 0, 0, .12, 0)]


def rote(c):
    # A burp: a low "broap", the voice dropped far below its own and rattling.
    if who_of(c) == "cochon":
        return [("o", .06, 0, 3, .7, 1), ("o", .34, 3, -1, 1, .85), ("a", .22, -1, -4, .85, .3),
                ("@", .08, -4, -5, .3, 0)]
    return [("o", .05, 0, 2, .7, 1), ("o", .17, 2, -1, 1, .7), ("@", .12, -1, -3, .7, 0)]


MOODS = ["Normal", "Etonne", "Content", "Mecontent", "Triste"]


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
    score = rire(c, rng) if mood == "Rire" else (rote(c) if mood == "Rote" else SCORES[who][mood])
    if mood == "Rote":
        # The same throat, an octave and more lower, the pulses rough and uneven.
        c = copy.copy(c)
        c.f0, c.jitter, c.shimmer, c.rough, c.breath = c.f0 * 0.4, 0.12, 0.3, 0.6, 0.05
        c.tempo, c.vibrato = 1.0, 0.0

    # Sample-rate tracks of every parameter; a sound named "o>u" is an "o" becoming a "u".
    kinds = [sound.split(">")[0][0] for sound, *_ in score]
    names, pitch, level, voiced, noise, nasal, snort = [], [], [], [], [], [], []
    for s, (sound, dur, p0, p1, l0, l1) in zip(kinds, score):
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

    # The shape of the tract, sound by sound: a vowel glides to the one it names after ">",
    # or else its jaw closes a little (the first formant falls, the second leans to the
    # middle); a breath takes the next sound's shape, a pause the neutral one, a snort the hum's.
    formants, bands = [], []
    nxt = ("@", "@")
    shapes = []
    for (sound, *_), s in zip(reversed(score), reversed(kinds)):
        if s in VOWELS:
            ends = sound.split(">")
            nxt = (ends[0], ends[-1])
        shapes.append((sound.split(">")[0], sound.split(">")[-1]) if s in VOWELS else
                      ("@", "@") if s in "H_" else ("m", "m") if s in "NS" else (nxt[0], nxt[0]))
    shapes.reverse()
    for (sound, dur, *_), (v0, v1) in zip(score, shapes):
        k = int(dur * c.tempo * RATE)
        f0s, f1s = np.array(VOWELS[v0][0], float), np.array(VOWELS[v1][0], float)
        if v0 == v1 and v0 not in "m@":
            f1s = f0s * np.array([0.88, 1, 1, 1, 1]) + np.array([0, 0.12, 0, 0, 0]) * (
                np.array(VOWELS["@"][0]) - f0s)
            f0s = f0s * np.array([1.04, 1, 1, 1, 1])
        w = np.linspace(0, 1, k)
        formants.append(f0s[:, None] * (1 - w) + f1s[:, None] * w)
        bands.append(np.array(VOWELS[v0][1], float)[:, None] * (1 - w) +
                     np.array(VOWELS[v1][1], float)[:, None] * w)
    formants, bands = np.concatenate(formants, axis=1), np.concatenate(bands, axis=1)
    # An open glottis damps the tract: breaths have broad formants, not whistles.
    airy = np.array([3.0 if s in "hHN" else 1.0 for s in names])
    for k in range(5):
        formants[k] = smooth(formants[k], 0.02) * c.tract
        bands[k] = smooth(bands[k] * airy, 0.02) * (0.8 + 0.2 * c.tract)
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
    # Nasal branch: the murmur at 250-300 Hz, and the nose's own resonances above it, which
    # carry the hum's character where a small speaker plays nothing of its low murmur.
    scale = c.tract ** 0.5
    bright = lfilter([1, -0.95], [1], excitation)
    nz = resonator(excitation, np.full(n, 260 * scale), np.full(n, 110.0))
    nz = resonator(nz, np.full(n, 900 * scale), np.full(n, 300.0)) * 0.5
    for f, bw, g in ((1050, 200, 0.9), (2100, 300, 0.55), (3000, 400, 0.3)):
        nz += g * resonator(bright, np.full(n, f * scale), np.full(n, float(bw))) * (bw / f)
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

    # Air out through the nose ("hmph"): a hiss shaped by the nasal resonances.
    nose_air = amp_n * smooth(np.array([1.0 if s == "N" else 0.0 for s in names]), 0.006)
    nose = (resonator(white, np.full(n, 1300.0), np.full(n, 500.0)) +
            0.6 * resonator(white, np.full(n, 2800.0), np.full(n, 800.0)))
    nose = lfilter([1, -0.9], [1], nose) * nose_air * 0.35

    mix = smooth(nasal, 0.015)
    out = (1 - mix) * oral + mix * nz * 1.4 + sn * 3.0 + asp + nose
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
    names = sys.argv[2:] or [w + m for w in CHARACTERS for m in MOODS + ["Rire"]]
    for name in names:
        who = next(w for w in CHARACTERS if name.startswith(w))
        write_wav(os.path.join(out, name + ".wav"), render(who, name[len(who):]))


if __name__ == "__main__":
    main()
