#!/usr/bin/env python3
"""Writes the seed corpora of the stage reader fuzz targets
(fuzz/corpus/stage_*/). Run from the repository root."""
import os

from seedlib import lzw_literal_stream


def s(text):
    b = text.encode()
    return bytes([len(b)]) + b


def write(target, name, data):
    d = os.path.join("fuzz", "corpus", "stage_" + target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def chunk_entry(tile, direction=0, plane=0, solid_a=0, solid_b=0):
    return bytes([(plane << 4) | (direction << 2) | (tile >> 8), tile & 0xFF, (solid_a << 4) | solid_b])


# Chunks: a few chunks' worth (the reader pads the rest with zeros).
write("chunks", "two-chunks", b"".join(chunk_entry(i % 1024, i % 4, (i // 7) % 2, i % 4, 3 - i % 4) for i in range(128)))
write("chunks", "empty", b"")

# Collision masks: floors, a ceiling and an empty record.
def mask(ceiling, heights, solid, flags=0, angles=(0, 0, 0, 0)):
    out = bytes([(0x10 if ceiling else 0) | flags]) + bytes(angles)
    out += bytes((heights[i] << 4) | heights[i + 1] for i in range(0, 16, 2))
    return out + bytes([solid >> 8, solid & 0xFF])

recs = [mask(False, [15 - i for i in range(16)], 0xFFFF, 1, (0xE0, 0xC0, 0x40, 0x80)),
        mask(True, [4] * 16, 0xFF00), mask(False, [0] * 16, 0), mask(False, [8] * 16, 0x0F0F)]
write("collisions", "mixed", b"".join(recs * 16))

# Backgrounds: two layers, parallax in both tables, runs in the line scroll.
def layer(w, h, kind, factor, speed, lines, tiles):
    return bytes([w, h, kind, factor, speed]) + lines + bytes(tiles)

bg = bytes([2]) + bytes([3]) + bytes([64, 1, 0, 128, 0, 1, 32, 4, 0]) + bytes([1]) + bytes([96, 2, 0])
bg += layer(2, 2, 1, 32, 0, bytes([0, 1, 0xFF, 2, 40, 1, 0xFF, 0xFF]), [1, 2, 3, 4])
bg += layer(1, 1, 2, 8, 3, bytes([0xFF, 0, 100, 0xFF, 0xFF]), [5])
write("backgrounds", "two-layers", bg)

# Act: title with a dash, layers, a 4x2 layout, type names and objects.
act = s("TEST-ZONE") + bytes([1, 0, 0, 9, 2, 4, 2])
act += b"".join(bytes([0, (x + y) % 3]) for y in range(2) for x in range(4))
act += bytes([2]) + s("Blank Object") + s("Player")
objs = [(1, 0, 64, 100), (2, 3, 300, 120), (1, 1, 40000, 10)]
act += bytes([0, len(objs)]) + b"".join(bytes([t, p, x >> 8, x & 0xFF, y >> 8, y & 0xFF]) for t, p, x, y in objs)
write("act", "small", act)

# GFX tiles: header, palette, literal pixels and runs.
gfx = bytes([16, 0, 32, 0]) + bytes(range(128)) * 3 + bytes(range(128, 256)) * 3
gfx += bytes([3, 4, 5, 0xFF, 9, 20, 6, 0xFF, 0, 200]) + bytes(range(1, 200)) + bytes([0xFF, 0xFF])
write("gfx", "runs", gfx)

# GIF tiles: a 16x16 picture of 9-bit literal codes, both table sizes.
def gif(table_bits, pixels):
    out = b"GIF89a" + bytes([16, 0, 16, 0, 0xF0 | table_bits, 0, 0])
    out += bytes((i * 7) % 256 for i in range((2 << table_bits) * 3)).replace(b",", b"+")
    out += b"," + bytes([0] * 4) + bytes([16, 0, 16, 0, 0])
    return out + lzw_literal_stream(pixels) + b";"

write("gif", "table256", gif(7, [(i * 3) % 200 for i in range(256)]))
write("gif", "table128", gif(6, [i % 5 for i in range(200)]))

# Stage configuration: palette, two scripts and one sound effect.
cfg = bytes([0]) + bytes(range(96)) + bytes([2]) + s("Stage/A.txt") + s("Stage/B.txt") + bytes([1]) + s("Hit.wav")
write("config", "scripts", cfg)
write("config", "globals", bytes([1]) + bytes(96) + bytes([0, 0]))
