"""The demo's levels, described as runs of terrain from left to right, and
the layout that turns a description into tile grids and placed objects.

Each segment continues from the ground height the previous one left. Object
positions inside a segment are (type, x pixels from the segment's start,
y pixels above the segment's starting surface, property).
"""

T = 16


class Layout:
    def __init__(self, level, names):
        self.names = names
        self.w = level['width']
        self.h = level['height']
        self.low = [[None] * self.w for _ in range(self.h)]
        self.high = [[None] * self.w for _ in range(self.h)]
        self.objects = []
        self.x = 0
        self.s = level['ground']
        for seg in level['segments']:
            self.segment(seg)
        # whatever is left: flat ground to the right edge
        while self.x < self.w:
            self.column_fill(self.x, self.s)
            self.x += 1

    # -- cells --
    def put(self, x, y, tile, plane='low'):
        if 0 <= x < self.w and 0 <= y < self.h:
            (self.low if plane == 'low' else self.high)[y][x] = tile

    def dirt_from(self, x, y):
        for yy in range(y, self.h):
            self.put(x, yy, self.names['dirt%d' % (x % 4)])

    def column_fill(self, x, s):
        self.put(x, s, self.names['grass%d' % (x % 4)])
        self.dirt_from(x, s + 1)

    def obj(self, typ, x, y, prop=0):
        self.objects.append((typ, int(x), int(y), int(prop)))

    # -- segments --
    def segment(self, seg):
        kind = seg[0]
        x0, s0 = self.x, self.s
        objs = []
        n = self.names
        if kind == 'flat':
            for i in range(seg[1]):
                self.column_fill(self.x, self.s)
                self.x += 1
            objs = seg[2] if len(seg) > 2 else []
        elif kind == 'up':
            for i in range(seg[1]):
                self.put(self.x, self.s - 1, n['gentle_up_lo'])
                self.put(self.x + 1, self.s - 1, n['gentle_up_hi'])
                self.dirt_from(self.x, self.s)
                self.dirt_from(self.x + 1, self.s)
                self.x += 2
                self.s -= 1
            objs = seg[2] if len(seg) > 2 else []
        elif kind == 'down':
            for i in range(seg[1]):
                self.put(self.x, self.s, n['gentle_dn_hi'])
                self.put(self.x + 1, self.s, n['gentle_dn_lo'])
                self.dirt_from(self.x, self.s + 1)
                self.dirt_from(self.x + 1, self.s + 1)
                self.x += 2
                self.s += 1
            objs = seg[2] if len(seg) > 2 else []
        elif kind == 'steep_up':
            for i in range(seg[1]):
                self.put(self.x, self.s - 1, n['steep_up'])
                self.dirt_from(self.x, self.s)
                self.x += 1
                self.s -= 1
            objs = seg[2] if len(seg) > 2 else []
        elif kind == 'steep_down':
            for i in range(seg[1]):
                self.put(self.x, self.s, n['steep_dn'])
                self.dirt_from(self.x, self.s + 1)
                self.x += 1
                self.s += 1
            objs = seg[2] if len(seg) > 2 else []
        elif kind == 'loop':
            loop = n['loop']
            top = self.s - 15
            for ty in range(16):
                for tx in range(16):
                    t = loop[ty][tx]
                    if t != n['empty']:
                        self.put(self.x + tx, top + ty, t)
            for tx in range(16):
                self.dirt_from(self.x + tx, self.s + 1)
            # collision-plane switches: A before the loop, B at its top, A after
            self.obj('PlaneSwitch', (self.x - 1) * T, self.s * T - 32, 0)
            self.obj('PlaneSwitch', (self.x + 8) * T, top * T + 40, 1)
            self.obj('PlaneSwitch', (self.x + 17) * T, self.s * T - 32, 0)
            self.x += 16
            objs = seg[1] if len(seg) > 1 else []
        elif kind == 'gap':
            self.x += seg[1]
            objs = seg[2] if len(seg) > 2 else []
        elif kind == 'step':
            # a rock wall up to a higher ground
            length, h = seg[1], seg[2]
            for i in range(length):
                self.s_col_rock(self.x, self.s - h, self.s, top_grass=True)
                self.x += 1
            self.s -= h
            objs = seg[3] if len(seg) > 3 else []
        elif kind == 'drop':
            length, h = seg[1], seg[2]
            self.s += h
            for i in range(length):
                self.column_fill(self.x, self.s)
                self.x += 1
            objs = seg[3] if len(seg) > 3 else []
        elif kind == 'bridge':
            length, plane = seg[1], seg[2]
            for i in range(length):
                t = n['bridge_l'] if i == 0 else (n['bridge_r'] if i == length - 1 else n['bridge_m'])
                self.put(self.x, self.s, t, plane)
                self.x += 1
            objs = seg[3] if len(seg) > 3 else []
        elif kind == 'tunnel':
            length, clearance = seg[1], seg[2]
            for i in range(length):
                self.column_fill(self.x, self.s)
                top = self.s - clearance
                self.put(self.x, top, n['ceiling'])
                self.put(self.x, top - 1, n['rock'])
                self.put(self.x, top - 2, n['grass%d' % (self.x % 4)])
                self.x += 1
            objs = seg[3] if len(seg) > 3 else []
        elif kind == 'ledge':
            # a floating bridge over the ground just laid: (ledge, x tiles back, length, height, plane)
            back, length, height, plane = seg[1], seg[2], seg[3], seg[4]
            y = self.s - height
            for i in range(length):
                t = n['bridge_l'] if i == 0 else (n['bridge_r'] if i == length - 1 else n['bridge_m'])
                self.put(self.x - back + i, y, t, plane)
            objs = seg[5] if len(seg) > 5 else []
            x0 = self.x - back
        elif kind == 'deco':
            # decorations one row above the ground just laid: (deco, x tiles back, name)
            back, name = seg[1], seg[2]
            if name == 'bush':
                for i, t in enumerate(n['bush'][0]):
                    self.put(self.x - back + i, self.s - 1, t)
            else:
                self.put(self.x - back, self.s - 1, n[name])
        elif kind == 'objs':
            objs = seg[1]
        else:
            raise ValueError(kind)
        for o in objs:
            typ, dx, dy = o[0], o[1], o[2]
            prop = o[3] if len(o) > 3 else 0
            self.obj(typ, x0 * T + dx, s0 * T - dy, prop)

    def s_col_rock(self, x, top, s, top_grass):
        self.put(x, top, self.names['grass%d' % (x % 4)])
        for y in range(top + 1, s + 1):
            self.put(x, y, self.names['rock' if (y & 1) else 'rock2'])
        self.dirt_from(x, s + 1)


