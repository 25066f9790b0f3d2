"""Draws the pictures, synthesises the sounds and lays out the maps of the
starter game that `kestal-tool new` writes, and of the tutorial's steps.

    tools/starter/make-starter.py

Needs only python3 and oggenc (vorbis-tools, for the two music tracks). It
rewrites the generated files under tools/starter/game/ and docs/tutorial/;
the hand-written ones (game.json, stage.json, scripts, the animation file,
README.md) are left alone. The output is committed, so neither a build nor
`kestal-tool new` runs this; run it after changing it, then rebuild and
regenerate the starter's frame hashes (tools/starter/regen-hash.sh).
"""

import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.join(HERE, 'game')
TUTORIAL = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'docs', 'tutorial')

# ---- the palette ------------------------------------------------------------
# Entries 1-63 are the starter's own colours, 64-255 a general set of ramps a
# creator can draw new things with. Entry 0 is the transparent key.

NAMED = [
    ('KEY', (255, 0, 255)),
    ('OUT', (28, 22, 40)), ('WHITE', (255, 255, 255)),
    ('GREY_L', (196, 206, 222)), ('GREY', (142, 156, 182)), ('GREY_D', (92, 104, 136)), ('GREY_DD', (60, 66, 98)),
    ('SKY_T', (84, 136, 218)), ('SKY_M', (114, 168, 236)), ('SKY_L', (156, 202, 250)), ('CLOUD_S', (212, 230, 255)),
    ('HILL_L', (122, 192, 172)), ('HILL', (92, 162, 152)), ('HILL_D', (68, 130, 130)),
    ('GRASS_L', (146, 218, 84)), ('GRASS', (94, 180, 58)), ('GRASS_D', (52, 132, 50)),
    ('SOIL_L', (198, 134, 86)), ('SOIL', (162, 102, 66)), ('SOIL_D', (120, 72, 50)), ('PEBBLE', (218, 174, 124)),
    ('HERO_L', (255, 192, 92)), ('HERO', (246, 140, 42)), ('HERO_D', (198, 90, 32)),
    ('VISOR_L', (152, 242, 255)), ('VISOR', (62, 200, 240)), ('VISOR_D', (32, 120, 190)),
    ('YELLOW', (255, 228, 78)), ('FEET', (140, 42, 54)),
    ('GEM_L', (172, 232, 255)), ('GEM', (82, 150, 255)), ('GEM_D', (52, 80, 200)),
    ('RED_L', (255, 112, 112)), ('RED', (220, 52, 62)), ('RED_D', (150, 30, 42)),
    ('FLAG_L', (132, 240, 122)), ('FLAG', (62, 190, 82)), ('GOLD_D', (200, 150, 40)), ('YELLOW_L', (255, 250, 182)),
    ('STONE_L', (170, 170, 186)), ('STONE', (128, 126, 146)), ('STONE_D', (88, 84, 104)),
    ('EVENING_T', (40, 30, 70)), ('EVENING_M', (60, 44, 96)), ('EVENING_L', (84, 62, 124)),
]
C = {name: i for i, (name, _) in enumerate(NAMED)}
PALETTE = [rgb for _, rgb in NAMED]
while len(PALETTE) < 64:
    PALETTE.append((0, 0, 0))


def hsl(h, s, l):
    def f(n):
        k = (n + h / 30.0) % 12
        a = s * min(l, 1 - l)
        return l - a * max(-1, min(k - 3, 9 - k, 1))
    return tuple(int(round(255 * f(n))) for n in (0, 8, 4))


# 16 ramps of 12 shades, light to dark: 14 hues and two greys (cool and
# warm). Entry 240 (a dark cool grey) is what the system menu clears the
# screen with, so its white letters stay readable.
for r in range(16):
    for s in range(12):
        light = 0.92 - 0.84 * s / 11
        if r < 14:
            PALETTE.append(hsl(r * 360 / 14, 0.75, light))
        else:
            PALETTE.append(hsl(220 if r == 14 else 30, 0.12, light))
assert len(PALETTE) == 256


# ---- PNG writing ------------------------------------------------------------

def png_chunk(kind, data):
    c = kind + data
    return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xFFFFFFFF)


def write_png_indexed(path, w, h, pixels, palette_len=None):
    """An indexed PNG on the game palette, index 0 transparent. The colour
    table stops after the highest index used, which keeps the files small."""
    top = max(pixels) if pixels else 0
    n = palette_len or top + 1
    raw = b''.join(b'\0' + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    data = b'\x89PNG\r\n\x1a\n'
    data += png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0))
    data += png_chunk(b'PLTE', b''.join(bytes(c) for c in PALETTE[:n]))
    data += png_chunk(b'tRNS', b'\0')
    data += png_chunk(b'IDAT', zlib.compress(raw, 9))
    data += png_chunk(b'IEND', b'')
    write_bytes(path, data)


def write_png_rgb(path, w, h, rgb):
    raw = b''.join(b'\0' + b''.join(bytes(c) for c in rgb[y * w:(y + 1) * w]) for y in range(h))
    data = b'\x89PNG\r\n\x1a\n'
    data += png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
    data += png_chunk(b'IDAT', zlib.compress(raw, 9))
    data += png_chunk(b'IEND', b'')
    write_bytes(path, data)


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', newline='\n') as f:
        f.write(text)


