#!/usr/bin/env python3
"""Writes the PNG art and Tiled maps of the builder's test game.

Run from anywhere: python3 tests/data/buildgame/make-assets.py (a Python 3
with Pillow; /usr/bin/python3 on Debian with python3-pil). The outputs are
committed and reproduce byte for byte; rerun after changing this script.
"""
import json
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def out(rel):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def master(i):
    # 256 distinct colours; index 0 is the transparent key.
    return (i, 255 - i, (i * 7) & 255)


def stage_tile_colour(i):
    # Entries 128-255 of the stage palette: colours the master does not have.
    return (i, (i * 3) & 255, 201)


# Palettes: the master as a 16x16 swatch, the stage's 128-255 as 128x1.
img = Image.new("RGB", (16, 16))
img.putdata([master(i) for i in range(256)])
img.save(out("palettes/master.png"))
img = Image.new("RGB", (128, 1))
img.putdata([stage_tile_colour(128 + i) for i in range(128)])
img.save(out("stages/Plain/palette128.png"))

# Tile art: four 16x16 tiles in one row.
#   0 block, 1 slope rising to the right, 2 thin top-only ledge, 3 decoration.
tiles = Image.new("RGBA", (64, 16), (0, 0, 0, 0))
coll = Image.new("RGBA", (64, 16), (0, 0, 0, 0))
for y in range(16):
    for x in range(16):
        tiles.putpixel((x, y), stage_tile_colour(130 + (x + y) % 8) + (255,))
        coll.putpixel((x, y), (0, 0, 0, 255))
        if y >= 15 - x:
            tiles.putpixel((16 + x, y), stage_tile_colour(140 + y % 4) + (255,))
            coll.putpixel((16 + x, y), (0, 0, 0, 255))
        if y < 4:
            tiles.putpixel((32 + x, y), stage_tile_colour(150) + (255,))
            coll.putpixel((32 + x, y), (0, 0, 0, 255))
        if (x - 8) ** 2 + (y - 8) ** 2 < 30:
            tiles.putpixel((48 + x, y), stage_tile_colour(160 + x % 3) + (255,))
tiles.save(out("stages/Plain/tiles.png"))
coll.save(out("stages/Plain/collision.png"))

# Sprites: an RGBA marker on master colours, an indexed player sheet.
marker = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
for y in range(16):
    for x in range(16):
        if 2 <= x < 14 and 2 <= y < 14:
            marker.putpixel((x, y), master(1 + (x * 16 + y) % 120) + (255,))
marker.save(out("sprites/Global/Marker.png"))
tester = Image.new("P", (16, 40), 0)
pal = []
for i in range(256):
    pal.extend(master(i))
tester.putpalette(pal)
for y in range(40):
    for x in range(16):
        tester.putpixel((x, y), 0 if (x in (0, 15) and y < 4) else 20 + (y // 4))
tester.info["transparency"] = 0
tester.save(out("sprites/Players/Tester.png"), transparency=0)
# A stage's own sheet, drawn in the stage's colours (entries 128-255).
lamp = Image.new("RGBA", (8, 8), (0, 0, 0, 0))
for y in range(8):
    for x in range(8):
        if (x + y) % 2 == 0:
            lamp.putpixel((x, y), stage_tile_colour(200 + x) + (255,))
lamp.save(out("sprites/Plain/Lamp.png"))

# A short sound effect: 20 ms of a square wave, 8-bit mono.
import wave
with wave.open(out("sounds/Global/Blip.wav"), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(1)
    w.setframerate(22050)
    w.writeframes(bytes(200 if (i // 25) % 2 else 56 for i in range(441)))

# Tiled tileset and maps.
BLOCK, SLOPE, LEDGE, DECOR = 1, 2, 3, 4  # gids with firstgid 1
tileset = {
    "type": "tileset", "name": "tiles", "image": "tiles.png", "imagewidth": 64, "imageheight": 16,
    "tilewidth": 16, "tileheight": 16, "tilecount": 4, "columns": 4, "margin": 0, "spacing": 0,
    "tiles": [{"id": 2, "properties": [{"name": "solid", "type": "string", "value": "top"}]}],
}
with open(out("stages/Plain/tiles.tsj"), "w") as f:
    json.dump(tileset, f, indent=1)


def tmj(width, height, layers, properties=()):
    return {
        "type": "map", "orientation": "orthogonal", "renderorder": "right-down", "infinite": False,
        "width": width, "height": height, "tilewidth": 16, "tileheight": 16,
        "tilesets": [{"firstgid": 1, "source": "tiles.tsj"}],
        "layers": layers, "properties": list(properties),
    }


def tile_layer(name, width, height, data, properties=()):
    return {"type": "tilelayer", "name": name, "width": width, "height": height, "x": 0, "y": 0,
            "opacity": 1, "visible": True, "data": data, "properties": list(properties)}


# Act 1: 40 x 16 tiles. Floor top at y = 192 (row 12) with a slope at
# column 20 climbing onto a one-tile step, a ledge above, decorations high.
W, H = 40, 16
low = [0] * (W * H)
high = [0] * (W * H)
for x in range(W):
    for y in range(12, H):
        low[y * W + x] = BLOCK
low[11 * W + 20] = SLOPE
for x in range(21, 24):
    low[11 * W + x] = BLOCK
for x in range(8, 12):
    low[8 * W + x] = LEDGE
for x in range(0, W, 5):
    high[4 * W + x] = DECOR | 0x80000000  # flipped horizontally
objects = [
    {"id": 1, "name": "start", "type": "Player", "x": 64, "y": 164, "point": True,
     "properties": [{"name": "property", "type": "int", "value": 0}]},
    {"id": 2, "name": "", "type": "Marker", "x": 100, "y": 150, "point": True,
     "properties": [{"name": "property", "type": "int", "value": 7}]},
    {"id": 3, "name": "", "class": "Marker", "x": 300, "y": 120.4, "point": True},
    {"id": 4, "name": "", "type": "Lamp", "x": 500, "y": 170, "point": True,
     "properties": [{"name": "property", "type": "int", "value": 3}]},
]
act1 = tmj(W, H, [
    tile_layer("Ground", W, H, low, [{"name": "plane", "type": "string", "value": "low"}]),
    tile_layer("Front", W, H, high, [{"name": "plane", "type": "string", "value": "high"}]),
    {"type": "objectgroup", "name": "Objects", "objects": objects, "opacity": 1, "visible": True, "x": 0, "y": 0},
], [{"name": "title", "type": "string", "value": "PLAIN-FIELD"}])
with open(out("stages/Plain/Act1.tmj"), "w") as f:
    json.dump(act1, f)

# Background: one 16 x 8 layer of decorations, scrolling at half speed.
BW, BH = 16, 8
bg = [DECOR if (x + y) % 3 == 0 else 0 for y in range(BH) for x in range(BW)]
background = tmj(BW, BH, [
    tile_layer("Sky", BW, BH, bg, [
        {"name": "type", "type": "string", "value": "hscroll"},
        {"name": "parallax", "type": "int", "value": 32},
        {"name": "lines", "type": "string", "value": "64:0,64:1"},
    ]),
])
with open(out("stages/Plain/background.tmj"), "w") as f:
    json.dump(background, f)
