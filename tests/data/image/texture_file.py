#!/usr/bin/python3
"""Reads and writes "texture" files on its own, to check the engine's reader
and writer against a second implementation of the layout.

  texture_file.py dump FILE BLOCK
      unpacks every chunk of FILE and writes the pixel block to BLOCK.
  texture_file.py write KIND BLOCK FILE type format width height depth mipmaps layers faces
      writes BLOCK as a texture file; KIND is raw, zlib1, zlib9, lz4 or lz4raw
      (LZ4 chunks stored unpacked, their length equal to the level size).
"""
import struct
import sys
import zlib

import lz4.block

MAGIC = 0x30317874
# Bytes per pixel for formats 0..20, per 4x4 block for 21..25.
SIZES = [1, 2, 3, 4, 2, 4, 6, 8, 2, 4, 6, 8, 4, 8, 12, 16, 2, 2, 2, 4, 4, 8, 16, 16, 8, 16]
COMPRESSION = {"raw": 0, "zlib1": 1, "zlib9": 2, "lz4": 4, "lz4raw": 4}


def level_size(fmt, width, height, depth, mip):
    w, h, d = (max(1, v >> mip) for v in (width, height, depth))
    if fmt >= 21:
        return ((w + 3) // 4) * ((h + 3) // 4) * d * SIZES[fmt]
    return w * h * d * SIZES[fmt]


def levels(fmt, width, height, depth, mipmaps, layers, faces):
    """Size of each level in file order: layer, face, mip."""
    chain = [level_size(fmt, width, height, depth, m) for m in range(mipmaps)]
    return [size for _ in range(layers * faces) for size in chain]


def dump(path, out):
    with open(path, "rb") as f:
        raw = f.read()
    header = struct.unpack_from("<12i", raw, 0)
    if header[0] != MAGIC:
        sys.exit("bad magic")
    _, _, fmt, width, height, depth, mipmaps, layers, faces, _, _, compression = header
    sizes = levels(fmt, width, height, depth, mipmaps, layers, faces)
    at = 48
    block = bytearray()
    if compression == 0:
        block = raw[at:at + sum(sizes)]
        at += sum(sizes)
    else:
        for size in sizes:
            (n,) = struct.unpack_from("<q", raw, at)
            at += 8
            chunk = raw[at:at + n]
            at += n
            if compression < 3:
                level = zlib.decompress(chunk)
            elif n == size:
                level = chunk
            else:
                level = lz4.block.decompress(chunk, uncompressed_size=size)
            if len(level) != size:
                sys.exit("level of %d bytes, expected %d" % (len(level), size))
            block += level
    if at != len(raw):
        sys.exit("%d bytes left over" % (len(raw) - at))
    with open(out, "wb") as f:
        f.write(block)


def write(kind, block_path, path, shape):
    fmt, width, height, depth, mipmaps, layers, faces = shape[1:]
    with open(block_path, "rb") as f:
        block = f.read()
    sizes = levels(fmt, width, height, depth, mipmaps, layers, faces)
    if sum(sizes) != len(block):
        sys.exit("block of %d bytes, expected %d" % (len(block), sum(sizes)))
    out = bytearray(struct.pack("<12i", MAGIC, *shape, -1, 0, COMPRESSION[kind]))
    if kind == "raw":
        out += block
    else:
        at = 0
        for size in sizes:
            level = block[at:at + size]
            at += size
            if kind == "zlib1":
                chunk = zlib.compress(level, 1)
            elif kind == "zlib9":
                chunk = zlib.compress(level, 9)
            elif kind == "lz4":
                chunk = lz4.block.compress(level, mode="high_compression", store_size=False)
                if len(chunk) >= size:
                    chunk = level
            else:
                chunk = level
            out += struct.pack("<q", len(chunk)) + chunk
    with open(path, "wb") as f:
        f.write(out)


def main(argv):
    if len(argv) == 4 and argv[1] == "dump":
        dump(argv[2], argv[3])
    elif len(argv) == 13 and argv[1] == "write":
        write(argv[2], argv[3], argv[4], [int(v) for v in argv[5:]])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
