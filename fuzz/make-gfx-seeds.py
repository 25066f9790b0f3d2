#!/usr/bin/env python3
"""Writes the small hand-made seeds of the sheet loader fuzz targets
(fuzz/corpus/{bmp,gfx,kzv}/; the GIF seeds are copies of real-encoder files
from tests/data/images/). Run from the repository root."""
import os
import struct

from seedlib import lzw_literal_stream


def kzv(w, h, frames):
    out = struct.pack("<HHH", len(frames), w, h)
    for pixels, flags in frames:
        body = bytes(range(128)) * 3 + b"\x2c" + bytes(8) + bytes([flags])
        if flags & 0x80:
            body += bytes(384)
        body += lzw_literal_stream(pixels, clear_every=200)
        out += struct.pack("<I", len(body) + 4) + body
    return out


def gfx(w, h, stream):
    return struct.pack(">HH", w, h) + bytes(765) + bytes(stream)


def bmp(w, h, pixels):
    head = b"BM" + struct.pack("<IHHI", 54 + 1024 + w * h, 0, 0, 54 + 1024)
    head += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, w * h, 0, 0, 256, 0)
    rows = b"".join(bytes(pixels[y * w:(y + 1) * w]) for y in reversed(range(h)))
    return head + bytes(1024) + rows


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


sheet = [(x * 3 + y * 5) % 40 for y in range(16) for x in range(24)]
write("fuzz/corpus/kzv/two-frames.kzv", kzv(24, 16, [(sheet, 0), (sheet[::-1], 0x40)]))
write("fuzz/corpus/kzv/colour-table.kzv", kzv(8, 4, [(list(range(32)), 0x80)]))
write("fuzz/corpus/gfx/runs.gfx", gfx(12, 8, [1, 2, 3, 0xFF, 7, 20, 0xFF, 5, 0, 4, 0xFF, 9, 70, 0xFF, 0xFF]))
write("fuzz/corpus/gfx/literals.gfx", gfx(24, 16, [p + 1 for p in sheet] + [0xFF, 0xFF]))
write("fuzz/corpus/bmp/small.bmp", bmp(8, 6, list(range(48))))
