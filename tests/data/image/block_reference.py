#!/usr/bin/python3
"""A second implementation of the colour and interpolated block encoders,
written from their rules alone, and a bridge to Pillow's block decoder.

  block_reference.py encode IN OUT
      IN holds records of 66 bytes: the block's width and height in texels
      (1..4 each), then 16 RGBA texels (texel k = 4 row + column). OUT gets
      per record the colour block of R, G, B (8 bytes, weights 30, 59, 11)
      and the interpolated block of A (8 bytes).
  block_reference.py decode DDS OUT
      decodes a DXT1, DXT3 or DXT5 file with Pillow and writes its RGBA pixels.
"""
import struct
import sys

import numpy as np

F31 = np.float32(31) / np.float32(255)
F63 = np.float32(63) / np.float32(255)
HALF = np.float32(0.5)
WEIGHTS = (30, 59, 11)
MASK32 = 0xFFFFFFFF


def clamp(v):
    return min(max(v, 0), 1023)


def load(texels, width, height):
    """The first texel everywhere, then the texels that exist."""
    values = [texels[0]] * 16
    for r in range(height):
        for c in range(width):
            values[4 * r + c] = texels[4 * r + c]
    return values


def q565(colour):
    r, g, b = colour
    r5 = int(np.float32(r >> 2) * F31 + HALF)
    g6 = int(np.float32(g >> 2) * F63 + HALF)
    b5 = int(np.float32(b >> 2) * F31 + HALF)
    return (r5 << 11) | (g6 << 5) | b5


def colour_error(a, b):
    return sum(w * (x - y) * (x - y) for w, x, y in zip(WEIGHTS, a, b)) & MASK32


def palette_dxt1(c0, c1):
    def widen(c):
        return (4 * (((c >> 11) & 31) * 255 // 31), 4 * (((c >> 5) & 63) * 255 // 63), 4 * ((c & 31) * 255 // 31))
    e0, e1 = widen(c0), widen(c1)
    return [e0, e1, tuple((2 * x + y) // 3 for x, y in zip(e0, e1)), tuple((x + 2 * y) // 3 for x, y in zip(e0, e1))]


def nearest(palette, value, error):
    """Index of the smallest error; the lower index on ties."""
    errors = [error(entry, value) for entry in palette]
    best = min(errors)
    return errors.index(best), best


def error_dxt1(c0, c1, texels):
    palette = palette_dxt1(c0, c1)
    return sum(nearest(palette, t, colour_error)[1] for t in texels) & MASK32


def colour_block(c0, c1, texels):
    palette = palette_dxt1(c0, c1)
    indices = 0
    for k, t in enumerate(texels):
        indices |= nearest(palette, t, colour_error)[0] << (2 * k)
    return struct.pack("<HHI", c0, c1, indices)


def solid_dxt1(target, texels):
    candidates = [q565(tuple(clamp(v - 16 + 4 * k) for v in target)) for k in range(9)]
    c0 = c1 = q565(target)
    best = 0x7FFFFFFF
    for a in range(9):
        for b in range(a + 1, 9):
            if candidates[a] == candidates[b]:
                continue
            for entry in palette_dxt1(candidates[a], candidates[b]):
                e = colour_error(entry, target)
                if e < best:
                    best, c0, c1 = e, candidates[b], candidates[a]
    return colour_block(c0, c1, texels)


def encode_dxt1(texels):
    texels = [tuple(4 * v for v in t[:3]) for t in texels]
    farthest, pair = 0, (0, 0)
    for i in range(16):
        for j in range(i + 1, 16):
            e = colour_error(texels[i], texels[j])
            if e > farthest or farthest == 0:
                farthest, pair = e, (i, j)
    e0, e1 = texels[pair[0]], texels[pair[1]]
    c0, c1 = q565(e0), q565(e1)
    if c0 == c1:
        return solid_dxt1(e0, texels)
    best = error_dxt1(c0, c1, texels)
    steps = [max(1, abs(y - x) >> 4) for x, y in zip(e0, e1)]
    for t in (-2, -1, 0, 1, 2):
        for dr in (1, 0, -1):
            for dg in (2, 1, 0, -1, -2):
                for db in (1, 0, -1):
                    d = (dr, dg, db)
                    k0 = q565(tuple(clamp(e0[i] + (t + d[i]) * steps[i]) for i in range(3)))
                    k1 = q565(tuple(clamp(e1[i] + (t - d[i]) * steps[i]) for i in range(3)))
                    if (k0, k1) == (c0, c1):
                        continue
                    e = error_dxt1(k0, k1, texels)
                    if e < best:
                        best, c0, c1 = e, k0, k1
    if c0 < c1:
        c0, c1 = c1, c0
    return colour_block(c0, c1, texels)


def palette6(a, b):
    return [a, b, (4 * a + b) // 5, (3 * a + 2 * b) // 5, (2 * a + 3 * b) // 5, (a + 4 * b) // 5, 0, 1023]


def palette8(a, b):
    return [a, b] + [((7 - i) * a + i * b) // 7 for i in range(1, 7)]


def decoded_alpha(a0, a1):
    if a0 > a1:
        return [a0, a1] + [((8 - d) * a0 + (d - 1) * a1) // 7 for d in range(2, 8)]
    return [a0, a1] + [((6 - d) * a0 + (d - 1) * a1) // 5 for d in range(2, 6)] + [0, 255]


def square(x, y):
    return (x - y) * (x - y)


def alpha_error(palette, values):
    return sum(nearest(palette, v, square)[1] for v in values)


def encode_alpha8(values):
    values = [4 * v for v in values]
    l, m = min(values), max(values)
    best6, pair6 = alpha_error(palette6(l, m), values), (l, m)
    best8, pair8 = alpha_error(palette8(l, m), values), (l, m)
    s = max(4, (m - l) >> 4)
    for t in (-2, -1, 0, 1, 2):
        for d in (1, 0, -1):
            lo, hi = clamp(l + (t + d) * s), clamp(m + (t - d) * s)
            e6, e8 = alpha_error(palette6(lo, hi), values), alpha_error(palette8(lo, hi), values)
            if e6 < best6:
                best6, pair6 = e6, (lo, hi)
            if e8 < best8:
                best8, pair8 = e8, (lo, hi)
    if best6 < best8:
        lo, hi = pair6
        endpoints = (lo >> 2, hi >> 2)
    else:
        lo, hi = pair8
        while hi >> 2 == lo >> 2:
            hi, lo = min(1023, hi + 1), max(0, lo - 1)
        endpoints = (hi >> 2, lo >> 2)
    # Indices are chosen against what the endpoint bytes decode to.
    palette = [4 * v for v in decoded_alpha(*endpoints)]
    indices = 0
    for k, v in enumerate(values):
        indices |= nearest(palette, v, square)[0] << (3 * k)
    return bytes(endpoints) + indices.to_bytes(6, "little")


def encode(source, target):
    data = open(source, "rb").read()
    out = bytearray()
    for at in range(0, len(data), 66):
        width, height = data[at], data[at + 1]
        texels = load([tuple(data[at + 2 + 4 * k:at + 6 + 4 * k]) for k in range(16)], width, height)
        out += encode_dxt1(texels)
        out += encode_alpha8([t[3] for t in texels])
    open(target, "wb").write(out)


def decode(source, target):
    from PIL import Image
    with Image.open(source) as image:
        open(target, "wb").write(image.convert("RGBA").tobytes())


if __name__ == "__main__":
    {"encode": encode, "decode": decode}[sys.argv[1]](sys.argv[2], sys.argv[3])