def coins(n, dx, dy, step=24, rise=0):
    return [('Coin', dx + i * step, dy + (rise * i if rise >= 0 else 0)) for i in range(n)]


def arc(n, dx, dy, width, height):
    out = []
    for i in range(n):
        t = i / (n - 1)
        out.append(('Coin', dx + int(t * width), dy + int(4 * height * t * (1 - t))))
    return out


ACT1 = {
    'title': 'MEADOW-HILLS',
    'width': 380, 'height': 48, 'ground': 36,
    'segments': [
        ('flat', 24, [('Player', 96, 20), ('HUD', 160, 40)] + coins(5, 200, 24)),
        ('deco', 18, 'flower0'), ('deco', 14, 'bush'), ('deco', 6, 'flower2'),
        ('up', 4, coins(4, 16, 32, 32, 0)),
        ('flat', 10, [('Beetle', 96, 14, 0)] + coins(3, 40, 40)),
        ('deco', 4, 'flower1'),
        ('down', 4),
        ('flat', 14, [('Spring', 120, 0, 0)] + arc(6, 150, 120, 100, 60)),
        ('ledge', 6, 5, 6, 'high', coins(3, 16, 120)),
        ('steep_up', 3),
        ('flat', 8, coins(3, 24, 32)),
        ('steep_down', 3),
        ('flat', 8, [('Beetle', 80, 14, 0)]),
        ('gap', 8, [('Platform', 64, 8, 0)]),
        ('flat', 12, [('Checkpoint', 48, 8)] + coins(4, 96, 32)),
        ('deco', 10, 'bush'),
        ('loop', coins(5, 40, 200, 40)),
        ('flat', 12, coins(3, 64, 32)),
        ('step', 6, 2, coins(3, 24, 64)),
        ('flat', 10, [('Spikes', 72, 8)]),
        ('drop', 8, 2, [('Beetle', 64, -18, 0)]),
        ('bridge', 10, 'high', coins(5, 16, 32, 32)),
        ('flat', 10, [('Spring', 100, 0, 1)]),
        ('tunnel', 14, 4, coins(5, 24, 24, 32)),
        ('flat', 8),
        ('up', 3, coins(3, 16, 40, 32)),
        ('flat', 6, [('Beetle', 64, 14, 0)]),
        ('steep_up', 2),
        ('flat', 10, coins(4, 24, 32)),
        ('ledge', 8, 6, 5, 'high', coins(4, 16, 104, 20)),
        ('gap', 5),
        ('flat', 8, [('Spring', 64, 0, 0)]),
        ('steep_down', 2),
        ('down', 3, coins(3, 16, 24, 32)),
        ('flat', 16, [('Beetle', 220, 14, 0)]),
        ('flat', 8, coins(4, 16, 32)),
        ('step', 8, 2, coins(3, 24, 56, 20)),
        ('flat', 14, [('Spikes', 136, 8)]),
        ('drop', 12, 3, coins(4, 64, 32)),
        ('flat', 14, [('Beetle', 140, 14, 0)]),
        ('loop', coins(5, 40, 200, 40)),
        ('flat', 10, coins(3, 40, 32)),
        ('down', 2),
        ('flat', 30, [('Goal', 240, 0, 0)]),
    ],
}