# ---- drawing ----------------------------------------------------------------

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [0] * (w * h)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return 0

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, c)

    def ellipse(self, cx, cy, rx, ry, shade):
        """Fills an ellipse; shade(nx, ny) picks the colour from the
        normalised position inside it (-1..1)."""
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                nx, ny = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                if nx * nx + ny * ny <= 1.0:
                    self.put(x, y, shade(nx, ny) if callable(shade) else shade)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
                if (y1 <= yc < y2) or (y2 <= yc < y1):
                    xs.append(x1 + (yc - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.put(x, y, c)

    def outline(self, c, keep=()):
        """A one-pixel border around every drawn pixel (4-neighbourhood)."""
        add = []
        for y in range(self.h):
            for x in range(self.w):
                if self.get(x, y) == 0 and any(self.get(x + dx, y + dy) not in (0, c) + tuple(keep)
                                               for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    add.append((x, y))
        for x, y in add:
            self.put(x, y, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                v = other.get(x, y)
                if v:
                    self.put(ox + x, oy + y, v)

    def flipped(self):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                out.put(self.w - 1 - x, y, self.get(x, y))
        return out

    def save(self, path):
        write_png_indexed(path, self.w, self.h, self.px)


def shade3(light, mid, dark):
    """Light from the upper left."""
    def f(nx, ny):
        d = -0.6 * nx - 0.8 * ny
        return light if d > 0.45 else dark if d < -0.4 else mid
    return f


# ---- text -------------------------------------------------------------------

GLYPHS = {
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'B': ['11110', '10001', '10001', '11110', '10001', '10001', '11110'],
    'C': ['01111', '10000', '10000', '10000', '10000', '10000', '01111'],
    'D': ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'F': ['11111', '10000', '10000', '11110', '10000', '10000', '10000'],
    'G': ['01111', '10000', '10000', '10011', '10001', '10001', '01111'],
    'H': ['10001', '10001', '10001', '11111', '10001', '10001', '10001'],
    'I': ['11111', '00100', '00100', '00100', '00100', '00100', '11111'],
    'J': ['00111', '00001', '00001', '00001', '10001', '10001', '01110'],
    'K': ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'P': ['11110', '10001', '10001', '11110', '10000', '10000', '10000'],
    'Q': ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'V': ['10001', '10001', '10001', '10001', '01010', '01010', '00100'],
    'W': ['10001', '10001', '10001', '10101', '10101', '11011', '10001'],
    'X': ['10001', '01010', '00100', '00100', '00100', '01010', '10001'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
    'Z': ['11111', '00001', '00010', '00100', '01000', '10000', '11111'],
    '0': ['01110', '10011', '10101', '10101', '10101', '11001', '01110'],
    '1': ['00100', '01100', '00100', '00100', '00100', '00100', '01110'],
    '2': ['01110', '10001', '00001', '00110', '01000', '10000', '11111'],
    '3': ['11110', '00001', '00001', '01110', '00001', '00001', '11110'],
    '4': ['00010', '00110', '01010', '10010', '11111', '00010', '00010'],
    '5': ['11111', '10000', '11110', '00001', '00001', '10001', '01110'],
    '6': ['00110', '01000', '10000', '11110', '10001', '10001', '01110'],
    '7': ['11111', '00001', '00010', '00100', '01000', '01000', '01000'],
    '8': ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
    '9': ['01110', '10001', '10001', '01111', '00001', '00010', '01100'],
    ':': ['00000', '00100', '00100', '00000', '00100', '00100', '00000'],
    '!': ['00100', '00100', '00100', '00100', '00100', '00000', '00100'],
}


def glyph(cv, ch, x, y, ramp, scale=1):
    rows = GLYPHS[ch]
    for gy, row in enumerate(rows):
        for gx, bit in enumerate(row):
            if bit == '1':
                cv.rect(x + gx * scale, y + gy * scale, scale, scale, ramp[min(gy * len(ramp) // 7, len(ramp) - 1)])


def label(text, ramp, scale=1):
    """A word in the HUD's style: shaded letters with a dark outline."""
    w = len(text) * 6 * scale - scale + 2
    cv = Canvas(w, 7 * scale + 2)
    for i, ch in enumerate(text):
        glyph(cv, ch, 1 + i * 6 * scale, 1, ramp, scale)
    cv.outline(C['OUT'])
    return cv


HUD_RAMP = [C['YELLOW_L'], C['YELLOW'], C['YELLOW'], C['YELLOW'], C['GOLD_D'], C['GOLD_D'], C['GOLD_D']]


# ---- the hero ---------------------------------------------------------------
# "Pip": a round little robot with a visor, an antenna and two feet, drawn
# facing right in 32 x 32 cells with the feet on the bottom row.

def hero(body=(16, 19, 9, 9), visor=(18, 14, 8, 6), pupil=(0, 0), feet=((10, 28), (17, 28)), antenna=(-1, 0),
         arms=(), squint=False):
    cv = Canvas(32, 32)
    for fx, fy in feet:
        cv.ellipse(fx + 2.5, fy + 2, 3, 2, shade3(C['RED'], C['FEET'], C['FEET']))
    cx, cy, rx, ry = body
    top = cy - ry
    ax, lean = antenna
    for i in range(4):
        cv.put(int(cx - 1 + ax * i * 0.5 + lean), int(top - i), C['GREY_D'])
    bx, by = int(cx - 2 + ax * 2 + lean), int(top - 5)
    cv.rect(bx, by, 3, 2, C['YELLOW'])
    cv.put(bx, by, C['YELLOW_L'])
    for hx, hy in arms:
        cv.ellipse(hx, hy, 2.2, 2.2, C['HERO_D'])
    cv.ellipse(cx, cy, rx, ry, shade3(C['HERO_L'], C['HERO'], C['HERO_D']))
    # the belly plate
    cv.ellipse(cx - 1, cy + ry * 0.45, rx * 0.5, ry * 0.35, C['HERO_L'])
    vx, vy, vw, vh = visor
    if squint:
        vh = max(2, vh - 3)
        vy += 2
    cv.rect(vx, vy, vw, vh, C['VISOR'])
    cv.rect(vx, vy, vw, 1, C['VISOR_L'])
    cv.rect(vx, vy + vh - 1, vw, 1, C['VISOR_D'])
    px, py = pupil
    ex = vx + vw - 4 + px
    ey = vy + (vh - 3) // 2 + py
    if not squint:
        cv.rect(ex, ey, 2, 3, C['OUT'])
        cv.put(ex, ey, C['WHITE'])
    cv.outline(C['OUT'])
    return cv


def hero_ball(step):
    cv = Canvas(32, 32)
    cv.ellipse(16, 20, 11, 11, shade3(C['HERO_L'], C['HERO'], C['HERO_D']))
    # a visor stripe that turns with the ball, a quarter turn per frame
    a = step * math.pi / 2 + 0.5
    for t in range(-6, 7):
        for w in (-1, 0, 1):
            x = 16 + math.cos(a) * t - math.sin(a) * (w + 5)
            y = 20 + math.sin(a) * t + math.cos(a) * (w + 5)
            cv.put(int(x), int(y), C['VISOR'] if w else C['VISOR_L'])
    cv.outline(C['OUT'])
    return cv


def build_hero(path):
    sheet = Canvas(160, 128)
    frames = [
        # row 0: stand, look up, crouch, skid, spring (arms up)
        hero(),
        hero(visor=(17, 12, 8, 6), pupil=(0, -2), antenna=(-1, -1)),
        hero(body=(16, 23, 10, 7), visor=(18, 19, 8, 5), squint=True, feet=((9, 28), (18, 28))),
        hero(body=(14, 20, 9, 8), visor=(16, 15, 8, 6), feet=((14, 28), (22, 27)), antenna=(-2, -1)),
        hero(body=(16, 17, 8, 10), visor=(17, 12, 8, 6), pupil=(0, -1), arms=((6, 9), (26, 9)),
             feet=((10, 27), (17, 27))),
    ]
    for i, f in enumerate(frames):
        sheet.blit(f, i * 32, 0)
    # row 1: walking, the body bobbing a pixel between steps
    walk = [((8, 28), (19, 28)), ((11, 28), (16, 28)), ((19, 28), (8, 28)), ((16, 28), (11, 28))]
    for i, feet in enumerate(walk):
        bob = 1 if i % 2 else 0
        sheet.blit(hero(body=(16, 19 - bob, 9, 9), visor=(18, 14 - bob, 8, 6), feet=feet), i * 32, 32)
    # row 2: running, leaning forward with the feet far apart
    run = [((5, 27), (22, 28)), ((10, 28), (17, 26)), ((22, 27), (5, 28)), ((17, 28), (10, 26))]
    for i, feet in enumerate(run):
        bob = 1 if i % 2 else 0
        sheet.blit(hero(body=(17, 19 - bob, 9, 8), visor=(20, 14 - bob, 7, 5), feet=feet, antenna=(-3, -2)),
                   i * 32, 64)
    # row 3: the rolling ball of jumps and rolls
    for i in range(4):
        sheet.blit(hero_ball(i), i * 32, 96)
    sheet.save(path)


# ---- objects: the gem, the spring, the goal flag ----------------------------

def gem(width, mirror):
    cv = Canvas(16, 16)
    h = width / 2.0
    top, mid, bot = 2, 6, 14
    cv.polygon([(8 - h, mid), (8, top), (8 + h, mid), (8, bot)], C['GEM'])
    cv.polygon([(8 - h, mid), (8, top), (8, mid)], C['GEM_L'])
    cv.polygon([(8, mid), (8 + h, mid), (8, bot)], C['GEM_D'])
    if width >= 6:
        cv.put(7, 4, C['WHITE'])
    cv.outline(C['OUT'])
    return cv.flipped() if mirror else cv


def sparkle(big):
    cv = Canvas(16, 16)
    r = 5 if big else 3
    for i in range(-r, r + 1):
        c = C['WHITE'] if abs(i) < 2 else C['GEM_L']
        cv.put(8 + i, 8, c)
        cv.put(8, 8 + i, c)
    if big:
        for d in (-2, 2):
            cv.put(8 + d, 8 + d, C['GEM_L'])
            cv.put(8 + d, 8 - d, C['GEM_L'])
    return cv


def spring(extended):
    cv = Canvas(32, 24)
    cv.rect(4, 20, 24, 4, C['GREY_D'])
    cv.rect(4, 20, 24, 1, C['GREY'])
    plate = 2 if extended else 10
    # the coil between the base and the plate
    y = plate + 4
    k = 0
    while y < 20:
        cv.rect(7 if k % 2 else 9, y, 16, 2, C['GREY_L'] if k % 2 else C['GREY'])
        y += 3 if extended else 2
        k += 1
    cv.rect(3, plate, 26, 4, C['RED'])
    cv.rect(3, plate, 26, 1, C['RED_L'])
    cv.rect(3, plate + 3, 26, 1, C['RED_D'])
    cv.outline(C['OUT'])
    return cv


def flag(reached):
    cv = Canvas(32, 48)
    cv.rect(7, 6, 3, 42, C['GREY'])
    cv.rect(7, 6, 1, 42, C['GREY_L'])
    cv.ellipse(8.5, 4.5, 3, 3, shade3(C['YELLOW_L'], C['YELLOW'], C['GOLD_D']))
    light, mid, dark = (C['FLAG_L'], C['FLAG'], C['GRASS_D']) if reached else (C['RED_L'], C['RED'], C['RED_D'])
    # a pennant with a wavy free edge
    pts = [(10, 8), (28, 11), (25, 15), (28, 19), (10, 22)]
    cv.polygon(pts, mid)
    cv.rect(10, 8, 3, 14, light)
    cv.rect(10, 20, 16, 2, dark)
    # a star on it
    for dx, dy in ((0, 0), (-1, 0), (1, 0), (0, -1), (0, 1)):
        cv.put(17 + dx, 15 + dy, C['WHITE'])
    cv.outline(C['OUT'])
    return cv


def build_objects(path):
    sheet = Canvas(128, 64)
    for i, (w, m) in enumerate(((12, False), (7, False), (2, False), (7, True))):
        sheet.blit(gem(w, m), i * 16, 0)
    sheet.blit(sparkle(True), 64, 0)
    sheet.blit(sparkle(False), 80, 0)
    sheet.blit(spring(False), 0, 16)
    sheet.blit(spring(True), 32, 16)
    sheet.blit(flag(False), 64, 16)
    sheet.blit(flag(True), 96, 16)
    sheet.save(path)


# ---- the HUD and the menu font ----------------------------------------------

def build_hud(path):
    sheet = Canvas(128, 48)
    for d in range(10):
        sheet.blit(label(str(d), HUD_RAMP), d * 8, 0)
    sheet.blit(label(':', HUD_RAMP), 80, 0)
    sheet.blit(label('SCORE', HUD_RAMP), 0, 16)
    sheet.blit(label('TIME', HUD_RAMP), 32, 16)
    sheet.blit(label('GEMS', HUD_RAMP), 64, 16)
    sheet.blit(label('CLEAR!', HUD_RAMP, 2), 0, 28)
    sheet.save(path)


def build_font(path):
    """The system menu's 8 x 8 font: glyph g at row (g - 1) * 8, plain in the
    left column and highlighted in the right. Letters are glyphs 1-26, digits
    27-36; 37 is what a lower-case 'e' shows."""
    glyphs = {1 + i: chr(65 + i) for i in range(26)}
    glyphs.update({27 + d: str(d) for d in range(10)})
    glyphs[37] = 'E'
    cv = Canvas(16, 37 * 8)
    plain = [C['WHITE']] * 3 + [C['GREY_L']] * 4
    bright = [C['YELLOW_L'], C['YELLOW'], C['YELLOW'], C['YELLOW'], C['GOLD_D'], C['GOLD_D'], C['GOLD_D']]
    for g, ch in glyphs.items():
        glyph(cv, ch, 1, (g - 1) * 8, plain)
        glyph(cv, ch, 9, (g - 1) * 8, bright)
    cv.save(path)


# ---- tiles ------------------------------------------------------------------
# Tileset tile n sits at column n % 16, row n // 16 of tiles.png. The names
# below are what the maps are laid out with.

TILE = {
    'grass': 0, 'soil': 1, 'up45': 2, 'down45': 3, 'ramp_up_lo': 4, 'ramp_up_hi': 5, 'ramp_down_hi': 6,
    'ramp_down_lo': 7, 'stone': 8, 'ledge': 9, 'flower': 10, 'tuft': 11,
    'sky_t': 16, 'sky_m': 17, 'sky_l': 18, 'cloud_l': 19, 'cloud_r': 20,
    # hill tops 21-28 (an eight-tile wide silhouette), hill body 29
    'hill_body': 29,
}
TILE_COUNT = 30


def soil_pixel(x, y):
    # pebbles on a fixed pattern, so neighbouring tiles join up
    h = (x * 7 + y * 13 + (x * y) % 5) % 23
    if h == 0:
        return C['PEBBLE']
    if h in (5, 11):
        return C['SOIL_D']
    return C['SOIL']


def surface_tile(height):
    """A ground tile whose surface in column x is at y = height(x); grass on
    top, soil below. Returns the picture and the solid mask."""
    t = Canvas(16, 16)
    solid = [[False] * 16 for _ in range(16)]
    for x in range(16):
        s = height(x)
        if s is None:
            continue
        for y in range(max(0, s), 16):
            d = y - s
            solid[y][x] = True
            if d == 0:
                c = C['GRASS_L']
            elif d < 4:
                c = C['GRASS']
            elif d == 4 or (d == 5 and (x % 3) == 1):
                c = C['GRASS_D']
            else:
                c = soil_pixel(x, y)
            t.put(x, y, c)
    return t, solid


def build_tiles(folder):
    tiles = [None] * TILE_COUNT
    solid = [None] * TILE_COUNT
    empty = [[False] * 16 for _ in range(16)]

    def put(name_or_index, pic, mask):
        n = TILE[name_or_index] if isinstance(name_or_index, str) else name_or_index
        tiles[n], solid[n] = pic, mask

    put('grass', *surface_tile(lambda x: 0))
    soil = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            soil.put(x, y, soil_pixel(x, y))
    put('soil', soil, [[True] * 16 for _ in range(16)])
    put('up45', *surface_tile(lambda x: 15 - x))
    put('down45', *surface_tile(lambda x: x))
    put('ramp_up_lo', *surface_tile(lambda x: 15 - x // 2))
    put('ramp_up_hi', *surface_tile(lambda x: 7 - x // 2))
    put('ramp_down_hi', *surface_tile(lambda x: x // 2))
    put('ramp_down_lo', *surface_tile(lambda x: 8 + x // 2))

    stone = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            # two rows of offset bricks
            row = y // 8
            bx = (x + (4 if row else 0)) % 8
            by = y % 8
            c = C['STONE']
            if by == 0 or bx == 0:
                c = C['STONE_D']
            elif by == 1 or bx == 1:
                c = C['STONE_L']
            stone.put(x, y, c)
    put('stone', stone, [[True] * 16 for _ in range(16)])

    ledge = Canvas(16, 16)
    lm = [[False] * 16 for _ in range(16)]
    for x in range(16):
        for y in range(0, 7):
            c = C['STONE_L'] if y == 0 else C['STONE_D'] if y >= 5 else C['STONE']
            if y == 6 and x % 4 == 0:
                c = 0
            ledge.put(x, y, c)
            lm[y][x] = y < 5
    put('ledge', ledge, lm)

    flower = Canvas(16, 16)
    flower.rect(7, 9, 1, 7, C['GRASS_D'])
    flower.put(6, 12, C['GRASS'])
    flower.put(8, 11, C['GRASS'])
    for dx, dy in ((0, -2), (-2, 0), (2, 0), (0, 2)):
        flower.ellipse(7.5 + dx, 7.5 + dy, 1.6, 1.6, C['RED_L'])
    flower.put(7, 7, C['YELLOW'])
    flower.outline(C['OUT'], keep=(C['GRASS_D'], C['GRASS']))
    put('flower', flower, empty)
    tuft = Canvas(16, 16)
    for x, hgt in ((4, 4), (6, 6), (8, 5), (10, 7), (12, 4)):
        tuft.rect(x, 16 - hgt, 1, hgt, C['GRASS'] if x % 4 else C['GRASS_L'])
    put('tuft', tuft, empty)

    def fill(c):
        t = Canvas(16, 16)
        t.rect(0, 0, 16, 16, c)
        return t
    put('sky_t', fill(C['SKY_T']), empty)
    put('sky_m', fill(C['SKY_M']), empty)
    put('sky_l', fill(C['SKY_L']), empty)
    # a cloud two tiles wide, on the upper sky's colour
    cloud = Canvas(32, 16)
    cloud.rect(0, 0, 32, 16, C['SKY_T'])
    for cx, cy, r in ((9, 10, 6), (17, 7, 7), (25, 10, 5)):
        cloud.ellipse(cx, cy, r, r, lambda nx, ny: C['CLOUD_S'] if ny > 0.35 else C['WHITE'])
    cloud.rect(4, 13, 26, 3, C['SKY_T'])
    for half, name in ((0, 'cloud_l'), (16, 'cloud_r')):
        t = Canvas(16, 16)
        for y in range(16):
            for x in range(16):
                t.put(x, y, cloud.get(half + x, y))
        put(name, t, empty)
    # far hills: one eight-tile silhouette over the lower sky's colour
    for i in range(8):
        t = Canvas(16, 16)
        for x in range(16):
            gx = i * 16 + x
            top = int(7 + 5 * math.cos(gx * 2 * math.pi / 128) + 2 * math.cos(gx * 6 * math.pi / 128))
            for y in range(16):
                if y < top:
                    c = C['SKY_L']
                elif y == top:
                    c = C['HILL_L']
                else:
                    c = C['HILL'] if (gx + y) % 9 else C['HILL_D']
                t.put(x, y, c)
        put(21 + i, t, empty)
    body = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            body.put(x, y, C['HILL'] if (x + y) % 9 else C['HILL_D'])
    put('hill_body', body, empty)

    cols = 16
    rows = (TILE_COUNT + cols - 1) // cols
    art = Canvas(cols * 16, rows * 16)
    coll = Canvas(cols * 16, rows * 16)
    for n in range(TILE_COUNT):
        if tiles[n] is None:  # a free place for a creator's tile
            tiles[n], solid[n] = Canvas(16, 16), empty
        ox, oy = (n % cols) * 16, (n // cols) * 16
        art.blit(tiles[n], ox, oy)
        for y in range(16):
            for x in range(16):
                if solid[n][y][x]:
                    coll.put(ox + x, oy + y, C['WHITE'])
    art.save(os.path.join(folder, 'tiles.png'))
    write_png_indexed(os.path.join(folder, 'collision.png'), coll.w, coll.h, coll.px, C['WHITE'] + 1)
    tsj = {
        'type': 'tileset', 'version': '1.10', 'tiledversion': '1.10.2', 'name': 'tiles',
        'image': 'tiles.png', 'imagewidth': cols * 16, 'imageheight': rows * 16,
        'tilewidth': 16, 'tileheight': 16, 'tilecount': TILE_COUNT, 'columns': cols, 'margin': 0, 'spacing': 0,
        'tiles': [{'id': TILE['ledge'], 'properties': [{'name': 'solid', 'type': 'string', 'value': 'top'}]}],
    }
    write_text(os.path.join(folder, 'tiles.tsj'), json.dumps(tsj, indent=1) + '\n')


# ---- maps -------------------------------------------------------------------

def map_json(w, h, layers, properties=None):
    """A Tiled map as Tiled writes it, but with one row of tiles per line so
    the file reads (and diffs) like the level it is."""
    parts = []
    for i, layer in enumerate(layers):
        if layer['type'] == 'tilelayer':
            rows = []
            for y in range(h):
                rows.append('  ' + ','.join(str(v) for v in layer['data'][y * w:(y + 1) * w]))
            head = {k: v for k, v in layer.items() if k != 'data'}
            text = json.dumps(head)[:-1] + ', "data": [\n' + ',\n'.join(rows) + '\n ]}'
        else:
            objs = ',\n'.join('  ' + json.dumps(o) for o in layer['objects'])
            head = {k: v for k, v in layer.items() if k != 'objects'}
            text = json.dumps(head)[:-1] + ', "objects": [\n' + objs + '\n ]}'
        parts.append(text)
    ids = [o['id'] for layer in layers if layer['type'] == 'objectgroup' for o in layer['objects']]
    head = {
        'type': 'map', 'version': '1.10', 'tiledversion': '1.10.2', 'orientation': 'orthogonal',
        'renderorder': 'right-down', 'infinite': False, 'width': w, 'height': h, 'tilewidth': 16, 'tileheight': 16,
        'nextlayerid': len(layers) + 1, 'nextobjectid': (max(ids) + 1) if ids else 1,
        'tilesets': [{'firstgid': 1, 'source': 'tiles.tsj'}],
    }
    if properties:
        head['properties'] = properties
    return json.dumps(head)[:-1] + ',\n "layers": [\n' + ',\n'.join(parts) + '\n ]}\n'


def prop(name, value):
    kind = 'string' if isinstance(value, str) else 'bool' if isinstance(value, bool) else 'int'
    return {'name': name, 'type': kind, 'value': value}


def background_map():
    w, h = 32, 16
    rows = [TILE['sky_t']] * 4 + [TILE['sky_m']] * 2 + [TILE['sky_l']] + [None] + [TILE['hill_body']] * 8
    grid = [[t] * w if t is not None else [21 + (x % 8) for x in range(w)] for t in rows]
    for cx, cy in ((2, 1), (11, 2), (19, 0), (27, 1)):
        grid[cy][cx] = TILE['cloud_l']
        grid[cy][cx + 1] = TILE['cloud_r']
    data = [t + 1 for row in grid for t in row]
    # lines 0-111 (the sky) drift slowly with parallax entry 0, the hills
    # below them follow the camera faster with entry 1
    layer = {'type': 'tilelayer', 'id': 1, 'name': 'Sky and hills', 'width': w, 'height': h, 'x': 0, 'y': 0,
             'opacity': 1, 'visible': True,
             'properties': [prop('type', 'hscroll'), prop('parallax', 0), prop('lines', '112:0,144:1')],
             'data': data}
    return map_json(w, h, [layer])


class Level:
    """An act laid out left to right as runs of terrain. `s` is the row of
    the ground's surface tile; objects are placed in pixels."""

    def __init__(self, w, h, ground):
        self.w, self.h = w, h
        self.cells = [[None] * w for _ in range(h)]
        self.objects = []
        self.x = 1
        self.s = ground
        # walls at both edges keep the player inside the act
        for y in range(h):
            self.cells[y][0] = TILE['stone']
            self.cells[y][w - 1] = TILE['stone']

    def put(self, x, y, t):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.cells[y][x] = t

    def column(self, x, top_tile, top_row):
        self.put(x, top_row, top_tile)
        for y in range(top_row + 1, self.h):
            self.put(x, y, TILE['soil'])

    def flat(self, n, deco=()):
        for i in range(n):
            self.column(self.x, TILE['grass'], self.s)
            if i in deco:
                self.put(self.x, self.s - 1, TILE['flower'] if (self.x % 3) else TILE['tuft'])
            self.x += 1

    def up45(self, n):
        for _ in range(n):
            self.column(self.x, TILE['up45'], self.s - 1)
            self.s -= 1
            self.x += 1

    def down45(self, n):
        for _ in range(n):
            self.column(self.x, TILE['down45'], self.s)
            self.s += 1
            self.x += 1

    def ramp_up(self, n):
        for _ in range(n):
            self.column(self.x, TILE['ramp_up_lo'], self.s - 1)
            self.column(self.x + 1, TILE['ramp_up_hi'], self.s - 1)
            self.s -= 1
            self.x += 2

    def ramp_down(self, n):
        for _ in range(n):
            self.column(self.x, TILE['ramp_down_hi'], self.s)
            self.column(self.x + 1, TILE['ramp_down_lo'], self.s)
            self.s += 1
            self.x += 2

    def step(self, dy):
        """A cliff: the next run starts dy rows higher (negative: lower)."""
        self.s -= dy

    def blocks(self, at, height, width=1):
        """Stone blocks standing on the ground `at` columns back from here."""
        for i in range(width):
            for k in range(height):
                self.put(self.x - at + i, self.s - 1 - k, TILE['stone'])

    def ledge(self, x, row, n):
        for i in range(n):
            self.put(x + i, row, TILE['ledge'])

    def obj(self, kind, x, y, prop_value=0):
        o = {'id': len(self.objects) + 1, 'name': '', 'type': kind, 'x': x, 'y': y, 'width': 0, 'height': 0,
             'rotation': 0, 'visible': True, 'point': True}
        if prop_value:
            o['properties'] = [prop('property', prop_value)]
        self.objects.append(o)

    def ground_y(self):
        return self.s * 16

    def gems(self, col, n, row_y, arc=0):
        for i in range(n):
            lift = int(round(arc * math.sin(math.pi * (i + 0.5) / n))) if arc else 0
            self.obj('Gem', col * 16 + i * 20 + 8, row_y - lift)

    def json(self):
        data = [0 if c is None else c + 1 for row in self.cells for c in row]
        ground = {'type': 'tilelayer', 'id': 1, 'name': 'Ground', 'width': self.w, 'height': self.h, 'x': 0,
                  'y': 0, 'opacity': 1, 'visible': True, 'properties': [prop('plane', 'low')], 'data': data}
        objects = {'type': 'objectgroup', 'id': 2, 'name': 'Objects', 'draworder': 'topdown', 'x': 0, 'y': 0,
                   'opacity': 1, 'visible': True, 'objects': self.objects}
        return map_json(self.w, self.h, [ground, objects])


def act1(extra_objects=False):
    lv = Level(128, 16, 12)
    lv.obj('Player', 48, lv.ground_y() - 16)
    lv.obj('HUD', 200, 120)
    lv.flat(18, deco=(4, 9, 15))
    lv.gems(8, 5, lv.ground_y() - 24)
    lv.up45(4)
    lv.flat(6, deco=(2,))
    lv.gems(lv.x - 6, 4, lv.ground_y() - 24)
    lv.down45(4)
    lv.flat(8, deco=(1,))
    lv.ledge(lv.x - 5, 8, 4)
    lv.gems(lv.x - 5, 3, 8 * 16 - 16)
    lv.ramp_up(4)
    lv.flat(5, deco=(3,))
    lv.step(-4)
    lv.flat(12, deco=(9,))
    lv.blocks(6, 2, 2)
    lv.gems(lv.x - 8, 4, lv.ground_y() - 56, arc=16)
    lv.flat(10)
    lv.obj('Spring', (lv.x - 6) * 16, lv.ground_y())
    lv.step(6)
    lv.flat(18, deco=(5, 11))
    lv.gems(lv.x - 14, 6, lv.ground_y() - 24)
    lv.down45(6)
    lv.flat(lv.w - 1 - lv.x, deco=(3, 8, 20))
    lv.obj('Goal', 112 * 16, lv.ground_y())
    if extra_objects:
        # the tutorial's balloons, over the first hill and the stone blocks
        lv.obj('Balloon', 26 * 16, 100)
        lv.obj('Balloon', 62 * 16, 120, 1)
    return lv


def act2():
    lv = Level(128, 16, 11)
    lv.obj('Player', 48, lv.ground_y() - 16)
    lv.obj('HUD', 200, 120)
    lv.flat(10, deco=(3, 7))
    lv.down45(3)
    lv.flat(8)
    lv.gems(lv.x - 7, 5, lv.ground_y() - 24)
    lv.up45(3)
    lv.flat(4)
    lv.ramp_up(3)
    lv.flat(4, deco=(1,))
    lv.ramp_down(3)
    lv.flat(14, deco=(12,))
    lv.blocks(10, 1)
    lv.blocks(5, 2)
    lv.ledge(lv.x - 12, 7, 5)
    lv.gems(lv.x - 12, 4, 7 * 16 - 16)
    lv.flat(9)
    lv.obj('Spring', (lv.x - 5) * 16, lv.ground_y(), 1)
    lv.step(5)
    lv.flat(16, deco=(4, 10))
    lv.gems(lv.x - 13, 5, lv.ground_y() - 24)
    lv.ramp_down(5)
    lv.flat(lv.w - 1 - lv.x, deco=(2, 9, 14))
    lv.obj('Goal', 114 * 16, lv.ground_y())
    return lv


def act3():
    """The tutorial's new act: a valley, a hill and a long way down, with
    nothing that needs a jump, and a balloon over the valley."""
    lv = Level(96, 16, 10)
    lv.obj('Player', 48, lv.ground_y() - 16)
    lv.obj('HUD', 200, 120)
    lv.flat(8, deco=(5,))
    lv.ramp_down(3)
    lv.flat(10, deco=(2, 7))
    lv.gems(lv.x - 9, 5, lv.ground_y() - 24)
    lv.obj('Balloon', (lv.x - 5) * 16, lv.ground_y() - 96, 1)
    lv.up45(3)
    lv.flat(6)
    lv.gems(lv.x - 6, 4, lv.ground_y() - 40, arc=16)
    lv.ramp_up(2)
    lv.flat(8, deco=(3,))
    lv.down45(4)
    lv.flat(lv.w - 1 - lv.x, deco=(4, 10, 16))
    lv.obj('Goal', 84 * 16, lv.ground_y())
    return lv


# ---- sound ------------------------------------------------------------------

RATE = 11025


def write_wav8(path, samples):
    """8-bit unsigned mono: the effects are short and this keeps them tiny."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples))


def square(phase, duty=0.5):
    return 1.0 if (phase % 1.0) < duty else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def sweep(seconds, f0, f1, wave_fn, vol, decay=0.0):
    out, phase = [], 0.0
    n = int(RATE * seconds)
    for i in range(n):
        t = i / n
        phase += (f0 + (f1 - f0) * t) / RATE
        env = (1 - t) ** decay if decay else 1.0
        out.append(vol * env * wave_fn(phase))
    return out


def build_sounds(folder):
    write_wav8(os.path.join(folder, 'Jump.wav'), sweep(0.14, 330, 880, square, 0.35, 1.5))
    write_wav8(os.path.join(folder, 'Collect.wav'),
               sweep(0.05, 1319, 1319, square, 0.3) + sweep(0.14, 1760, 1760, square, 0.3, 2))
    wobble = []
    n = int(RATE * 0.3)
    phase = 0.0
    for i in range(n):
        t = i / n
        f = 200 + 600 * t + 60 * math.sin(2 * math.pi * 18 * i / RATE)
        phase += f / RATE
        wobble.append(0.5 * (1 - t) * math.sin(2 * math.pi * phase))
    write_wav8(os.path.join(folder, 'Spring.wav'), wobble)
    notes = []
    for i, f in enumerate((523.25, 659.25, 783.99, 1046.5)):
        notes += sweep(0.25 if i == 3 else 0.08, f, f, triangle, 0.5, 2 if i == 3 else 0)
    write_wav8(os.path.join(folder, 'Goal.wav'), notes)


NOTE = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def freq(n):
    semis = NOTE[n[0]]
    rest = n[1:]
    while rest and rest[0] in '#b':
        semis += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    return 440.0 * 2 ** ((12 * (int(rest) + 1) + semis - 69) / 12)


def parse(score):
    return [(tok.split(':')[0], float(tok.split(':')[1])) for tok in score.split()]


def render_voice(notes, beat, fn, vol, release):
    out = []
    for n, beats in notes:
        length = int(RATE * beats * beat)
        if n == '-':
            out += [0.0] * length
            continue
        phase = 0.0
        f = freq(n)
        for i in range(length):
            phase += f / RATE
            t = i / length
            env = min(1.0, i / 40.0) * (1.0 - release * t)
            out.append(vol * env * fn(phase))
    return out


def render_drums(pattern, beat, bars):
    rng = random.Random(7)
    out = []
    step = int(RATE * beat / 2)
    for _ in range(bars):
        for hit in pattern:
            for i in range(step):
                t = i / step
                if hit == 'K':
                    out.append(0.6 * (1 - t) ** 3 * math.sin(2 * math.pi * (90 - 50 * t) * i / RATE))
                elif hit == 'S':
                    out.append(0.3 * (1 - t) ** 4 * rng.uniform(-1, 1))
                elif hit == 'H':
                    out.append(0.12 * (1 - t) ** 8 * rng.uniform(-1, 1))
                else:
                    out.append(0.0)
    return out


def build_track(path, bpm, lead, bass, drums, bars):
    beat = 60.0 / bpm
    voices = [render_voice(parse(lead), beat, lambda p: square(p, 0.25), 0.22, 0.6),
              render_voice(parse(bass), beat, triangle, 0.45, 0.3),
              render_drums(drums, beat, bars)]
    n = min(len(v) for v in voices)
    mix = [sum(v[i] for v in voices) for i in range(n)]
    peak = max(abs(s) for s in mix) or 1.0
    tmp = tempfile.mkdtemp()
    src = os.path.join(tmp, 'music.wav')
    with wave.open(src, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', int(28000 * s / peak)) for s in mix))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(['oggenc', '-Q', '-q', '-1', '--serial', '11', '-o', path, src], check=True)
    os.remove(src)
    os.rmdir(tmp)


THEME_LEAD = ' '.join([
    'C5:1 E5:0.5 G5:0.5 A5:1 G5:1',
    'E5:0.5 D5:0.5 C5:1 D5:2',
    'F5:1 A5:0.5 C6:0.5 B5:1 A5:1',
    'G5:3 -:1',
    'C5:1 E5:0.5 G5:0.5 A5:1 C6:1',
    'B5:0.5 A5:0.5 G5:1 E5:2',
    'F5:0.5 G5:0.5 A5:0.5 B5:0.5 C6:1 D6:1',
    'C6:3 -:1',
])
THEME_BASS = ' '.join([
    'C3:1 G3:1 C3:1 G3:1', 'G2:1 D3:1 G2:1 D3:1', 'F2:1 C3:1 F2:1 C3:1', 'G2:1 D3:1 G2:1 B2:1',
    'C3:1 G3:1 C3:1 G3:1', 'A2:1 E3:1 A2:1 E3:1', 'F2:1 C3:1 G2:1 D3:1', 'C3:1 G2:1 C3:2',
])

EVENING_LEAD = ' '.join([
    'A4:1.5 C5:0.5 E5:1 D5:1',
    'C5:1 B4:1 A4:2',
    'F4:1.5 A4:0.5 C5:1 B4:1',
    'G#4:2 E4:2',
])
EVENING_BASS = ' '.join(['A2:2 E2:2', 'A2:2 E2:2', 'F2:2 C3:2', 'E2:2 E2:2'])


def build_music():
    build_track(os.path.join(GAME, 'music', 'Theme.ogg'), 144, THEME_LEAD, THEME_BASS,
                ['K', 'H', 'S', 'H', 'K', 'K', 'S', 'H'], 8)
    build_track(os.path.join(TUTORIAL, 'step-3', 'music', 'Evening.ogg'), 96, EVENING_LEAD, EVENING_BASS,
                ['K', '-', 'H', '-', 'S', '-', 'H', 'H'], 4)


# ---- the tutorial's pictures ------------------------------------------------

def build_balloon(path):
    sheet = Canvas(64, 32)
    for i, (light, mid, dark) in enumerate(((C['RED_L'], C['RED'], C['RED_D']),
                                            (C['GEM_L'], C['GEM'], C['GEM_D']))):
        cv = Canvas(16, 32)
        cv.ellipse(8, 9, 7, 8, shade3(light, mid, dark))
        cv.put(5, 5, C['WHITE'])
        cv.polygon([(6, 17), (10, 17), (8, 19)], dark)
        for y in range(19, 31):
            cv.put(8 + (1 if (y // 3) % 2 else 0), y, C['GREY_L'])
        cv.outline(C['OUT'], keep=(C['GREY_L'],))
        sheet.blit(cv, i * 16, 0)
    # the pop: a ring of bits
    pop = Canvas(32, 32)
    for k in range(8):
        a = k * math.pi / 4
        x, y = 16 + 10 * math.cos(a), 12 + 10 * math.sin(a)
        pop.rect(int(x), int(y), 2, 2, C['WHITE'] if k % 2 else C['RED_L'])
    sheet.blit(pop, 32, 0)
    sheet.save(path)


# ---- assembly ---------------------------------------------------------------

def main():
    pal = os.path.join(GAME, 'palettes', 'Master.png')
    write_png_rgb(pal, 16, 16, PALETTE)
    build_hero(os.path.join(GAME, 'sprites', 'Game', 'Hero.png'))
    build_objects(os.path.join(GAME, 'sprites', 'Game', 'Objects.png'))
    build_hud(os.path.join(GAME, 'sprites', 'Game', 'HUD.png'))
    build_font(os.path.join(GAME, 'sprites', 'Game', 'Font.png'))
    stage = os.path.join(GAME, 'stages', 'Valley')
    build_tiles(stage)
    write_text(os.path.join(stage, 'background.tmj'), background_map())
    write_text(os.path.join(stage, 'Act1.tmj'), act1().json())
    write_text(os.path.join(stage, 'Act2.tmj'), act2().json())
    build_sounds(os.path.join(GAME, 'sounds'))

    build_balloon(os.path.join(TUTORIAL, 'step-1', 'sprites', 'Game', 'Balloon.png'))
    write_text(os.path.join(TUTORIAL, 'step-1', 'stages', 'Valley', 'Act1.tmj'), act1(extra_objects=True).json())
    write_text(os.path.join(TUTORIAL, 'step-2', 'stages', 'Valley', 'Act3.tmj'), act3().json())
    build_music()


if __name__ == '__main__':
    sys.exit(main())
