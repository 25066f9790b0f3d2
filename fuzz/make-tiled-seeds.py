#!/usr/bin/env python3
"""Seeds for fuzz_tiled_map and fuzz_edit_commands: the starter's maps as
they are, re-saved by Tiled (XML and its JSON writer, CSV and compressed
tile layers), a few small maps of every layer kind, and command files.
Needs kestal-tool (build/ by default) and Debian's tiled. Run from the
source folder:  fuzz/make-tiled-seeds.py [BUILD_DIR]"""
import base64, json, os, shutil, struct, subprocess, sys, tempfile, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[1] if len(sys.argv) > 1 else 'build'
MAPS = os.path.join(HERE, 'corpus', 'tiled_map')
COMMANDS = os.path.join(HERE, 'corpus', 'edit_commands')
env = dict(os.environ, QT_QPA_PLATFORM='offscreen')


def seed(name, fmt, text):
    with open(os.path.join(MAPS, name), 'wb') as f:
        f.write(bytes([1 if fmt == 'xml' else 0]) + text.encode())


def encode(layers, compression):
    for l in layers:
        if l.get('type') == 'tilelayer':
            raw = struct.pack('<%dI' % len(l['data']), *l['data'])
            l['encoding'] = 'base64'
            if compression == 'zlib':
                raw = zlib.compress(raw)
                l['compression'] = 'zlib'
            l['data'] = base64.b64encode(raw).decode()


def main():
    os.makedirs(MAPS, exist_ok=True)
    os.makedirs(COMMANDS, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, 'src')
        subprocess.run([os.path.join(BUILD, 'kestal-tool'), 'new', src], check=True, stdout=subprocess.DEVNULL)
        stage = os.path.join(src, 'stages', 'Valley')
        act2 = open(os.path.join(stage, 'Act2.tmj')).read()
        seed('starter-act2.tmj', 'json', act2)
        for fmt, compression in (('tmx', 'csv'), ('tmx', 'zlib'), ('json', 'zlib')):
            m = json.loads(act2)
            if compression != 'csv':
                encode(m['layers'], compression)
            inp = os.path.join(stage, 'in.tmj')
            out = os.path.join(stage, 'out.' + ('tmx' if fmt == 'tmx' else 'tmj'))
            json.dump(m, open(inp, 'w'))
            subprocess.run(['tiled', '--export-map', fmt, inp, out], check=True, env=env, stderr=subprocess.DEVNULL)
            seed('tiled-%s-%s' % (fmt, compression), 'xml' if fmt == 'tmx' else 'json', open(out).read())
    finally:
        shutil.rmtree(work)
    seed('small-groups.tmx', 'xml', '''<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" width="3" height="2" tilewidth="16" tileheight="16" infinite="0" nextlayerid="5" nextobjectid="4">
 <properties>
  <property name="title" value="A"/>
  <property name="noPlayer" type="bool" value="true"/>
 </properties>
 <tileset firstgid="1" source="tiles.tsx"/>
 <group id="1" name="g">
  <layer id="2" name="Ground" width="3" height="2">
   <data encoding="csv">
1,2,3,
0,2147483649,0
</data>
  </layer>
 </group>
 <objectgroup id="3" name="Objects">
  <object id="1" type="Gem" x="8" y="8"/>
  <object id="2" class="Spring" x="24.5" y="8"><properties><property name="property" type="int" value="3"/></properties><point/></object>
  <object id="3" name="n" type="Goal" x="40" y="8">
   <polygon points="0,0 8,8"/>
  </object>
 </objectgroup>
 <objectgroup id="4" name="Empty"/>
 <imagelayer id="5" name="i"><image source="a.png"/></imagelayer>
</map>
''')
    seed('small-base64.tmj', 'json', json.dumps({
        'type': 'map', 'width': 2, 'height': 1, 'tilewidth': 16, 'tileheight': 16, 'infinite': False,
        'nextobjectid': 2, 'tilesets': [{'firstgid': 1, 'source': 'tiles.tsj'}],
        'layers': [{'type': 'tilelayer', 'name': 'G', 'width': 2, 'height': 1, 'encoding': 'base64',
                    'compression': 'zlib', 'data': base64.b64encode(zlib.compress(struct.pack('<2I', 1, 0))).decode()},
                   {'type': 'objectgroup', 'name': 'O', 'objects': []}]}, indent=1))
    commands = {
        'paint.txt': 'paint Ground 16 16 3\npaint Ground 0 0 -\nfill Ground 32 32 3 2 4\nundo\nredo\n',
        'objects.txt': 'place Gem 100 50\nplace Spring 120 60 2\nmove 3 140 168\nproperty 4 7\ndelete 5\nundo\nsave\n',
        'quoted.txt': '# a comment\npaint "Ground" 16 16 3 # trailing\n\nplace Player 48 176 0\n',
        'bad.txt': 'paint Ground 99999 0 1\n',
    }
    for name, text in commands.items():
        with open(os.path.join(COMMANDS, name), 'w') as f:
            f.write(text)


main()
