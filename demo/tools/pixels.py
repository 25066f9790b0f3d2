"""Small indexed-pixel canvas and the demo's palette.

Every picture of the demo is drawn here from code: shapes are filled with
palette indices, shaded by a light from the upper left, and outlined. Index 0
is transparent everywhere (the engine's colour key).
"""

import math

from PIL import Image

# ---- palette -----------------------------------------------------------------
# 0-95 are the game-wide colours (sprites, HUD, fonts); 96-127 belong to the
# stage (tiles and backgrounds) and are replaced per stage folder.

PALETTE = [(0, 0, 0)] * 256


def _set(start, colours):
    for i, c in enumerate(colours):
        PALETTE[start + i] = c


# greys and outline
OUT, WHITE, GREY_L, GREY_M, GREY_D, INK = 1, 2, 3, 4, 5, 6
_set(1, [(24, 20, 40), (248, 248, 248), (200, 200, 208), (144, 144, 160), (88, 88, 104), (40, 40, 56)])

# the player, a kestrel
BR_D, BR, BR_L, CREAM, HEAD_D, HEAD, HEAD_L, BEAK, BEAK_D, SCARF, SCARF_L = range(16, 27)
_set(16, [(112, 56, 28), (184, 104, 48), (232, 152, 72), (248, 212, 152), (56, 80, 144), (96, 128, 200),
          (156, 182, 232), (248, 204, 48), (196, 132, 16), (200, 40, 48), (248, 96, 80)])

# objects
GOLD_D, GOLD, GOLD_L, GOLD_H = 32, 33, 34, 35
RED_D, RED, YEL, METAL = 36, 37, 38, 39
PUR_D, PUR, PUR_L = 40, 41, 42
GRN, GRN_L, BLU, BLU_L = 44, 45, 46, 47
_set(32, [(168, 100, 0), (232, 168, 24), (255, 224, 96), (255, 252, 208), (148, 20, 32), (224, 52, 52),
          (244, 204, 48), (180, 184, 200), (72, 32, 104), (132, 68, 172), (188, 124, 228), (0, 0, 0),
          (40, 152, 72), (124, 220, 120), (44, 92, 200), (112, 168, 248)])

# logo and title gradient
LOGO = list(range(48, 56))
_set(48, [(255, 244, 140), (255, 212, 80), (250, 172, 44), (236, 124, 28), (204, 76, 20), (148, 40, 16),
          (92, 24, 24), (255, 255, 255)])
# HUD blue
HUD_D, HUD, HUD_L = 56, 57, 58
_set(56, [(20, 36, 112), (48, 84, 200), (120, 164, 255)])

# stage colours 96-127, named by role
SKY = list(range(96, 101))
MNT_D, MNT, MNT_L, SNOW = 101, 102, 103, 104
HILL_D, HILL, HILL_L = 105, 106, 107
CLOUD, CLOUD_S, CLOUD_D = 108, 109, 110
GR_D, GR, GR_L, GR_H = 111, 112, 113, 114
DT_D, DT, DT_L, DT_H = 115, 116, 117, 118
RK_D, RK, RK_L, RK_H = 119, 120, 121, 122
T_OUT = 123
WOOD_D, WOOD, WOOD_L = 124, 125, 126

DAY = [(56, 104, 200), (72, 128, 216), (96, 152, 232), (128, 184, 240), (168, 212, 248),
       (88, 112, 168), (112, 140, 192), (150, 176, 216), (232, 240, 248),
       (32, 96, 64), (48, 128, 80), (80, 160, 96),
       (248, 248, 255), (208, 224, 240), (176, 196, 224),
       (24, 112, 40), (56, 168, 56), (128, 216, 80), (192, 240, 120),
       (96, 56, 32), (144, 88, 48), (184, 120, 72), (216, 160, 104),
       (72, 72, 88), (112, 112, 128), (160, 160, 176), (200, 200, 216),
       (32, 24, 24), (96, 60, 28), (148, 96, 44), (196, 140, 76), (255, 255, 255)]

# the bonus stage's evening: same roles, other colours
DUSK = [(40, 24, 88), (72, 40, 120), (128, 56, 136), (200, 88, 128), (248, 152, 112),
        (56, 40, 96), (84, 60, 128), (120, 88, 160), (236, 200, 220),
        (28, 56, 72), (40, 80, 96), (64, 112, 120),
        (255, 220, 200), (236, 168, 168), (184, 120, 150),
        (32, 96, 88), (48, 144, 112), (104, 200, 144), (180, 236, 176),
        (72, 40, 48), (112, 64, 72), (152, 96, 96), (196, 136, 128),
        (64, 56, 96), (96, 88, 136), (136, 128, 176), (184, 176, 216),
        (24, 16, 32), (88, 52, 40), (136, 88, 56), (184, 132, 88), (255, 255, 255)]

