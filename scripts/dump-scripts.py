#!/usr/bin/env python3
# Writes what the script compiler makes of every script in the repository
# into OUT/, one file per command: `kestal-tool script dump` and `check` of
# each script alone (without globals, and with the demo's), and `dump` of
# every stage of the demo, the builder's test game and the starter game with
# the scripts a stage load compiles, in its order. Run it with the build
# before and after a change to the script subsystem and compare:
#
#     scripts/dump-scripts.py build /tmp/before      (old build)
#     scripts/dump-scripts.py build /tmp/after       (new build)
#     diff -r /tmp/before /tmp/after
#
# The built games come from BUILD (build/demo, build/games/buildgame; the
# starter game is written and built into a scratch folder by the tool).
import glob, os, shutil, subprocess, sys, tempfile
if len(sys.argv) != 3:
    sys.exit("usage: scripts/dump-scripts.py BUILD_DIR OUT_DIR")
repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
os.chdir(repo)  # scripts are named by their paths in the repository
tool = os.path.join(build, "kestal-tool")
os.makedirs(out, exist_ok=True)
def run(name, args):
    r = subprocess.run([tool] + args, capture_output=True)
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"rc %d\n" % r.returncode + r.stdout + b"--stderr--\n" + r.stderr)
files = []
for pat in ["demo/game/scripts/**/*", "tools/starter/game/scripts/**/*", "docs/tutorial/**/scripts/**/*",
            "tests/data/**/scripts/**/*", "fuzz/corpus/script/*", "fuzz/corpus/script_frames/*"]:
    files += [f for f in glob.glob(pat, recursive=True) if os.path.isfile(f)]
files = sorted(set(files))
democfg = os.path.join(build, "demo/Data/Game/GameConfig.bin")
for f in files:
    rel = f.replace("/", "__")
    run(rel + ".dump", ["script", "dump", f])
    run(rel + ".dumpcfg", ["script", "dump", "--config", democfg, f])
    run(rel + ".player", ["script", "dump", "--config", democfg, "--player", f])
    run(rel + ".check", ["script", "check", f])
    run(rel + ".checkcfg", ["script", "check", "--config", democfg, f])
# Whole stage sets of built games.
def rstr(b, p):
    n = b[p]; return b[p + 1:p + 1 + n].decode("latin1"), p + 1 + n
def stagesets(game, label):
    data = os.path.join(game, "Data")
    cfg = open(os.path.join(data, "Game/GameConfig.bin"), "rb").read()
    p = 0
    for _ in range(3): _, p = rstr(cfg, p)
    n = cfg[p]; p += 1; gscripts = []
    for _ in range(n): s, p = rstr(cfg, p); gscripts.append(s)
    n = cfg[p]; p += 1
    for _ in range(n): _, p = rstr(cfg, p); p += 4
    n = cfg[p]; p += 1
    for _ in range(n): _, p = rstr(cfg, p)
    n = cfg[p]; p += 1; players = []
    for _ in range(n):
        a, p = rstr(cfg, p); b, p = rstr(cfg, p); c, p = rstr(cfg, p); players.append(c)
    folders = set()
    for l in range(4):
        n = cfg[p]; p += 1
        for _ in range(n):
            fo, p = rstr(cfg, p); _, p = rstr(cfg, p); _, p = rstr(cfg, p); p += 1; folders.add(fo)
    for fo in sorted(folders):
        sc = open(os.path.join(data, "Stages", fo, "StageConfig.bin"), "rb").read()
        q = 0; loadg = sc[q]; q += 1 + 96
        n = sc[q]; q += 1; sscripts = []
        for _ in range(n): s, q = rstr(sc, q); sscripts.append(s)
        lst = (gscripts if loadg else []) + sscripts
        args = ["script", "dump", "--config", os.path.join(data, "Game/GameConfig.bin")]
        if players and players[0]: args += ["--player", os.path.join(data, "Scripts", players[0])]
        args += [os.path.join(data, "Scripts", s) for s in lst]
        run("stageset__%s__%s.dump" % (label, fo), args)
stagesets(os.path.join(build, "demo"), "demo")
stagesets(os.path.join(build, "games/buildgame"), "buildgame")
scratch = tempfile.mkdtemp()
try:
    subprocess.run([tool, "new", os.path.join(scratch, "src")], check=True, capture_output=True)
    subprocess.run([tool, "build", os.path.join(scratch, "src"), os.path.join(scratch, "game")], check=True,
                   capture_output=True)
    stagesets(os.path.join(scratch, "game"), "starter")
finally:
    shutil.rmtree(scratch)
print(len(os.listdir(out)), "outputs in", out)
