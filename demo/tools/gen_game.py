"""Assembles the demo's game source folder for `kestal-tool build`.

    gen_game.py OUTDIR

Draws the art (gen_art), synthesises the sound (gen_audio), lays out the
Tiled maps from the level descriptions in levels.py, writes the tilesets,
their collision pictures and the player's animation file, and copies the
hand-written sources (game.json, stage.json files, scripts) from demo/game/.
The result is OUTDIR/src, ready for `kestal-tool build OUTDIR/src OUTDIR/game`.
"""

import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gen_art  # noqa: E402
import gen_audio  # noqa: E402
import levels  # noqa: E402
import pixels as P  # noqa: E402
from pixels import Canvas  # noqa: E402

GAME_SRC = os.path.join(os.path.dirname(HERE), 'game')


def write_json(path, obj, compact=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        if compact:
            json.dump(obj, f, separators=(',', ':'))
        else:
            json.dump(obj, f, indent=1)
        f.write('\n')


# ---- tileset and collision ----------------------------------------------------

def tileset_files(ts, folder, palette):
    """Writes tiles.png, collision.png (plane A), collisionB.png (plane B) and
    tiles.tsj for one stage folder."""
    os.makedirs(folder, exist_ok=True)
    ts.save(os.path.join(folder, 'tiles.png'), palette)
    names = ts.names
    cols = 16
    rows = (len(ts.tiles) + cols - 1) // cols
    solid = {}  # tile -> bytes of 256 booleans for planes A and B
    nonsolid = set()
    for k in ('flower0', 'flower1', 'flower2', 'empty'):
        nonsolid.add(names[k])
    for row in names['bush']:
        nonsolid.update(row)
    for grid in (names['bg_far'], names['bg_near']):
        for row in grid:
            nonsolid.update(row)
    # loop tiles: the left half below the middle is solid only on plane B,
    # the right half below the middle only on plane A; the upper half and
    # the ground beneath are solid on both
    plane_only = {}
    ceiling = set()
    loop = names['loop']
    for ty, row in enumerate(loop):
        for tx, t in enumerate(row):
            if ty < 8:
                ceiling.add(t)
            elif ty < 15:
                want = 'B' if tx < 8 else 'A'
                if plane_only.get(t, want) != want:
                    want = 'both'
                plane_only[t] = want
    for grid in (names['bg_far'], names['bg_near']):
        for row in grid:
            for t in row:
                ceiling.discard(t)
                plane_only.pop(t, None)
    coll = [Canvas(cols * 16, rows * 16), Canvas(cols * 16, rows * 16)]
    for n, data in enumerate(ts.tiles):
        if n in nonsolid:
            continue
        ox, oy = (n % cols) * 16, (n // cols) * 16
        for p, plane in enumerate('AB'):
            only = plane_only.get(n)
            if only in ('A', 'B') and only != plane:
                continue
            for y in range(16):
                for x in range(16):
                    if data[y * 16 + x]:
                        coll[p].put(ox + x, oy + y, P.WHITE)
    coll[0].save(os.path.join(folder, 'collision.png'))
    coll[1].save(os.path.join(folder, 'collisionB.png'))
    tiles = []
    for k in ('bridge_l', 'bridge_m', 'bridge_r'):
        tiles.append({'id': names[k], 'properties': [{'name': 'solid', 'type': 'string', 'value': 'top'}]})
    for t in sorted(ceiling):
        tiles.append({'id': t, 'properties': [{'name': 'ceiling', 'type': 'bool', 'value': True}]})
    tsj = {
        'type': 'tileset', 'name': 'tiles', 'image': 'tiles.png',
        'imagewidth': cols * 16, 'imageheight': rows * 16,
        'tilewidth': 16, 'tileheight': 16, 'tilecount': len(ts.tiles), 'columns': cols,
        'margin': 0, 'spacing': 0, 'tiles': tiles,
    }
    write_json(os.path.join(folder, 'tiles.tsj'), tsj)


def background_map(ts, folder):
    names = ts.names
    far, near = names['bg_far'], names['bg_near']
    w = 32
    # the far layer: 256 lines of picture and 128 more of the hills' foot
    far_rows = [list(r) for r in far]
    foot = far[-1]
    for _ in range(8):
        far_rows.append(list(foot))
    h_far = len(far_rows)
    # the near layer: 128 lines of nothing above 128 lines of hills
    near_rows = [[names['empty']] * w for _ in range(6)] + [list(r) for r in near]

    def layer(name, rows, props):
        data = []
        for r in rows:
            data.extend([0 if t == names['empty'] else t + 1 for t in r])
        return {'type': 'tilelayer', 'name': name, 'width': w, 'height': len(rows), 'x': 0, 'y': 0,
                'opacity': 1, 'visible': True, 'data': data, 'properties': props}

    def prop(n, v):
        return {'name': n, 'type': 'string' if isinstance(v, str) else 'int', 'value': v}
    # both layers are 24 tiles high (3 chunks) so they share a row grid
    while len(near_rows) < h_far:
        near_rows.append(list(near_rows[-1]))
    m = {
        'type': 'map', 'orientation': 'orthogonal', 'renderorder': 'right-down', 'infinite': False,
        'width': w, 'height': h_far, 'tilewidth': 16, 'tileheight': 16,
        'tilesets': [{'firstgid': 1, 'source': 'tiles.tsj'}],
        'layers': [
            layer('Sky', far_rows, [prop('type', 'hscroll'), prop('parallax', 2),
                                    prop('lines', '40:1,24:2,96:3,224:4')]),
            layer('Hills', near_rows, [prop('type', 'hscroll'), prop('parallax', 4),
                                        prop('lines', '120:5,264:6')]),
        ],
    }
    write_json(os.path.join(folder, 'background.tmj'), m, compact=True)


def act_map(level, ts, path):
    names = ts.names
    grid = levels.Layout(level, names)
    objects = []
    for i, (typ, x, y, prop) in enumerate(grid.objects):
        objects.append({'id': i + 1, 'name': '', 'type': typ, 'x': x, 'y': y, 'point': True,
                        'properties': [{'name': 'property', 'type': 'int', 'value': prop}]})

    def layer(name, cells, plane):
        data = [0 if c is None else c + 1 for row in cells for c in row]
        return {'type': 'tilelayer', 'name': name, 'width': grid.w, 'height': grid.h, 'x': 0, 'y': 0,
                'opacity': 1, 'visible': True, 'data': data,
                'properties': [{'name': 'plane', 'type': 'string', 'value': plane}]}
    m = {
        'type': 'map', 'orientation': 'orthogonal', 'renderorder': 'right-down', 'infinite': False,
        'width': grid.w, 'height': grid.h, 'tilewidth': 16, 'tileheight': 16,
        'tilesets': [{'firstgid': 1, 'source': 'tiles.tsj'}],
        'properties': [{'name': 'title', 'type': 'string', 'value': level['title']},
                       {'name': 'drawLayers', 'type': 'string', 'value': '1,2,0,0'},
                       {'name': 'midpoint', 'type': 'int', 'value': 3}],
        'layers': [layer('Ground', grid.low, 'low'), layer('Front', grid.high, 'high'),
                   {'type': 'objectgroup', 'name': 'Objects', 'objects': objects}],
    }
    if level.get('noPlayer'):
        m['properties'].append({'name': 'noPlayer', 'type': 'bool', 'value': True})
    write_json(path, m, compact=True)


# ---- the player's animations ---------------------------------------------------

def animation_json(frames, path):
    f = frames['player']

    def fr(name, hitbox=0, pivot_y=None):
        x, y, w, h, px, py, sheet = f[name]
        return {'sheet': sheet, 'hitbox': hitbox, 'x': x, 'y': y, 'width': w, 'height': h,
                'pivotX': px, 'pivotY': py if pivot_y is None else pivot_y}

    def anim(name, speed, loop, frame_list):
        return {'name': name, 'speed': speed, 'loop': loop, 'frames': frame_list}
    stand = [fr('stand')]
    anims = [None] * 24
    anims[0] = anim('Stopped', 0, 0, stand)
    anims[1] = anim('Waiting', 6, 0, [fr('stand')] * 7 + [fr('blink')])
    anims[2] = anim('Bored', 4, 0, [fr('blink'), fr('stand')])
    anims[3] = anim('LookingUp', 0, 0, [fr('up')])
    anims[4] = anim('LookingDown', 0, 0, [fr('down')])
    anims[5] = anim('Walking', 40, 0, [fr('walk%d' % i) for i in range(6)])
    anims[6] = anim('Running', 160, 0, [fr('run%d' % i) for i in range(4)])
    anims[7] = anim('Skidding', 0, 0, [fr('skid')])
    anims[8] = anim('DashRun', 200, 0, [fr('dash%d' % i) for i in range(4)])
    # the charging ball rests on the standing feet line
    anims[9] = anim('ChargeRoll', 240, 0, [fr('charge%d' % i, 0, -20) for i in range(4)])
    anims[10] = anim('Jumping', 96, 0, [fr('ball%d' % i, 1, -25) for i in range(4)])
    anims[11] = anim('Bouncing', 20, 0, [fr('spring')])
    anims[12] = anim('Hurt', 0, 0, [fr('hurt')])
    anims[13] = anim('Dying', 0, 0, [fr('dead')])
    anims[14] = anim('Drowning', 0, 0, [fr('dead')])
    anims[15] = anim('LifeIcon', 0, 0, [fr('life')])
    anims[18] = anim('Pushing', 8, 0, [fr('push0'), fr('stand')])
    anims[23] = anim('FinishPose', 0, 0, [fr('win')])
    j = {
        'sheets': ['Demo/Player.png', 'Demo/Player2.png'],
        'hitboxes': [
            {'left': -10, 'top': -20, 'right': 10, 'bottom': 20},
            {'left': -10, 'top': -15, 'right': 10, 'bottom': 15},
        ],
        'animations': anims,
    }
    write_json(path, j)


# ---- assembly -------------------------------------------------------------------

def main():
    out = os.path.abspath(sys.argv[1])
    src = os.path.join(out, 'src')
    art = os.path.join(out, 'art')
    if os.path.isdir(src):
        shutil.rmtree(src)
    shutil.copytree(GAME_SRC, src)
    os.makedirs(art, exist_ok=True)

    ts = gen_art.build_tiles()
    frames = {
        'player': gen_art.build_player(art),
        'objects': gen_art.build_objects(art),
        'hud': gen_art.build_hud(art),
        'title': gen_art.build_title(art),
    }
    gen_art.build_font(art)
    sprites = os.path.join(src, 'sprites', 'Demo')
    os.makedirs(sprites, exist_ok=True)
    for a, b in (('player', 'Player'), ('player2', 'Player2'), ('objects', 'Objects'), ('hud', 'HUD'), ('title', 'Title'), ('font', 'Font')):
        shutil.copy(os.path.join(art, a + '.png'), os.path.join(sprites, b + '.png'))
    os.makedirs(os.path.join(src, 'palettes'), exist_ok=True)
    with open(os.path.join(src, 'palettes', 'Master.act'), 'wb') as f:
        for c in P.PALETTE:
            f.write(bytes(c))
    animation_json(frames, os.path.join(src, 'animations', 'Kestrel.json'))

    for folder, colours in (('Title', P.DAY), ('Meadow', P.DAY), ('Bonus', P.DUSK)):
        d = os.path.join(src, 'stages', folder)
        tileset_files(ts, d, P.stage_palette(colours))
        background_map(ts, d)
        with open(os.path.join(d, 'palette96.act'), 'wb') as f:
            for c in colours:
                f.write(bytes(c))
    for folder, act, level in levels.ACTS:
        act_map(level, ts, os.path.join(src, 'stages', folder, 'Act%s.tmj' % act))

    snd = os.path.join(out, 'sound')
    gen_audio.generate(snd)
    os.makedirs(os.path.join(src, 'sounds'), exist_ok=True)
    os.makedirs(os.path.join(src, 'music'), exist_ok=True)
    for name in os.listdir(snd):
        dest = 'music' if name.endswith('.ogg') else 'sounds'
        shutil.copy(os.path.join(snd, name), os.path.join(src, dest, name))
    with open(os.path.join(out, 'frames.json'), 'w') as f:
        json.dump(frames, f, indent=1)


if __name__ == '__main__':
    main()
