#!/usr/bin/python3
# Writes the GIFs of the image corpus whose structure around the picture is
# what a loader must read right: local colour tables of 256 and 64 entries, a
# local table with no global one, graphic-control extensions whose
# transparent index or delay is 44 (the byte of ',') and comments holding a
# comma, as Pillow, ImageMagick and gifsicle write them. Next to each image
# goes <name>.idx, the palette indices giflib decodes from the written file
# (row by row, one byte per pixel). Run from this folder; needs python3-pil,
# imagemagick, gifsicle and giflib (libgif7).
import ctypes
import ctypes.util
import random
import subprocess
import sys

from PIL import Image

rng = random.Random(20270107)


def palette(n):
    return [rng.randrange(256) for _ in range(3 * n)]


def noise(w, h, colours, entries=256):
    # `entries` palette entries in the image (and so in the tables Pillow
    # writes); the pixels use the first `colours` of them.
    im = Image.new("P", (w, h))
    im.putdata([rng.randrange(colours) for _ in range(w * h)])
    im.putpalette(palette(colours) + [0] * (3 * (entries - colours)))
    return im


def blobs(w, h, colours, entries=256):
    im = Image.new("P", (w, h))
    im.putdata([((x // 11) * 5 + (y // 7) * 3) % colours for y in range(h) for x in range(w)])
    im.putpalette(palette(colours) + [0] * (3 * (entries - colours)))
    return im


def magick(*args):
    subprocess.run(["convert"] + list(args), check=True)


def gifsicle(*args):
    subprocess.run(["gifsicle"] + list(args), check=True)


def without_global_table(source, name):
    # Pillow writes a global table beside any local one; drop it, so that
    # the picture's only colours are its local table. Only the flag that
    # announces the table is cleared: its size bits stay as Pillow set them,
    # and a reader must take no table for them.
    data = bytearray(open(source, "rb").read())
    flags = data[10]
    if not flags & 0x80:
        sys.exit("%s: no global table to drop" % source)
    size = 3 * (2 << (flags & 7))
    data[10] = flags & 0x7F
    del data[13:13 + size]
    open(name, "wb").write(bytes(data))


# giflib through its C interface (gif_lib.h, giflib 5).
class ImageDesc(ctypes.Structure):
    _fields_ = [("Left", ctypes.c_int), ("Top", ctypes.c_int), ("Width", ctypes.c_int),
                ("Height", ctypes.c_int), ("Interlace", ctypes.c_bool), ("ColorMap", ctypes.c_void_p)]


class SavedImage(ctypes.Structure):
    _fields_ = [("ImageDesc", ImageDesc), ("RasterBits", ctypes.POINTER(ctypes.c_ubyte)),
                ("ExtensionBlockCount", ctypes.c_int), ("ExtensionBlocks", ctypes.c_void_p)]


class GifFile(ctypes.Structure):
    _fields_ = [("SWidth", ctypes.c_int), ("SHeight", ctypes.c_int), ("SColorResolution", ctypes.c_int),
                ("SBackGroundColor", ctypes.c_int), ("AspectByte", ctypes.c_ubyte), ("SColorMap", ctypes.c_void_p),
                ("ImageCount", ctypes.c_int), ("Image", ImageDesc), ("SavedImages", ctypes.POINTER(SavedImage)),
                ("ExtensionBlockCount", ctypes.c_int), ("ExtensionBlocks", ctypes.c_void_p),
                ("Error", ctypes.c_int), ("UserData", ctypes.c_void_p), ("Private", ctypes.c_void_p)]


giflib = ctypes.CDLL(ctypes.util.find_library("gif") or "libgif.so.7")
giflib.DGifOpenFileName.restype = ctypes.POINTER(GifFile)
giflib.DGifOpenFileName.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
giflib.DGifSlurp.argtypes = [ctypes.POINTER(GifFile)]
giflib.DGifCloseFile.argtypes = [ctypes.POINTER(GifFile), ctypes.POINTER(ctypes.c_int)]


def expect(name):
    error = ctypes.c_int(0)
    gif = giflib.DGifOpenFileName(name.encode(), ctypes.byref(error))
    if not gif or giflib.DGifSlurp(gif) != 1:
        sys.exit("%s: giflib cannot read it" % name)
    g = gif.contents
    first = g.SavedImages[0].ImageDesc
    # The engine takes the screen's size as the picture's: keep to files
    # whose first image fills the screen.
    if (first.Left, first.Top, first.Width, first.Height) != (0, 0, g.SWidth, g.SHeight):
        sys.exit("%s: the first image does not fill the screen" % name)
    size = g.SWidth * g.SHeight
    pixels = bytes(g.SavedImages[0].RasterBits[:size])
    giflib.DGifCloseFile(gif, ctypes.byref(error))
    with open(name + ".idx", "wb") as f:
        f.write(pixels)


def structure(name):
    # What the files are made for: print the blocks before the picture.
    out = subprocess.run(["gifsicle", "--info", name], check=True, capture_output=True, text=True).stdout
    return " ".join(line.strip() for line in out.splitlines()[1:])


made = []


def out(name):
    made.append(name)
    return name


# Pillow: a local table beside the global one, 256 and 64 entries; interlaced once.
noise(96, 40, 256).save(out("pil-local256.gif"), include_color_table=True, interlace=False, optimize=False)
blobs(80, 48, 64, 64).save(out("pil-local64-interlaced.gif"), include_color_table=True, optimize=False)
noise(70, 30, 64, 64).save("local64.gif", include_color_table=True, interlace=False, optimize=False)
without_global_table("local64.gif", out("pil-local64-noglobal.gif"))
noise(64, 32, 256).save("local256.gif", include_color_table=True, interlace=False, optimize=False)
without_global_table("local256.gif", out("pil-local256-noglobal.gif"))
# Graphic-control extensions holding 0x2C: the transparent index, the delay.
noise(90, 50, 256).save(out("pil-transparent44.gif"), transparency=44, interlace=False, optimize=False)
noise(90, 50, 256).save(out("pil-delay44.gif"), duration=440, interlace=False, optimize=False)
noise(60, 40, 200).save(out("pil-comment-comma.gif"), comment=b"made here, with commas, ,,", interlace=False,
                        optimize=False)

# ImageMagick: a delay of 44 hundredths.
blobs(120, 60, 100).convert("RGB").save("src-sheet.png")
magick("-delay", "44", "src-sheet.png", "-colors", "100", out("im-delay44.gif"))
magick("-delay", "44", "src-sheet.png", "-colors", "100", "-interlace", "GIF", "-set", "comment", "a, b",
       out("im-delay44-comment-interlaced.gif"))

# gifsicle, rewriting Pillow's output: a transparent index 44, a comma in a
# comment.
noise(100, 64, 256).save("plain256.gif", interlace=False, optimize=False)
gifsicle("--transparent", "44", "plain256.gif", "-o", out("gs-transparent44.gif"))
gifsicle("--comment", "one, two", "--delay", "44", "plain256.gif", "-o", out("gs-comment-delay44.gif"))

for temp in ("local64.gif", "local256.gif", "src-sheet.png", "plain256.gif"):
    subprocess.run(["rm", "-f", temp], check=True)
for name in made:
    expect(name)
    print("%s: %s" % (name, structure(name)))
