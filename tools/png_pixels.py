#!/usr/bin/env python3
"""Whether two PNG files hold the same picture, pixel for pixel (exit 0), or not (exit 1).

Reads 8-bit greyscale, RGB, palette, grey-alpha and RGBA pictures without interlacing, as the
book writes them, with nothing but the standard library; each picture is compared as RGBA, so
one written with and one without an alpha channel compare by what they show.
"""
import struct
import sys
import zlib


def _unfilter(data, width, height, bpp):
    stride = width * bpp
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = data[pos]
        row = bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = row[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[i] = (row[i] + pred) & 0xFF
        elif kind != 0:
            raise ValueError("unknown filter %d" % kind)
        rows.append(row)
        prev = row
    return rows


def rgba(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    pos = 8
    idat = bytearray()
    palette = b""
    trns = b""
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or interlace:
        raise ValueError("%s: only 8-bit pictures without interlacing" % path)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    rows = _unfilter(zlib.decompress(bytes(idat)), width, height, channels)
    out = bytearray()
    for row in rows:
        for x in range(width):
            px = row[x * channels:(x + 1) * channels]
            if colour == 0:
                out += bytes((px[0], px[0], px[0], 255))
            elif colour == 2:
                out += bytes((px[0], px[1], px[2], 255))
            elif colour == 3:
                i = px[0]
                alpha = trns[i] if i < len(trns) else 255
                out += palette[3 * i:3 * i + 3] + bytes((alpha,))
            elif colour == 4:
                out += bytes((px[0], px[0], px[0], px[1]))
            else:
                out += px
    return width, height, bytes(out)


def main():
    if len(sys.argv) != 3:
        print("usage: png_pixels.py A.png B.png", file=sys.stderr)
        return 2
    a, b = rgba(sys.argv[1]), rgba(sys.argv[2])
    if a[:2] != b[:2]:
        print("%s: %dx%d against %dx%d" % (sys.argv[2], a[0], a[1], b[0], b[1]))
        return 1
    if a[2] != b[2]:
        diff = sum(1 for i in range(0, len(a[2]), 4) if a[2][i:i + 4] != b[2][i:i + 4])
        print("%s: %d pixels differ" % (sys.argv[2], diff))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
