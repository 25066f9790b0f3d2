#!/usr/bin/python3
# Writes the real-encoder image corpus used by the sheet loader tests: GIFs and
# BMPs from Pillow, ImageMagick and gifsicle, and next to each image
# <name>.idx (e.g. a.gif.idx), the palette indices Pillow decodes from the written file (row by
# row, one byte per pixel). Run from this folder; needs python3-pil,
# imagemagick and gifsicle.
import os
import random
import struct
import subprocess
import sys

from PIL import Image

rng = random.Random(20261221)


def palette(n):
    # Random colours: a grey ramp would make Pillow read the image as "L".
    return [rng.randrange(256) for _ in range(3 * n)]


def noise(w, h, colours):
    im = Image.new("P", (w, h))
    im.putdata([rng.randrange(colours) for _ in range(w * h)])
    im.putpalette(palette(colours) + [0] * (3 * (256 - colours)))
    return im


def blobs(w, h, colours):
    # Areas of one colour, like a sprite sheet: long LZW strings.
    im = Image.new("P", (w, h))
    px = []
    for y in range(h):
        for x in range(w):
            px.append(((x // 13) * 7 + (y // 9) * 3 + ((x * y) // 97)) % colours)
    im.putdata(px)
    im.putpalette(palette(colours) + [0] * (3 * (256 - colours)))
    return im


def expect(name):
    im = Image.open(name)
    im.seek(0)
    if im.mode != "P":
        sys.exit("%s: Pillow reads mode %s, not P" % (name, im.mode))
    with open(name + ".idx", "wb") as f:
        f.write(bytes(im.getdata()))


def check_bmp(name):
    with open(name, "rb") as f:
        head = f.read(34)
    bpp, comp = struct.unpack("<HI", head[28:34])
    if bpp != 8 or comp != 0:
        sys.exit("%s: %d bits, compression %d: not the engine's format" % (name, bpp, comp))


def magick(*args):
    subprocess.run(["convert"] + list(args), check=True)


def gifsicle(*args):
    subprocess.run(["gifsicle"] + list(args), check=True)


made = []


def out(name):
    made.append(name)
    return name


# Pillow: interlaced by default for images of 16 rows or more.
noise(512, 384, 256).save(out("pil-noise256-interlaced.gif"))
noise(320, 200, 256).save(out("pil-noise256.gif"), interlace=False)
noise(300, 201, 2).save(out("pil-noise2.gif"), interlace=False)
noise(257, 123, 16).save(out("pil-noise16-interlaced.gif"))
blobs(256, 256, 48).save(out("pil-sheet48.gif"), interlace=False)
blobs(96, 64, 4).save(out("pil-sheet4-interlaced.gif"))
noise(128, 96, 256).save(out("pil-noise256.bmp"))
blobs(200, 150, 32).save(out("pil-sheet32.bmp"))

# ImageMagick, from a true-colour source reduced to a palette.
noise(300, 240, 256).convert("RGB").save("src-rgb.png")
blobs(256, 256, 64).convert("RGB").save("src-sheet.png")
magick("src-rgb.png", "-colors", "256", "-interlace", "none", out("im-noise256.gif"))
magick("src-rgb.png", "-colors", "256", "-interlace", "GIF", out("im-noise256-interlaced.gif"))
magick("src-sheet.png", "-colors", "64", out("im-sheet64.gif"))
magick("src-sheet.png", "-colors", "3", "-interlace", "GIF", out("im-sheet3-interlaced.gif"))
magick("src-sheet.png", "-colors", "200", "-type", "Palette", "-compress", "none", out("BMP3:im-sheet200.bmp")[5:])
made[-1] = made[-1][5:]
os.remove("src-rgb.png")
os.remove("src-sheet.png")

# gifsicle, rewriting Pillow's output.
gifsicle("--interlace", "pil-noise256.gif", "-o", out("gs-noise256-interlaced.gif"))
gifsicle("--colors", "7", "pil-sheet48.gif", "-o", out("gs-sheet7.gif"))
gifsicle("-O2", "--no-interlace", "pil-noise16-interlaced.gif", "-o", out("gs-noise16.gif"))

for name in made:
    if name.endswith(".bmp"):
        check_bmp(name)
    expect(name)
print("\n".join(made))