_set(96, DAY)


def stage_palette(colours):
    pal = list(PALETTE)
    for i, c in enumerate(colours):
        pal[96 + i] = c
    return pal


# ---- canvas ------------------------------------------------------------------

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return 0

    def put(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                self.put(x, y, c)

    def fill(self, inside, ramp, light=(-0.6, -0.8), x0=0, y0=0, x1=None, y1=None, dither=True):
        """Fills every pixel where inside(x, y) returns a (nx, ny) surface
        normal hint (or True), shading along the ramp dark -> light."""
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                r = inside(x + 0.5, y + 0.5)
                if r is None or r is False:
                    continue
                if r is True:
                    self.put(x, y, ramp[len(ramp) // 2])
                    continue
                nx, ny = r
                d = nx * light[0] + ny * light[1]  # -1 .. 1
                t = (d + 1) / 2 * (len(ramp) - 1)
                if dither and ((x + y) & 1):
                    t += 0.35
                i = max(0, min(len(ramp) - 1, int(t)))
                self.put(x, y, ramp[i])

    def ellipse(self, cx, cy, rx, ry, ramp, **kw):
        def inside(x, y):
            dx, dy = (x - cx) / rx, (y - cy) / ry
            if dx * dx + dy * dy > 1:
                return None
            return (dx, dy)
        self.fill(inside, ramp, x0=cx - rx - 1, y0=cy - ry - 1, x1=cx + rx + 2, y1=cy + ry + 2, **kw)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for oy in range(width):
                for ox in range(width):
                    self.put(x + ox - width // 2, y + oy - width // 2, c)

    def outline(self, colour=OUT, x0=0, y0=0, x1=None, y1=None):
        """Gives every shape a one-pixel outline on its outside."""
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        marks = []
        for y in range(y0, y1):
            for x in range(x0, x1):
                if self.get(x, y) != 0:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if x0 <= nx < x1 and y0 <= ny < y1 and self.get(nx, ny) not in (0, colour):
                        marks.append((x, y))
                        break
        for x, y in marks:
            self.put(x, y, colour)

    def blit(self, other, dx, dy, flip=False):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y * other.w + x]
                if c:
                    self.put(dx + (other.w - 1 - x if flip else x), dy + y, c)

    def save(self, path, palette=None):
        img = Image.new("P", (self.w, self.h))
        flat = []
        for c in (palette or PALETTE):
            flat.extend(c)
        img.putpalette(flat)
        img.putdata(bytes(self.px))
        # index 0 is the colour key: mark it transparent for viewers
        img.save(path, transparency=0)


def rotate_point(x, y, cx, cy, ang):
    s, c = math.sin(ang), math.cos(ang)
    x, y = x - cx, y - cy
    return cx + x * c - y * s, cy + x * s + y * c


# ---- a 5x7 pixel font for titles and labels -----------------------------------

FONT5 = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'J': ["00111", "00001", "00001", "00001", "10001", "10001", "01110"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    '0': ["01110", "10011", "10101", "10101", "10101", "11001", "01110"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '3': ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    '4': ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    '5': ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    '6': ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    '7': ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    '8': ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    '9': ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    '[': ["01110", "01000", "01000", "01000", "01000", "01000", "01110"],
    ']': ["01110", "00010", "00010", "00010", "00010", "00010", "01110"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    '!': ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    ':': ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
    '>': ["01000", "00100", "00010", "00001", "00010", "00100", "01000"],
    ' ': ["00000"] * 7,
}


def glyph_mask(ch, scale=1):
    rows = FONT5.get(ch.upper(), FONT5[' '])
    out = []
    for r in rows:
        for _ in range(scale):
            out.append([c == '1' for c in r for _ in range(scale)])
    return out


def draw_text(cv, x, y, text, ramp, scale=1, spacing=1, shadow=True):
    """Draws text with a vertical gradient and a dark outline."""
    cx = x
    for ch in text:
        m = glyph_mask(ch, scale)
        h = len(m)
        for gy, row in enumerate(m):
            for gx, on in enumerate(row):
                if on:
                    i = min(len(ramp) - 1, gy * len(ramp) // h)
                    cv.put(cx + gx, y + gy, ramp[i])
        cx += 5 * scale + spacing
    return cx
