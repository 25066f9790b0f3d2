"""Draws every picture of the demo: the stage tileset (foreground, loop,
parallax backgrounds), the player's sprite sheet, the object sheet, the HUD and
title-card sheet, the menu font and the title logo.

    gen_art.py OUTDIR

Writes indexed PNGs (on the demo's palette) and tiles.json, the tile numbers
the map generator places.
"""

import json
import math
import os
import sys

import pixels as P
from pixels import Canvas

T = 16  # tile size


# ---- tiles -------------------------------------------------------------------

class TileSet:
    def __init__(self):
        self.tiles = []     # bytes per tile
        self.index = {}     # bytes -> tile number
        self.names = {}

    def add(self, cv, name=None):
        key = bytes(cv.px)
        n = self.index.get(key)
        if n is None:
            n = len(self.tiles)
            self.tiles.append(key)
            self.index[key] = n
        if name:
            self.names[name] = n
        return n

    def cut(self, big, name):
        """Cuts a picture into tiles; returns the grid of tile numbers."""
        grid = []
        for ty in range(big.h // T):
            row = []
            for tx in range(big.w // T):
                cv = Canvas(T, T)
                for y in range(T):
                    for x in range(T):
                        cv.px[y * T + x] = big.get(tx * T + x, ty * T + y)
                row.append(self.add(cv))
            grid.append(row)
        self.names[name] = grid
        return grid

    def save(self, path, palette):
        cols = 16
        rows = (len(self.tiles) + cols - 1) // cols
        cv = Canvas(cols * T, rows * T)
        for n, data in enumerate(self.tiles):
            ox, oy = (n % cols) * T, (n // cols) * T
            for y in range(T):
                for x in range(T):
                    cv.put(ox + x, oy + y, data[y * T + x])
        cv.save(path, palette)


def hash2(x, y, s=0):
    h = (x * 374761393 + y * 668265263 + s * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFF


def ground_pixel(x, y, depth):
    """Colour of solid ground at world pixel (x, y), depth pixels below its
    surface: a grass cap over checkered earth."""
    if depth < 0:
        return 0
    if depth < 5:
        # grass: blades in lighter shades near the top, jagged lower edge
        edge = 4 + (hash2(x, 0, 7) & 1)
        if depth < edge:
            if depth == 0:
                return P.GR_H if (x & 3) else P.GR_L
            return P.GR_L if depth == 1 else (P.GR if depth < 3 else P.GR_D)
    if depth < 6:
        return P.DT_D
    checker = ((x >> 3) + (y >> 3)) & 1
    base = [P.DT, P.DT_L] if checker else [P.DT_D, P.DT]
    c = base[1] if hash2(x, y, 3) > 40 else base[0]
    # soft highlight on each check's upper-left pixel rows
    if (x & 7) == 0 or (y & 7) == 0:
        c = base[0]
    return c


def slope_tile(h_of_x, world_x=0, world_y=0):
    cv = Canvas(T, T)
    for x in range(T):
        h = h_of_x(x)
        for y in range(T):
            if y >= h:
                cv.put(x, y, ground_pixel(world_x + x, world_y + y, y - int(math.ceil(h))))
    return cv


def rock_tile(seed=0):
    cv = Canvas(T, T)
    for y in range(T):
        for x in range(T):
            # two bricks per row pair, offset every second row
            row = y // 8
            bx = (x + (4 if row & 1 else 0)) % 8
            by = y % 8
            if bx == 0 or by == 0:
                c = P.RK_D
            elif bx == 1 or by == 1:
                c = P.RK_H
            elif bx == 7 or by == 7:
                c = P.RK
            else:
                c = P.RK_L if hash2(x, y, seed) > 60 else P.RK
            cv.put(x, y, c)
    return cv


def platform_tile(kind):
    """A wooden plank bridge piece: top-solid, 8 pixels thick."""
    cv = Canvas(T, T)
    for y in range(8):
        for x in range(T):
            if y == 0:
                c = P.WOOD_L
            elif y == 7:
                c = P.T_OUT
            elif y == 6:
                c = P.WOOD_D
            else:
                c = P.WOOD if (x % 8) not in (0,) else P.WOOD_D
            if kind == 'l' and x == 0 or kind == 'r' and x == 15:
                c = P.T_OUT
            cv.put(x, y, c)
    # rope posts
    if kind == 'l':
        cv.rect(2, 8, 4, 14, P.WOOD_D)
    if kind == 'r':
        cv.rect(12, 8, 14, 14, P.WOOD_D)
    return cv


def ceiling_tile():
    cv = Canvas(T, T)
    for y in range(T):
        for x in range(T):
            c = ground_pixel(x, y + 8, 8)
            if y >= 12:
                c = P.RK_L if y == 12 else (P.RK if y < 15 else P.T_OUT)
            cv.put(x, y, c)
    return cv


def build_tiles():
    ts = TileSet()
    ts.add(Canvas(T, T), 'empty')
    # flat ground: the surface row is the tile's top
    for i in range(4):
        cv = Canvas(T, T)
        for y in range(T):
            for x in range(T):
                cv.put(x, y, ground_pixel(x + i * 16, y, y))
        ts.add(cv, 'grass%d' % i)
    for i in range(4):
        cv = Canvas(T, T)
        for y in range(T):
            for x in range(T):
                cv.put(x, y, ground_pixel(x + i * 16, y + 16, 16 + y))
        ts.add(cv, 'dirt%d' % i)
    # gentle slopes, two tiles per 8-pixel rise
    ts.add(slope_tile(lambda x: 15.5 - x / 2), 'gentle_up_lo')
    ts.add(slope_tile(lambda x: 7.5 - x / 2), 'gentle_up_hi')
    ts.add(slope_tile(lambda x: 8 + x / 2), 'gentle_dn_lo')
    ts.add(slope_tile(lambda x: x / 2), 'gentle_dn_hi')
    # 45 degree slopes
    ts.add(slope_tile(lambda x: 15 - x), 'steep_up')
    ts.add(slope_tile(lambda x: x), 'steep_dn')
    # the earth under a slope tile has no grass
    for i in range(2):
        cv = Canvas(T, T)
        for y in range(T):
            for x in range(T):
                cv.put(x, y, ground_pixel(x + i * 16, y + 16, 16 + y))
        ts.add(cv, 'under%d' % i)
    ts.add(rock_tile(1), 'rock')
    ts.add(rock_tile(2), 'rock2')
    ts.add(platform_tile('l'), 'bridge_l')
    ts.add(platform_tile('m'), 'bridge_m')
    ts.add(platform_tile('r'), 'bridge_r')
    ts.add(ceiling_tile(), 'ceiling')
    # decoration: flowers and bushes in front of or behind the player
    for i, col in enumerate([P.RED, P.YEL, P.BLU_L]):
        cv = Canvas(T, T)
        for k in range(3):
            x = 3 + k * 5
            cv.line(x, 15, x, 9 - (k & 1) * 2, P.GR_D)
            cv.ellipse(x, 8 - (k & 1) * 2, 2, 2, [col, col, P.WHITE], dither=False)
        cv.outline(P.T_OUT)
        ts.add(cv, 'flower%d' % i)
    bush = Canvas(32, 16)
    for cx, cy, r in ((8, 10, 7), (16, 7, 8), (24, 10, 7)):
        bush.ellipse(cx, cy, r, r, [P.GR_D, P.GR, P.GR_L, P.GR_H])
    bush.rect(0, 15, 32, 16, 0)
    bush.outline(P.T_OUT)
    ts.cut(bush, 'bush')
    build_loop(ts)
    build_backgrounds(ts)
    return ts


LOOP_R_IN = 112
LOOP_R_OUT = 128


def build_loop(ts):
    """A full loop of 16 x 16 tiles whose inner surface can be run round;
    its bottom rests on ground whose surface is the loop's lowest row."""
    size = 256
    cv = Canvas(size, size)
    cx, cy = 128, 128
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(dx, dy)
            if y >= 240:
                cv.put(x, y, ground_pixel(x, y, y - 240))
            elif LOOP_R_IN <= r < LOOP_R_OUT:
                d = r - LOOP_R_IN  # depth below the running surface
                if d < 4:
                    c = [P.GR_H, P.GR_L, P.GR, P.GR_D][int(d)]
                elif d < 5:
                    c = P.DT_D
                elif d > 14:
                    c = P.T_OUT
                else:
                    ang = math.atan2(dy, dx)
                    band = int((ang + math.pi) / (2 * math.pi) * 48)
                    c = [P.RK, P.RK_L][band & 1] if int(d) != 10 else P.RK_D
                cv.put(x, y, c)
    ts.cut(cv, 'loop')


def build_backgrounds(ts):
    # far layer: sky with clouds above, mountains below; 512 x 256
    far = Canvas(512, 256)
    bands = [(0, 0), (28, 1), (56, 2), (84, 3), (128, 4)]
    for y in range(256):
        idx = 0
        for start, i in bands:
            if y >= start:
                idx = i
        c = P.SKY[idx]
        for x in range(512):
            # dithered seam between bands
            nxt = [b for b in bands if b[0] > y]
            if nxt and nxt[0][0] - y <= 2 and (x + y) & 1:
                c2 = P.SKY[nxt[0][1]]
            else:
                c2 = c
            far.put(x, y, c2)
    # clouds in two auto-scrolling bands: lines 0-39 and 40-63
    for k, (cx, cy, w) in enumerate([(40, 20, 30), (150, 52, 18), (260, 18, 34), (380, 54, 20), (470, 24, 22)]):
        for j in range(5):
            ox = cx + (j - 2) * w * 0.45
            oy = cy - (2 - abs(j - 2)) * w * 0.12
            r = w * (0.5 - abs(j - 2) * 0.08)
            far.ellipse(ox, oy, r, r * 0.7, [P.CLOUD_D, P.CLOUD_S, P.CLOUD, P.CLOUD])
        far.rect(cx - w * 1.2, cy + w * 0.25, cx + w * 1.2, cy + w * 0.6, 0)
    # repaint the cut sky under clouds (the cuts reach a few lines below the
    # cloud bands, so the whole sky is swept)
    for y in range(128):
        for x in range(512):
            if far.get(x, y) == 0:
                idx = 0
                for start, i in bands:
                    if y >= start:
                        idx = i
                far.put(x, y, P.SKY[idx])
    # mountains: two ridges from summed sines, seamless over 512 pixels
    for x in range(512):
        a = x / 512 * 2 * math.pi
        h1 = 104 + 20 * math.sin(a * 3 + 1) + 12 * math.sin(a * 7) + 6 * math.sin(a * 13 + 2)
        h2 = 150 + 12 * math.sin(a * 5 + 3) + 6 * math.sin(a * 11 + 1)
        for y in range(int(h1), 256):
            slope = math.cos(a * 3 + 1) * 66 + math.cos(a * 7) * 84
            c = P.MNT_L if slope > 20 else (P.MNT if slope > -40 else P.MNT_D)
            if y < h1 + 6 and h1 < 94:
                c = P.SNOW
            if y == int(h1):
                c = P.MNT_D
            far.put(x, y, c)
        for y in range(int(h2), 256):
            far.put(x, y, P.HILL_D if y > h2 + 1 else P.MNT_D)
    ts.cut(far, 'bg_far')
    # near layer: rolling hills with bushes, transparent above; 512 x 128
    near = Canvas(512, 128)
    for x in range(512):
        a = x / 512 * 2 * math.pi
        h = 36 + 14 * math.sin(a * 4) + 8 * math.sin(a * 9 + 1)
        for y in range(int(h), 128):
            d = y - h
            stripe = int((y + 6 * math.sin(x / 24)) / 10) & 1
            c = P.HILL_L if d < 3 else (P.HILL if stripe else P.HILL_D)
            near.put(x, y, c)
    near.outline(P.HILL_D)
    ts.cut(near, 'bg_near')


# ---- the player ---------------------------------------------------------------

CELL = 48
OX, OY = 24, 26  # drawing origin inside a cell (the player's position)


def tri(cv, pts, c):
    (x0, y0), (x1, y1), (x2, y2) = pts
    minx, maxx = int(min(x0, x1, x2)), int(max(x0, x1, x2)) + 1
    miny, maxy = int(min(y0, y1, y2)), int(max(y0, y1, y2)) + 1

    def side(ax, ay, bx, by, px, py):
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax)
    for y in range(miny, maxy):
        for x in range(minx, maxx):
            px, py = x + 0.5, y + 0.5
            s0 = side(x0, y0, x1, y1, px, py)
            s1 = side(x1, y1, x2, y2, px, py)
            s2 = side(x2, y2, x0, y0, px, py)
            if (s0 >= 0 and s1 >= 0 and s2 >= 0) or (s0 <= 0 and s1 <= 0 and s2 <= 0):
                cv.put(x, y, c)


def bird(pose, phase=0.0):
    """One frame of the kestrel, facing right, in a 48 x 48 cell."""
    cv = Canvas(CELL, CELL)
    bob = 0
    lean = 0
    crouch = pose == 'down'
    if pose in ('walk', 'run', 'dash'):
        bob = -abs(math.sin(phase * math.pi * 2)) * (1 if pose == 'walk' else 2)
    if pose == 'skid':
        lean = -3
    if pose == 'run' or pose == 'dash':
        lean = 2
    by = 33 + bob + (3 if crouch else 0)
    bx = 22 + lean
    # tail
    tri(cv, [(bx - 6, by - 2), (bx - 16, by + 7 + (pose == 'run') * -4), (bx - 4, by + 6)], P.BR_D)
    # legs and feet
    if pose in ('run', 'dash'):
        # legs a blur wheel
        for k in range(8):
            a = phase * math.pi * 2 + k * math.pi / 4
            cv.line(bx + 2, by + 8, bx + 2 + math.cos(a) * 6, by + 12 + math.sin(a) * 3, P.BEAK_D)
        cv.ellipse(bx + 2, by + 12, 7, 2.5, [P.BEAK_D, P.BEAK], dither=False)
    elif pose == 'walk':
        for k, off in ((0, 0.0), (1, 0.5)):
            s = math.sin((phase + off) * math.pi * 2)
            fx = bx + 2 + s * 5
            cv.line(bx + 1 + k * 3, by + 8, fx, 45, P.BEAK_D)
            cv.line(fx - 1, 45, fx + 3, 45, P.BEAK)
    else:
        for k in (0, 1):
            x = bx - 1 + k * 5
            top = by + 8
            cv.line(x, top, x, 45, P.BEAK_D)
            if pose == 'skid':
                cv.line(x + 1, 45, x + 5, 44, P.BEAK)
            else:
                cv.line(x - 1, 45, x + 3, 45, P.BEAK)
    # body and belly
    cv.ellipse(bx, by, 10, 11 - (2 if crouch else 0), [P.BR_D, P.BR, P.BR_L])
    cv.ellipse(bx + 3, by + 2, 6, 7 - (1 if crouch else 0), [P.BR_L, P.CREAM, P.CREAM])
    # speckles on the back
    for k in range(4):
        cv.put(bx - 6 + k * 2, by - 5 + (k & 1) * 3, P.BR_D)
    # wing
    wing_up = pose in ('hurt', 'spring', 'win')
    if wing_up:
        tri(cv, [(bx - 3, by - 4), (bx - 14, by - 18), (bx + 2, by - 6)], P.BR)
        tri(cv, [(bx - 3, by - 4), (bx - 11, by - 16), (bx - 1, by - 6)], P.BR_D)
    elif pose in ('run', 'dash'):
        tri(cv, [(bx + 2, by - 3), (bx - 16, by - 2), (bx - 2, by + 5)], P.BR_D)
        tri(cv, [(bx + 2, by - 3), (bx - 13, by - 2), (bx - 2, by + 3)], P.BR)
    else:
        flap = math.sin(phase * math.pi * 2) * 2 if pose == 'walk' else 0
        cv.ellipse(bx - 3, by + 1 + flap, 5, 7, [P.BR_D, P.BR_D, P.BR])
    # head
    hx = bx + 4 + (2 if pose == 'up' else 0)
    hy = by - 15 + (4 if crouch else 0) - (2 if pose == 'up' else 0)
    cv.ellipse(hx, hy, 8, 8, [P.HEAD_D, P.HEAD, P.HEAD_L])
    cv.ellipse(hx + 3, hy + 3, 4, 3, [P.CREAM, P.CREAM, P.WHITE], dither=False)
    # scarf, flowing back
    sy = hy + 7
    cv.rect(hx - 7, sy, hx + 6, sy + 3, P.SCARF)
    cv.rect(hx - 7, sy, hx + 6, sy + 1, P.SCARF_L)
    wave = math.sin(phase * math.pi * 2) * 2
    tri(cv, [(hx - 6, sy), (hx - 16, sy + 2 + wave), (hx - 6, sy + 4)], P.SCARF)
    # beak
    up = -3 if pose == 'up' else 0
    tri(cv, [(hx + 6, hy - 1 + up), (hx + 12, hy + 2 + up), (hx + 6, hy + 3 + up)], P.BEAK)
    tri(cv, [(hx + 6, hy + 2 + up), (hx + 11, hy + 2 + up), (hx + 6, hy + 3 + up)], P.BEAK_D)
    # eye
    ex, ey = hx + 2, hy - 3 + up
    if pose in ('hurt', 'dead'):
        cv.line(ex, ey, ex + 3, ey + 3, P.INK)
        cv.line(ex + 3, ey, ex, ey + 3, P.INK)
    elif pose == 'blink':
        cv.line(ex, ey + 2, ex + 3, ey + 2, P.INK)
    else:
        cv.rect(ex, ey, ex + 4, ey + 5, P.WHITE)
        cv.rect(ex + 2, ey + 1, ex + 4, ey + 4, P.INK)
        cv.put(ex + 2, ey + 1, P.WHITE)
    # cheek stripe, the kestrel's moustache
    cv.line(hx + 1, hy + 1, hx, hy + 5, P.HEAD_D)
    cv.outline(P.OUT)
    return cv


def ball(phase, dust=False):
    cv = Canvas(CELL, CELL)
    cx, cy, r = OX, OY + 2, 12
    rot = phase * math.pi * 2

    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d > r:
            return None
        return (dx / r, dy / r)
    cv.fill(inside, [P.BR_D, P.BR, P.BR_L], x0=cx - r - 1, y0=cy - r - 1, x1=cx + r + 2, y1=cy + r + 2)
    # swirl of head colour and scarf round the ball, turning with the phase
    for k in range(3):
        a0 = rot + k * 2 * math.pi / 3
        for t in range(14):
            a = a0 + t * 0.09
            rr = r - 2 - t * 0.55
            x, y = cx + math.cos(a) * rr, cy + math.sin(a) * rr
            cv.put(x, y, P.HEAD if k else P.SCARF)
            cv.put(x + 1, y, P.HEAD_L if k else P.SCARF_L)
    # the beak peeking out, so the spin reads
    a = rot
    tri(cv, [(cx + math.cos(a) * 9, cy + math.sin(a) * 9),
             (cx + math.cos(a + 0.25) * 15, cy + math.sin(a + 0.25) * 15),
             (cx + math.cos(a + 0.5) * 9, cy + math.sin(a + 0.5) * 9)], P.BEAK)
    if dust:
        for k in range(4):
            dx = -14 - k * 3 - (phase * 8) % 6
            cv.ellipse(cx + dx, cy + 9 - k, 2 + k * 0.5, 2 + k * 0.5, [P.GREY_M, P.GREY_L, P.WHITE])
    cv.outline(P.OUT)
    return cv


def life_icon():
    b = bird('stand')
    cv = Canvas(16, 16)
    # the head region of a standing frame
    for y in range(16):
        for x in range(16):
            cv.put(x, y, b.get(x + 20, y + 8))
    for x in range(16):
        cv.put(x, 15, cv.get(x, 15) and P.OUT)
    return cv


PLAYER_FRAMES = []  # (name, canvas)


def build_player(out):
    frames = []
    frames.append(('stand', bird('stand')))
    frames.append(('blink', bird('blink')))
    frames.append(('up', bird('up')))
    frames.append(('down', bird('down')))
    for i in range(6):
        frames.append(('walk%d' % i, bird('walk', i / 6)))
    for i in range(4):
        frames.append(('run%d' % i, bird('run', i / 4)))
    frames.append(('skid', bird('skid')))
    for i in range(4):
        frames.append(('dash%d' % i, bird('dash', i / 4)))
    for i in range(4):
        frames.append(('ball%d' % i, ball(i / 4)))
    for i in range(4):
        frames.append(('charge%d' % i, ball(i / 4, dust=True)))
    frames.append(('spring', bird('spring')))
    frames.append(('hurt', bird('hurt')))
    frames.append(('dead', bird('dead')))
    frames.append(('win', bird('win')))
    frames.append(('push0', bird('skid', 0)))
    # frame coordinates are bytes in the animation file: 5 x 5 cells of 48
    # pixels per sheet, so the frames spill over onto a second sheet
    cols, per_sheet = 5, 25
    sheets = [Canvas(cols * CELL, cols * CELL), Canvas(cols * CELL, cols * CELL)]
    pos = {}
    for n, (name, cv) in enumerate(frames):
        s, k = divmod(n, per_sheet)
        x, y = (k % cols) * CELL, (k // cols) * CELL
        sheets[s].blit(cv, x, y)
        pos[name] = [x, y, CELL, CELL, -OX, -OY, s]
    icon = life_icon()
    ix, iy = 192, 192
    sheets[1].blit(icon, ix, iy)
    pos['life'] = [ix, iy, 16, 16, 0, 0, 1]
    sheets[0].save(os.path.join(out, 'player.png'))
    sheets[1].save(os.path.join(out, 'player2.png'))
    return pos


# ---- objects -----------------------------------------------------------------

def coin(phase):
    cv = Canvas(16, 16)
    w = abs(math.cos(phase * math.pi)) * 6 + 1
    cv.ellipse(8, 8, w, 7, [P.GOLD_D, P.GOLD, P.GOLD_L, P.GOLD_H])
    if w > 3:
        cv.ellipse(8, 8, w - 2.5, 4.5, [P.GOLD_L, P.GOLD, P.GOLD_D], dither=False)
    cv.outline(P.OUT)
    return cv


def sparkle(phase):
    cv = Canvas(16, 16)
    s = [2, 5, 7, 4][phase]
    cv.line(8 - s, 8, 8 + s, 8, P.GOLD_H)
    cv.line(8, 8 - s, 8, 8 + s, P.GOLD_H)
    if s > 3:
        cv.line(8 - s // 2, 8 - s // 2, 8 + s // 2, 8 + s // 2, P.GOLD_L)
        cv.line(8 - s // 2, 8 + s // 2, 8 + s // 2, 8 - s // 2, P.GOLD_L)
    cv.put(8, 8, P.WHITE)
    return cv


def spring(colour, extended):
    cv = Canvas(32, 32)
    top = 8 if extended else 18
    # coil
    for y in range(top + 5, 28, 3):
        cv.line(8, y, 24, y + 1, P.METAL)
        cv.line(8, y + 1, 24, y + 2, P.GREY_M)
    # pad
    ramp = [P.RED_D, P.RED, P.SCARF_L] if colour == 'red' else [P.BEAK_D, P.YEL, P.GOLD_H]
    cv.fill(lambda x, y: (0.0, (y - top) / 6 - 0.5), ramp, x0=2, y0=top, x1=30, y1=top + 6)
    # base
    cv.fill(lambda x, y: (0.0, (y - 27) / 5 - 0.5), [P.GREY_D, P.GREY_M, P.METAL], x0=4, y0=27, x1=28, y1=32)
    cv.outline(P.OUT)
    return cv


def platform(falling):
    cv = Canvas(64, 24)
    ramp = [P.GREY_D, P.GREY_M, P.METAL, P.GREY_L]
    for y in range(2, 18):
        for x in range(1, 63):
            c = ramp[3 if y < 4 else (2 if y < 10 else (1 if y < 15 else 0))]
            if falling and (x * 7 + y * 3) % 29 == 0:
                c = P.GREY_D
            cv.put(x, y, c)
    # bolts and stripes
    for x in range(6, 64, 12):
        cv.rect(x, 7, x + 3, 10, P.GREY_D if not falling else P.RED_D)
    if not falling:
        for x in range(8, 60, 16):
            cv.line(x, 18, x + 4, 22, P.GREY_M)
    else:
        cv.line(20, 2, 26, 17, P.GREY_D)
        cv.line(42, 2, 38, 17, P.GREY_D)
    cv.outline(P.OUT)
    return cv


def beetle(phase):
    """The walking enemy: a purple shell on busy legs."""
    cv = Canvas(32, 32)
    cv.ellipse(16, 18, 13, 9, [P.PUR_D, P.PUR, P.PUR_L, P.WHITE])
    cv.rect(2, 22, 31, 28, 0)
    for k in range(3):
        s = math.sin(phase * math.pi + k * 2.1) * 3
        x = 9 + k * 7
        cv.line(x, 22, x + s, 30, P.INK)
    cv.line(4, 21, 28, 21, P.PUR_D)
    # face
    cv.ellipse(27, 19, 4, 4, [P.GREY_D, P.GREY_M])
    cv.rect(27, 16, 30, 19, P.WHITE)
    cv.put(29, 17, P.INK)
    cv.line(26, 12, 30, 6, P.INK)
    cv.put(31, 5, P.RED)
    cv.outline(P.OUT)
    return cv


def puff(phase):
    cv = Canvas(32, 32)
    r = 4 + phase * 3
    for k in range(5):
        a = k * 2 * math.pi / 5 + phase
        cv.ellipse(16 + math.cos(a) * r, 16 + math.sin(a) * r, 6 - phase, 6 - phase,
                   [P.GREY_M, P.GREY_L, P.WHITE])
    cv.outline(P.OUT)
    return cv


def spikes():
    cv = Canvas(32, 16)
    for k in range(4):
        x0 = k * 8
        tri(cv, [(x0, 16), (x0 + 4, 1), (x0 + 8, 16)], P.GREY_M)
        tri(cv, [(x0 + 4, 1), (x0 + 4, 16), (x0 + 8, 16)], P.GREY_D)
        cv.line(x0 + 3, 4, x0 + 2, 14, P.GREY_L)
    cv.outline(P.OUT)
    return cv


def checkpoint(lit):
    cv = Canvas(16, 48)
    cv.fill(lambda x, y: ((x - 8) / 3, 0.0), [P.GREY_D, P.GREY_M, P.METAL], x0=6, y0=12, x1=11, y1=46)
    cv.rect(3, 44, 13, 48, P.GREY_D)
    ramp = [P.RED_D, P.RED, P.SCARF_L, P.WHITE] if lit else [P.HUD_D, P.BLU, P.BLU_L, P.WHITE]
    cv.ellipse(8, 7, 6, 6, ramp)
    cv.outline(P.OUT)
    return cv


def goal(face):
    cv = Canvas(48, 56)
    cv.rect(22, 36, 26, 56, P.GREY_M)
    cv.rect(22, 36, 23, 56, P.GREY_L)
    if face == 2:
        # edge-on while it spins
        cv.rect(21, 2, 27, 38, P.METAL)
    else:
        w = 22 if face == 0 else 14
        cv.fill(lambda x, y: ((x - 24) / w, (y - 20) / 18), [P.GOLD_D, P.GOLD, P.GOLD_L, P.GOLD_H],
                x0=24 - w, y0=2, x1=24 + w, y1=38)
        if face == 0:
            # the kestrel's head on the plate
            b = bird('win')
            for y in range(20):
                for x in range(22):
                    c = b.get(x + 17, y + 6)
                    if c:
                        cv.put(x + 13, y + 10, c)
    cv.outline(P.OUT)
    return cv


def build_objects(out):
    sheet = Canvas(256, 256)
    pos = {}

    def place(name, cv, x, y, px, py):
        sheet.blit(cv, x, y)
        pos[name] = [x, y, cv.w, cv.h, px, py]

    for i in range(4):
        place('coin%d' % i, coin(i / 4), i * 16, 0, -8, -8)
        place('sparkle%d' % i, sparkle(i), 64 + i * 16, 0, -8, -8)
    place('spring_red0', spring('red', False), 0, 16, -16, -32)
    place('spring_red1', spring('red', True), 32, 16, -16, -32)
    place('spring_yel0', spring('yel', False), 64, 16, -16, -32)
    place('spring_yel1', spring('yel', True), 96, 16, -16, -32)
    place('platform', platform(False), 128, 16, -32, -12)
    place('platform_fall', platform(True), 192, 16, -32, -12)
    for i in range(2):
        place('beetle%d' % i, beetle(i), i * 32, 48, -16, -16)
    for i in range(4):
        place('puff%d' % i, puff(i), 64 + i * 32, 48, -16, -16)
    place('spikes', spikes(), 192, 48, -16, -16)
    place('check0', checkpoint(False), 0, 80, -8, -40)
    place('check1', checkpoint(True), 16, 80, -8, -40)
    for i in range(3):
        place('goal%d' % i, goal(i), 32 + i * 48, 80, -24, -52)
    sheet.save(os.path.join(out, 'objects.png'))
    return pos


# ---- HUD, title card and title screen -----------------------------------------

HUD_RAMP = [P.GOLD_H, P.GOLD_L, P.GOLD, P.GOLD, P.GOLD_D, P.GOLD_D, P.GOLD_D]
CARD_RAMP = [P.WHITE, P.WHITE, P.GREY_L, P.GREY_L, P.GREY_M, P.GREY_M, P.GREY_D]


def text_sprite(text, ramp, scale=1):
    w = len(text) * (5 * scale + 1) + 2
    cv = Canvas(w, 7 * scale + 2)
    P.draw_text(cv, 1, 1, text, ramp, scale=scale)
    cv.outline(P.OUT)
    return cv


def build_hud(out):
    sheet = Canvas(256, 256)
    pos = {}

    def place(name, cv, x, y, px=0, py=0):
        sheet.blit(cv, x, y)
        pos[name] = [x, y, cv.w, cv.h, px, py]

    # digits 0-9, 8 x 11, drawn with their top-left at the given point
    for d in range(10):
        cv = Canvas(8, 11)
        # bold digits: an open zero, since the slashed one fills in
        m = P.glyph_mask(str(d), 1) if d else [[c == '1' for c in r] for r in
                                                 ["01110", "10001", "10001", "10001", "10001", "10001", "01110"]]
        for gy, row in enumerate(m):
            for gx, on in enumerate(row):
                if on:
                    cv.put(1 + gx, 1 + gy, HUD_RAMP[gy])
                    cv.put(2 + gx, 1 + gy, HUD_RAMP[gy])
        cv.outline(P.OUT)
        place('digit%d' % d, cv, d * 8, 0)
    place('score', text_sprite('SCORE', HUD_RAMP), 0, 16)
    place('time', text_sprite('TIME', HUD_RAMP), 40, 16)
    place('lives', text_sprite('X', CARD_RAMP), 72, 16)
    place('colon', text_sprite(':', HUD_RAMP), 80, 16)
    place('coins', text_sprite('SEEDS', HUD_RAMP), 96, 16)
    place('paused', text_sprite('PAUSED', CARD_RAMP, 2), 0, 32)
    place('act', text_sprite('ACT', CARD_RAMP, 2), 80, 32)
    place('act1', text_sprite('1', HUD_RAMP, 3), 120, 32)
    place('act2', text_sprite('2', HUD_RAMP, 3), 140, 32)
    place('bonus', text_sprite('BONUS', HUD_RAMP, 2), 160, 32)
    place('tally', text_sprite('TIME BONUS', HUD_RAMP), 0, 56)
    place('cleared', text_sprite('COURSE CLEAR', CARD_RAMP, 2), 64, 56)
    # title card letters: 26 large capitals, then 26 small ones (frame + 26)
    for i in range(26):
        ch = chr(65 + i)
        big = text_sprite(ch, CARD_RAMP, 3)
        place('big%s' % ch, big, (i % 12) * 20, 80 + (i // 12) * 24)
    for i in range(26):
        ch = chr(65 + i)
        small = text_sprite(ch, CARD_RAMP, 2)
        place('small%s' % ch, small, (i % 16) * 14, 156 + (i // 16) * 18)
    # the title card banner stripe
    band = Canvas(16, 64)
    for y in range(64):
        for x in range(16):
            band.put(x, y, [P.HUD_D, P.HUD, P.HUD_L][((y // 4) + (x // 8)) % 3] if x < 14 else P.OUT)
    place('banner', band, 240, 0)
    sheet.save(os.path.join(out, 'hud.png'))
    return pos


def build_font(out):
    """The 8 x 8 menu font: glyph g at row (g - 1) * 8, plain in the left
    column and highlighted in the right."""
    chars = [chr(65 + i) for i in range(26)] + ['[', '\\', ']', '^', '_', '`'] + ['A', 'B', 'C', 'D', 'E'] + \
            [str(d) for d in range(10)]
    # glyph numbers: 1-26 letters, 27-32 '[' .. '`', 33-37 'a'-'e', then 27-36 are digits too
    # (digits map onto 27-36, overlapping '[' .. 'e'): digits win there
    glyphs = {}
    for i in range(26):
        glyphs[1 + i] = chr(65 + i)
    for d in range(10):
        glyphs[27 + d] = str(d)
    glyphs[37] = 'E'
    n = 37
    cv = Canvas(16, n * 8)
    for g, ch in glyphs.items():
        m = P.glyph_mask(ch, 1)
        for col, ramp in ((0, [P.WHITE, P.WHITE, P.GREY_L, P.GREY_L, P.GREY_L, P.GREY_M, P.GREY_M]),
                          (8, [P.GOLD_H, P.GOLD_L, P.GOLD_L, P.GOLD, P.GOLD, P.GOLD_D, P.GOLD_D])):
            for gy, row in enumerate(m):
                for gx, on in enumerate(row):
                    if on:
                        cv.put(col + 1 + gx, (g - 1) * 8 + gy, ramp[gy])
    # a dark drop shadow keeps text readable on any background
    shadow = []
    for y in range(cv.h):
        for x in range(cv.w):
            if cv.get(x, y) == 0 and cv.get(x - 1, y - 1) not in (0, P.OUT) and (x % 8) != 0 and (y % 8) != 0:
                shadow.append((x, y))
    for x, y in shadow:
        cv.put(x, y, P.OUT)
    cv.save(os.path.join(out, 'font.png'))


def build_title(out):
    sheet = Canvas(256, 256)
    pos = {}

    def place(name, cv, x, y, px, py):
        sheet.blit(cv, x, y)
        pos[name] = [x, y, cv.w, cv.h, px, py]

    # logo: big gradient letters with a thick outline over a wing shape
    logo = Canvas(240, 72)
    # wings behind the word, in the kestrel's blue-grey so the letters stand out
    for side in (-1, 1):
        for k in range(5):
            x0 = 120 + side * (40 + k * 14)
            tri(logo, [(120 + side * 30, 44), (x0 + side * 20, 6 + k * 6), (x0, 56 - k * 2)],
                [P.HEAD_D, P.HEAD, P.HEAD_L, P.HEAD, P.HEAD_D][k])
    logo.outline(P.OUT)
    word = 'KESTAL'
    scale = 5
    advance = 5 * scale + 6
    width = len(word) * advance - 6
    x = (240 - width) // 2
    letters = Canvas(240, 72)
    for ch in word:
        m = P.glyph_mask(ch, scale)
        for gy, row in enumerate(m):
            for gx, on in enumerate(row):
                if on:
                    c = P.LOGO[min(6, 1 + gy * 6 // len(m))]
                    if gy < 2:
                        c = P.LOGO[7]
                    letters.put(x + gx, 18 + gy, c)
        x += advance
    # a thick dark rim keeps the letters apart from the wings
    letters.outline(P.OUT)
    letters.outline(P.LOGO[6])
    letters.outline(P.OUT)
    logo.blit(letters, 0, 0)
    place('logo', logo, 0, 0, -120, -36)
    press = text_sprite('PRESS START', CARD_RAMP, 2)
    place('press', press, 0, 80, -press.w // 2, 0)
    sub = text_sprite('A KESTAL ENGINE DEMO', HUD_RAMP, 1)
    place('sub', sub, 0, 104, -sub.w // 2, 0)
    bird_big = bird('win')
    place('bird', bird_big, 0, 120, -24, -24)
    sheet.save(os.path.join(out, 'title.png'))
    return pos


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    ts = build_tiles()
    ts.save(os.path.join(out, 'tiles.png'), P.PALETTE)
    ts.save(os.path.join(out, 'tiles_dusk.png'), P.stage_palette(P.DUSK))
    frames = {
        'player': build_player(out),
        'objects': build_objects(out),
        'hud': build_hud(out),
        'title': build_title(out),
    }
    build_font(out)
    with open(os.path.join(out, 'palette.act'), 'wb') as f:
        for c in P.PALETTE:
            f.write(bytes(c))
    with open(os.path.join(out, 'palette_day.act'), 'wb') as f:
        for c in P.DAY:
            f.write(bytes(c))
    with open(os.path.join(out, 'palette_dusk.act'), 'wb') as f:
        for c in P.DUSK:
            f.write(bytes(c))
    with open(os.path.join(out, 'tiles.json'), 'w') as f:
        json.dump({'count': len(ts.tiles), 'names': ts.names}, f)
    with open(os.path.join(out, 'frames.json'), 'w') as f:
        json.dump(frames, f, indent=1)
    print('tiles: %d' % len(ts.tiles))


if __name__ == '__main__':
    main()
