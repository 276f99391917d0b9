#!/usr/bin/env python3
"""Wood or wicker bending: stick-slip.

    creak.py OUT.wav SECONDS FROM:TO   FROM and TO are the slip rates (per second) at the start
                                       and the end

The fibres catch and let go: each slip is a short run of ticks a few milliseconds apart (the
"crk"), each tick ringing the wood's own modes, a little differently every time. The slips come
at an uneven pace that drifts and stumbles (a creak, not a motor's steady buzz), in bursts as
the load shifts, and each is as strong as the strain it let go. Seeded by the arguments: the
same creak every run.
"""
import sys
import zlib

import numpy as np
from scipy.io import wavfile

RATE = 44100
# The wood's modes (Hz), their decay (s) and weight; a little spread per slip.
MODES = ((620, 0.012, 1.0), (1340, 0.008, 0.8), (2250, 0.005, 0.6), (3400, 0.003, 0.4))


def creak(seconds, rate_from, rate_to, rng):
    n = int(seconds * RATE)
    out = np.zeros(n + RATE // 10)
    t = rng.uniform(0, 0.01)
    # The strain rises and falls in two or three bursts.
    bursts = rng.integers(2, 4)
    ring = np.arange(int(0.06 * RATE)) / RATE
    while t < seconds:
        x = t / seconds
        rate = rate_from + (rate_to - rate_from) * x
        strain = 0.55 + 0.45 * np.sin(np.pi * bursts * x + rng.uniform(-0.3, 0.3)) ** 2
        # One slip: a run of ticks, quicker and more of them under more strain.
        at = t
        for _ in range(rng.integers(1, 3 + int(4 * strain))):
            i = int(at * RATE)
            if i >= n:
                break
            level = strain * rng.uniform(0.4, 1.0)
            tick = np.zeros(len(ring))
            for freq, decay, weight in MODES:
                f = freq * rng.uniform(0.93, 1.07)
                tick += weight * np.exp(-ring / decay) * np.sin(2 * np.pi * f * ring + rng.uniform(0, 6.3))
            out[i:i + len(ring)] += level * tick
            at += rng.uniform(0.003, 0.009)
        # Uneven slips: each interval drawn around the rate, now and then a stumble.
        gap = rng.gamma(4.0, 1 / (4.0 * rate))
        if rng.random() < 0.08:
            gap *= rng.uniform(2, 4)
        t += gap
    out = out[:n]
    envelope = np.minimum(1, np.minimum(np.arange(n), n - np.arange(n)) / (0.01 * RATE))
    out *= envelope
    return out / (np.abs(out).max() + 1e-12) * 0.7


def main():
    out, seconds, sweep = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    rate_from, rate_to = (float(v) for v in sweep.split(":"))
    rng = np.random.default_rng(zlib.crc32(f"{seconds}{sweep}".encode()))
    wavfile.write(out, RATE, creak(seconds, rate_from, rate_to, rng).astype(np.float32))


if __name__ == "__main__":
    main()
