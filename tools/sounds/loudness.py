#!/usr/bin/env python3
"""Loudness of the cues by ITU-R BS.1770 (K-weighted, gated), measured with libebur128
(Debian's libebur128-1).

    loudness.py FILE.wav...   one line per file: integrated LUFS, top momentary LUFS, and the
                              loudness lost through a 400 Hz high-pass (a tablet's small
                              speaker), in LU

A cue is measured over its sounding part (from its first to its last 10 ms frame within 40 dB
of its loudest): a short "boing" is not made quieter by the silence around it. One shorter than
the 400 ms that BS.1770 gates by is measured as that part played back to back until it fills
1.2 s, which gives its own mean K-weighted power.
"""
import ctypes
import ctypes.util
import sys

import numpy as np

RATE = 44100
FRAME = 441
SOUNDING_RANGE_DB = 40.0
BLOCK_SECONDS = 0.4
# The small speaker's stand-in: the two-pole high-pass sox and most small drivers have.
SPEAKER_HZ = 400.0

_MODE_M, _MODE_I = 1, 5


def _library():
    for name in (ctypes.util.find_library("ebur128"), "libebur128.so.1"):
        if not name:
            continue
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        lib.ebur128_init.restype = ctypes.c_void_p
        lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.ebur128_add_frames_double.argtypes = [ctypes.c_void_p,
                                                  ctypes.POINTER(ctypes.c_double), ctypes.c_size_t]
        lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_loudness_momentary.argtypes = [ctypes.c_void_p,
                                                   ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        return lib
    sys.exit("loudness: libebur128 is missing (apt-get install libebur128-1)")


_LIB = None


def _lib():
    global _LIB
    if _LIB is None:
        _LIB = _library()
    return _LIB


def sounding_part(x):
    n = max(1, len(x) // FRAME)
    frames = x[:n * FRAME].reshape(n, FRAME)
    level = 10 * np.log10(np.mean(frames ** 2, axis=1) + 1e-20)
    loud = np.nonzero(level >= level.max() - SOUNDING_RANGE_DB)[0]
    return x[loud[0] * FRAME:(loud[-1] + 1) * FRAME]


def _run(x, momentary_hop=None):
    lib = _lib()
    st = ctypes.c_void_p(lib.ebur128_init(1, RATE, _MODE_I))
    out = ctypes.c_double()
    top = -np.inf
    x = np.ascontiguousarray(x, dtype=np.float64)
    step = momentary_hop or len(x)
    for at in range(0, len(x), step):
        part = x[at:at + step]
        lib.ebur128_add_frames_double(st, part.ctypes.data_as(ctypes.POINTER(ctypes.c_double)),
                                      len(part))
        if momentary_hop and at + step >= BLOCK_SECONDS * RATE:
            lib.ebur128_loudness_momentary(st, ctypes.byref(out))
            top = max(top, out.value)
    lib.ebur128_loudness_global(st, ctypes.byref(out))
    lib.ebur128_destroy(ctypes.byref(st))
    return out.value, top


def integrated(x):
    part = sounding_part(x)
    if len(part) < BLOCK_SECONDS * RATE:
        part = np.tile(part, int(np.ceil(3 * BLOCK_SECONDS * RATE / len(part))))
    return _run(part)[0]


def momentary_max(x):
    """The loudest 400 ms of the cue (a shorter cue: its integrated loudness)."""
    part = sounding_part(x)
    if len(part) < BLOCK_SECONDS * RATE:
        return integrated(x)
    return _run(part, momentary_hop=FRAME)[1]


def high_pass(x, hz=SPEAKER_HZ):
    from scipy.signal import butter, lfilter
    b, a = butter(2, hz / (RATE / 2), "highpass")
    return lfilter(b, a, x)


def speaker_loss(x):
    return integrated(x) - integrated(high_pass(x))


def main():
    from scipy.io import wavfile
    for f in sys.argv[1:]:
        rate, x = wavfile.read(f)
        if rate != RATE:
            sys.exit(f"loudness: {f} is not at {RATE} Hz")
        x = x.astype(np.float64)
        if x.ndim > 1:
            x = x.mean(axis=1)
        if np.issubdtype(x.dtype, np.integer) or np.abs(x).max() > 1.5:
            x = x / 32768.0
        print(f"{integrated(x):.2f} {momentary_max(x):.2f} {speaker_loss(x):.2f}")


if __name__ == "__main__":
    main()
