#!/usr/bin/env python3
"""Measures the cue files as the book hears them: decoded through SDL_mixer (opened like the book,
mono 16-bit 44.1 kHz), then loudness (BS.1770, see loudness.py), lead-in silence, median pitch
and, for laughs, the syllables.

    analyse.py SOUND-DIR FILE...   one line per file:
        file length peak lufs momentary_lufs hp400_loss_lu lead_ms pitch_hz syllables
        spacing_cv drop_db
    ("-" where a measure does not apply). The same measures, with the same constants, are the
    rules of tests/content/sound_assets_test.cpp.
"""
import ctypes
import os
import sys

import numpy as np

import loudness

RATE = 44100
# A cue "sounds" from its first sample at or above -40 dBFS.
LEAD_THRESHOLD = 10 ** (-40 / 20)
# Laugh syllables: 10 ms RMS frames, a frame belongs to a syllable when it is within 15 dB of the
# loudest frame; gaps shorter than 30 ms are bridged, runs shorter than 30 ms dropped.
FRAME = 441
SYLLABLE_RANGE_DB = 15.0
BRIDGE_FRAMES = 3
MIN_FRAMES = 3


class _Chunk(ctypes.Structure):
    _fields_ = [("allocated", ctypes.c_int), ("abuf", ctypes.POINTER(ctypes.c_int16)),
                ("alen", ctypes.c_uint32), ("volume", ctypes.c_uint8)]


class Decoder:
    """SDL_mixer's decoder, the one the book plays through."""

    def __init__(self):
        os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
        self.sdl = ctypes.CDLL("libSDL2-2.0.so.0")
        self.mix = ctypes.CDLL("libSDL2_mixer-2.0.so.0")
        self.sdl.SDL_RWFromFile.restype = ctypes.c_void_p
        self.sdl.SDL_RWFromFile.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.mix.Mix_LoadWAV_RW.restype = ctypes.POINTER(_Chunk)
        self.mix.Mix_LoadWAV_RW.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.mix.Mix_FreeChunk.argtypes = [ctypes.POINTER(_Chunk)]
        if self.sdl.SDL_Init(0x10) != 0:  # SDL_INIT_AUDIO
            raise RuntimeError("SDL_Init failed")
        if self.mix.Mix_OpenAudio(RATE, 0x8010, 1, 512) != 0:  # AUDIO_S16LSB, mono
            raise RuntimeError("Mix_OpenAudio failed")

    def decode(self, path):
        rw = self.sdl.SDL_RWFromFile(path.encode(), b"rb")
        chunk = self.mix.Mix_LoadWAV_RW(rw, 1) if rw else None
        if not chunk:
            raise RuntimeError(f"cannot decode {path}")
        n = chunk.contents.alen // 2
        pcm = np.ctypeslib.as_array(chunk.contents.abuf, shape=(n,)).astype(np.float64) / 32768.0
        self.mix.Mix_FreeChunk(chunk)
        return pcm


def db(x):
    return 20 * np.log10(np.maximum(x, 1e-10))


def lead_in_ms(s):
    loud = np.nonzero(np.abs(s) >= LEAD_THRESHOLD)[0]
    return 1000.0 * (loud[0] if len(loud) else len(s)) / RATE


def frame_pitches(s, rms_db):
    """Fundamental of each voiced 40 ms frame, by normalised autocorrelation at half the rate."""
    n = len(s) // 2
    h = 0.5 * (s[0:2 * n:2] + s[1:2 * n:2])
    rate = RATE // 2
    frame = int(rate * 0.04)
    hop = frame // 2
    min_lag, max_lag = int(rate / 1200.0), int(rate / 70.0)
    out = []
    start = 0
    while start + frame + max_lag < len(h):
        x = h[start:start + frame]
        e0 = np.dot(x, x)
        if db(np.sqrt(e0 / frame)) >= rms_db - 6:
            best, best_lag = 0.0, 0
            for lag in range(min_lag, max_lag + 1):
                y = h[start + lag:start + lag + frame]
                r = np.dot(x, y) / np.sqrt(e0 * np.dot(y, y) + 1e-12)
                if r > best * 1.08:
                    best, best_lag = r, lag
            if best > 0.7:
                out.append(rate / best_lag)
        start += hop
    return out


def median(values):
    if not values:
        return 0.0
    v = sorted(values)
    return v[len(v) // 2]


def syllables(s):
    """(onset seconds, level dB) of each syllable of a laugh."""
    n = len(s) // FRAME
    env = db(np.sqrt(np.mean(s[:n * FRAME].reshape(n, FRAME) ** 2, axis=1)))
    on = env >= env.max() - SYLLABLE_RANGE_DB
    runs = []
    i = 0
    while i < n:
        if not on[i]:
            i += 1
            continue
        j = i
        while j < n and on[j]:
            j += 1
        if runs and i - runs[-1][1] < BRIDGE_FRAMES:
            runs[-1][1] = j
        else:
            runs.append([i, j])
        i = j
    return [(a * FRAME / RATE, float(env[a:b].max())) for a, b in runs if b - a >= MIN_FRAMES]


def laugh_measures(s):
    syl = syllables(s)
    if len(syl) < 2:
        return len(syl), 0.0, 0.0
    gaps = np.diff([t for t, _ in syl])
    return len(syl), float(np.std(gaps) / np.mean(gaps)), syl[0][1] - syl[-1][1]


def main():
    root, files = sys.argv[1], sys.argv[2:]
    try:
        dec = Decoder()
    except (OSError, RuntimeError) as e:
        sys.exit(f"analyse: cannot open SDL_mixer as the book does ({e}); "
                 "apt-get install libsdl2-mixer-2.0-0")
    for f in files:
        try:
            s = dec.decode(os.path.join(root, f))
        except RuntimeError as e:
            print(f"analyse: {e}", file=sys.stderr)
            continue
        rms = db(np.sqrt(np.mean(s ** 2)))
        fields = [f, f"{len(s) / RATE:.2f}", f"{db(np.abs(s).max()):.1f}",
                  f"{loudness.integrated(s):.1f}", f"{loudness.momentary_max(s):.1f}",
                  f"{loudness.speaker_loss(s):.1f}", f"{lead_in_ms(s):.1f}"]
        if f.startswith("PERSO/"):
            fields.append(f"{median(frame_pitches(s, rms)):.0f}")
        else:
            fields.append("-")
        if f.endswith("Rire.mp3"):
            count, cv, drop = laugh_measures(s)
            fields += [str(count), f"{cv:.2f}", f"{drop:.1f}"]
        else:
            fields += ["-", "-", "-"]
        print(" ".join(fields))


if __name__ == "__main__":
    main()