ACT2 = {
    'title': 'MEADOW-HILLS',
    'width': 352, 'height': 48, 'ground': 34,
    'segments': [
        ('flat', 20, [('Player', 96, 20), ('HUD', 160, 40)] + coins(4, 180, 24)),
        ('deco', 12, 'bush'),
        ('down', 2),
        ('flat', 6),
        ('gap', 6, [('FallPlatform', 48, 16, 0)]),
        ('flat', 8, [('Beetle', 64, 14, 0)]),
        ('up', 3, coins(3, 16, 40, 32)),
        ('steep_up', 2),
        ('flat', 12, [('Spikes', 56, 8), ('Spikes', 88, 8)] + coins(3, 136, 48)),
        ('steep_down', 2),
        ('down', 3),
        ('flat', 10, [('Spring', 60, 0, 1)] + arc(5, 100, 180, 60, 40)),
        ('ledge', 8, 6, 9, 'low', [('Beetle', 48, 160, 0)] + coins(2, 20, 176)),
        ('flat', 6),
        ('loop', coins(4, 60, 120, 40)),
        ('flat', 14, [('Checkpoint', 64, 8)] + coins(4, 120, 32)),
        ('gap', 10, [('Platform', 48, 8, 0), ('FallPlatform', 112, 8, 0)]),
        ('flat', 8, [('Beetle', 64, 14, 0)]),
        ('tunnel', 12, 5, coins(4, 24, 24, 40)),
        ('step', 4, 2),
        ('step', 4, 2, coins(2, 16, 48)),
        ('flat', 10, [('Spring', 80, 0, 0)]),
        ('drop', 10, 4, [('Beetle', 72, -50, 0)]),
        ('bridge', 8, 'low', coins(4, 16, 32, 32)),
        ('flat', 14, [('Beetle', 190, 14, 0)]),
        ('up', 4, coins(4, 16, 40, 32)),
        ('flat', 8, [('Spikes', 64, 8)]),
        ('steep_up', 2),
        ('flat', 10, [('Checkpoint', 48, 8)] + coins(3, 96, 32)),
        ('flat', 6, coins(3, 16, 40)),
        ('flat', 6),
        ('steep_down', 2),
        ('down', 4, coins(4, 16, 24, 32)),
        ('flat', 10, [('Beetle', 100, 14, 0)]),
        ('tunnel', 10, 4, coins(4, 24, 24, 32)),
        ('up', 3),
        ('flat', 8, [('Spring', 72, 0, 1)]),
        ('ledge', 8, 6, 8, 'high', coins(4, 16, 152, 20)),
        ('flat', 8, coins(3, 24, 32)),
        ('steep_down', 2),
        ('flat', 12),
        ('loop', []),
        ('flat', 30, [('Goal', 200, 0, 1)]),
    ],
}

BONUS = {
    'title': 'DUSK-GARDEN',
    'width': 120, 'height': 32, 'ground': 24,
    'segments': [
        ('flat', 14, [('Player', 96, 20), ('HUD', 160, 40)] + coins(4, 140, 24)),
        ('flat', 12, [('Spring', 64, 0, 1)] + arc(7, 24, 150, 140, 80)),
        ('ledge', 12, 8, 8, 'high', coins(6, 8, 156, 20)),
        ('flat', 12, [('Spring', 48, 0, 0)] + arc(6, 64, 120, 100, 60)),
        ('up', 3),
        ('flat', 10, coins(6, 16, 28, 24)),
        ('down', 3),
        ('flat', 20, [('Spring', 40, 0, 1)] + arc(7, 60, 160, 120, 70)),
        ('flat', 30, [('Goal', 160, 0, 2)]),
    ],
}

TITLE = {
    'title': 'TITLE',
    # a title screen: the player stays out of it
    'noPlayer': True,
    # 40 tiles, five chunks: a foreground as wide as the backgrounds would
    # leave their line scroll (and so the drifting clouds) standing still.
    'width': 40, 'height': 16, 'ground': 13,
    'segments': [
        ('flat', 40, [('TitleScreen', 200, 120), ('TitleMenu', 210, 120)]),
        ('deco', 28, 'bush'), ('deco', 20, 'flower0'), ('deco', 14, 'flower1'), ('deco', 9, 'bush'),
        ('deco', 4, 'flower2'),
    ],
}

ACTS = [
    ('Title', '1', TITLE),
    ('Meadow', '1', ACT1),
    ('Meadow', '2', ACT2),
    ('Bonus', '1', BONUS),
]
