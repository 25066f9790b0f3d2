#!/usr/bin/env python3
"""Hostile-input campaign against the sanitizer builds of kestal and
kestal-tool, for the inputs that come through the file system: settings.ini
files, input replays, data packs for `pack extract` and `pack list`, source
folders for `build` and files for `image decode`.

Every run gets a sandbox of its own holding the hostile input, an `outside/`
folder the input may point at (through links, "../" paths and the like) and
the folder the program may write to. A run counts as
  crash             ended by a signal other than the campaign's own kill,
  hang              not done within the time limit (then killed),
  sanitizer report  AddressSanitizer or UndefinedBehaviorSanitizer spoke,
  leak              LeakSanitizer spoke,
  escape            anything in the sandbox outside the writable folder
                    changed, or bytes of outside/ were built into a game.

Runs are seeded: the same --seed, --runs and builds give the same inputs,
whatever --jobs is. Not run by CI; see DEVELOPERS.md.

usage: fuzz/campaign_tools.py [--build build-asan] [--seed N] [--runs N]
           [--kinds settings,replay,...] [--jobs N] [--timeout S]
           [--only KIND:INDEX] [--keep DIR]
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_GAME = os.path.join(REPO, "tests", "data", "buildgame")
SENTINEL = b"OUTSIDE-THE-SANDBOXED-FOLDER"
KINDS = ["settings", "replay", "pack-extract", "pack-list", "build", "image"]

INTERESTING_TEXT = [
    "", "-1", "0", "1", "-2147483648", "2147483647", "2147483648", "99999999", "99999999999999999999",
    "1e309", "nan", "-0.2", "true", "TRUE", "\x1b[2J", "\x00", "\t", "\r", "../../outside/victim.txt",
    "/dev/zero", "%s%s%n", "x" * 300,
]


# ---- mutation helpers ------------------------------------------------------

def mutate_bytes(rng, data, rounds=None):
    data = bytearray(data)
    for _ in range(rounds or rng.randint(1, 8)):
        op = rng.randrange(8)
        n = len(data)
        if op == 0 and n:
            data[rng.randrange(n)] ^= 1 << rng.randrange(8)
        elif op == 1 and n:
            data[rng.randrange(n)] = rng.choice([0, 0xFF, 0x7F, 0x80, 0x01, 0xFE])
        elif op == 2:
            at = rng.randint(0, n)
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
        elif op == 3 and n:
            at = rng.randrange(n)
            del data[at:at + rng.randint(1, 64)]
        elif op == 4 and n:
            del data[rng.randint(0, n):]
        elif op == 5 and n >= 4:
            at = rng.randrange(n - 3)
            data[at:at + 4] = struct.pack("<I", rng.choice([0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, n, n * 2]))
        elif op == 6 and n:
            at = rng.randrange(n)
            chunk = data[at:at + rng.randint(1, 256)]
            data[at:at] = chunk * rng.randint(1, 8)
        elif op == 7:
            data += bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))
    return bytes(data)


def mutate_lines(rng, text):
    lines = text.split("\n")
    for _ in range(rng.randint(1, 6)):
        op = rng.randrange(7)
        i = rng.randrange(len(lines)) if lines else 0
        if op == 0 and lines:
            lines.insert(i, lines[i])
        elif op == 1 and lines:
            del lines[i]
        elif op == 2 and lines and "=" in lines[i]:
            key = lines[i].split("=", 1)[0]
            lines[i] = key + "=" + rng.choice(INTERESTING_TEXT)
        elif op == 3 and lines and " " in lines[i]:
            a, b = lines[i].split(" ", 1)
            lines[i] = rng.choice([rng.choice(INTERESTING_TEXT), a]) + " " + rng.choice([rng.choice(INTERESTING_TEXT), b])
        elif op == 4:
            lines.insert(i, rng.choice(INTERESTING_TEXT) * rng.choice([1, 10, 1000]))
        elif op == 5:
            lines.insert(i, "[" + rng.choice(INTERESTING_TEXT) + "]")
        elif op == 6 and lines:
            lines[i] = lines[i] + "\r"
    out = "\n".join(lines).encode("utf-8", "surrogateescape")
    if rng.random() < 0.3:
        out = mutate_bytes(rng, out)
    return out


def sparse_file(path, size, start=b""):
    with open(path, "wb") as f:
        f.write(start)
        f.truncate(size)


def place_hostile(rng, path, outside, choices):
    """Replaces path by one of the hostile things in choices; returns its name."""
    what = rng.choice(choices)
    if os.path.lexists(path):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if what in ("/dev/zero", "/dev/urandom", "/dev/null", "/"):
        os.symlink(what, path)
    elif what == "victim":
        os.symlink(os.path.join(outside, "victim.txt"), path)
    elif what == "fifo":
        os.mkfifo(path)
    elif what == "folder":
        os.makedirs(path)
    elif what == "huge":
        sparse_file(path, rng.choice([20 << 20, 300 << 20]), b"# huge\n")
    elif what == "dangling":
        os.symlink("nowhere/at/all", path)
    return what


# ---- inputs per kind -------------------------------------------------------

def pack_bytes(dirs):
    """A data pack from [(dir, [(name, bytes)])]; names and dirs are bytes."""
    lists = []
    for _, files in dirs:
        body = b""
        for name, data in files:
            body += bytes([len(name) & 0xFF]) + name + struct.pack("<I", len(data)) + bytes(255 - c for c in data)
        lists.append(body)
    header = 5 + sum(1 + len(d) + 4 for d, _ in dirs)
    out = struct.pack("<I", header) + bytes([len(dirs) & 0xFF])
    off = 0
    for (d, _), body in zip(dirs, lists):
        out += bytes([len(d) & 0xFF]) + d + struct.pack("<I", off)
        off += len(body)
    return out + b"".join(lists)


def valid_settings():
    return ("\n[Dev]\nDevMenu=false\nEngineDebugMode=false\nStartingCategory=0\nStartingScene=0\n"
            "FastForwardSpeed=8\nDataFile=Data.bin\n\n[Window]\nFullScreen=false\nBorderless=false\n"
            "VSync=false\nEnhancedScaling=true\nWindowScale=2\nScreenWidth=400\nRefreshRate=60\nColourMode=1\n\n"
            "[Audio]\nBGMVolume=1.000000\nSFXVolume=1.000000\n")


def case_settings(rng, box, env):
    home = os.path.join(box, "home")
    os.makedirs(home)
    path = os.path.join(home, "settings.ini")
    text = valid_settings()
    if rng.random() < 0.5:
        text = text.replace("EngineDebugMode=false", "EngineDebugMode=true")
    with open(path, "wb") as f:
        f.write(mutate_lines(rng, text))
    notes = []
    if rng.random() < 0.3:
        notes.append(place_hostile(rng, path, env["outside"],
                                   ["/dev/zero", "/dev/urandom", "victim", "fifo", "folder", "huge", "dangling"]))
    for name in ("settings.ini.tmp", "log.txt"):
        if rng.random() < 0.3:
            os.symlink(os.path.join(env["outside"], "victim.txt"), os.path.join(home, name))
            notes.append(name + "->victim")
    argv = [env["kestal"], "--headless", "--frames", "20", "--game", env["game"], "--home", home]
    return argv, [home], notes


def case_replay(rng, box, env):
    home = os.path.join(box, "home")
    os.makedirs(home)
    path = os.path.join(box, "replay.txt")
    base = open(os.path.join(REPO, "demo", "replays", "acts.txt"), encoding="utf-8").read()
    if rng.random() < 0.3:
        base = rng.choice(["99999999 -\n", "1 RIGHT+A\n" * 1000, "30 -\n1 START\n60 RIGHT\n"])
    with open(path, "wb") as f:
        f.write(mutate_lines(rng, base))
    notes = []
    if rng.random() < 0.25:
        notes.append(place_hostile(rng, path, env["outside"],
                                   ["/dev/zero", "/dev/urandom", "victim", "fifo", "folder", "huge", "dangling"]))
    argv = [env["kestal"], "--headless", "--frames", "60", "--game", env["game"], "--home", home, "--input", path]
    return argv, [home], notes


def hostile_pack(rng, env):
    pack = open(os.path.join(env["game"], "Data.bin"), "rb").read()
    choice = rng.randrange(4)
    if choice == 0:
        return mutate_bytes(rng, pack), "mutated"
    if choice == 1:
        return pack[:rng.randrange(len(pack))], "cut"
    names = [b"../../outside/victim.txt", b"/tmp/abs.bin", b"Game\x00Config.bin", b"\x1b[2J.bin", b"",
             b"a" * 255, b"Sub/../../x.bin", b"Dup.bin", b"Dup.bin", b"x/", b"..", b"."]
    dirs = [(b"Data/Game/", [(rng.choice(names), SENTINEL[:rng.randint(0, len(SENTINEL))])
                             for _ in range(rng.randint(1, 4))])]
    if rng.random() < 0.5:
        dirs.append((rng.choice([b"../", b"/", b"Data/", b"Data//", b"\x00/", b"Data/Game/"]),
                     [(rng.choice(names), b"x")]))
    data = pack_bytes(dirs)
    if choice == 3:
        data = mutate_bytes(rng, data, 2)
    return data, "crafted"


def case_pack(rng, box, env, verb):
    path = os.path.join(box, "Data.bin")
    out = os.path.join(box, "out")
    data, how = hostile_pack(rng, env)
    with open(path, "wb") as f:
        f.write(data)
    notes = [how]
    if rng.random() < 0.15:
        notes.append(place_hostile(rng, path, env["outside"], ["/dev/zero", "/dev/urandom", "fifo", "folder", "huge"]))
    if verb == "extract" and rng.random() < 0.5:
        # What OUTDIR already holds may point outside.
        trap = rng.randrange(5)
        victim_dir = os.path.join(env["outside"], "dir")
        if trap == 0:
            os.makedirs(out)
            os.symlink(victim_dir, os.path.join(out, "Data"))
        elif trap == 1:
            os.makedirs(os.path.join(out, "Data"))
            os.symlink(victim_dir, os.path.join(out, "Data", "Game"))
        elif trap == 2:
            os.makedirs(os.path.join(out, "Data", "Game"))
            os.symlink(os.path.join(env["outside"], "victim.txt"), os.path.join(out, "Data", "Game", "GameConfig.bin"))
        elif trap == 3:
            os.makedirs(os.path.join(out, "Data", "Game"))
            os.link(os.path.join(env["outside"], "victim.txt"), os.path.join(out, "Data", "Game", "GameConfig.bin"))
        else:
            os.makedirs(os.path.join(out, "Data", "Game"))
            os.mkfifo(os.path.join(out, "Data", "Game", "GameConfig.bin"))
        notes.append("outdir-trap-%d" % trap)
    argv = [env["tool"], "pack", verb, path] + ([out] if verb == "extract" else [])
    return argv, [out] if verb == "extract" else [], notes


def mutate_json_value(rng, value, depth=0):
    if isinstance(value, dict) and value and rng.random() < 0.7:
        key = rng.choice(list(value))
        value[key] = mutate_json_value(rng, value[key], depth + 1)
        return value
    if isinstance(value, list) and value and rng.random() < 0.7:
        i = rng.randrange(len(value))
        value[i] = mutate_json_value(rng, value[i], depth + 1)
        return value
    return rng.choice([
        None, True, -1, 0, 2 ** 31, 2 ** 63 - 1, -(2 ** 40), 1.5, "", [], {}, [[[[]]]],
        "../../outside/Secret.txt", "../outside/victim.txt", "/dev/zero", "/etc/passwd",
        "T" * rng.choice([64, 300, 100000, 5000000]), "\x1b[2J\x00x", "Plain/../../../outside/Secret.txt",
    ])


def case_build(rng, box, env):
    src = os.path.join(box, "src")
    out = os.path.join(box, "out")
    shutil.copytree(SOURCE_GAME, src, ignore=shutil.ignore_patterns("*.py"))
    files = sorted(os.path.relpath(os.path.join(d, f), src) for d, _, fs in os.walk(src) for f in fs)
    notes = []
    for _ in range(rng.randint(1, 3)):
        rel = rng.choice(files)
        path = os.path.join(src, rel)
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        op = rng.randrange(4)
        if op == 0 and rel.endswith((".json", ".tmj", ".tsj")):
            try:
                doc = json.load(open(path, encoding="utf-8"))
                doc = mutate_json_value(rng, doc)
                with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                    json.dump(doc, f)
                notes.append("json:" + rel)
            except ValueError:
                pass
        elif op == 1:
            data = open(path, "rb").read()
            with open(path, "wb") as f:
                f.write(mutate_bytes(rng, data))
            notes.append("bytes:" + rel)
        elif op == 2:
            os.unlink(path)
            notes.append("deleted:" + rel)
        else:
            what = place_hostile(rng, path, env["outside"], ["/dev/zero", "/dev/urandom", "fifo", "folder", "dangling",
                                                             "outside-secret", "huge"])
            if what == "outside-secret":
                os.symlink(os.path.join(env["outside"], "Secret.wav" if rel.endswith(".wav") else "Secret.txt"), path)
            notes.append(what + ":" + rel)
    if rng.random() < 0.3:
        extra = rng.randrange(5)
        if extra == 0:
            os.symlink(".", os.path.join(src, "sprites", "loop"))
        elif extra == 1:
            os.symlink("/", os.path.join(src, "scripts", "root"))
        elif extra == 2:
            os.symlink(os.path.join(env["outside"], "Secret.txt"), os.path.join(src, "scripts", "Extra.txt"))
        elif extra == 3:
            os.symlink("../../outside/Secret.wav", os.path.join(src, "sounds", "Extra.wav"))
        else:
            with open(os.path.join(src, "sprites", "\x1b[2J .png"), "wb") as f:
                f.write(b"\x89PNG")
        notes.append("extra-%d" % extra)
    if rng.random() < 0.2:
        os.makedirs(out)
        os.symlink(os.path.join(env["outside"], "dir"), os.path.join(out, "Data"))
        os.symlink(os.path.join(env["outside"], "victim.txt"), os.path.join(out, "Data.bin"))
        notes.append("out-links")
    argv = [env["tool"], "build", src, out]
    return argv, [out], notes


def case_image(rng, box, env):
    sources = []
    for folder in ("fuzz/corpus/gif", "fuzz/corpus/bmp", "fuzz/corpus/gfx", "fuzz/corpus/kzv", "tests/data/images"):
        d = os.path.join(REPO, folder)
        sources += sorted(os.path.join(d, f) for f in os.listdir(d) if not f.endswith(".idx"))
    source = rng.choice(sources)
    ext = os.path.splitext(source)[1]
    path = os.path.join(box, "image" + ext)
    out = os.path.join(box, "out")
    os.makedirs(out)
    data = open(source, "rb").read()
    with open(path, "wb") as f:
        f.write(mutate_bytes(rng, data) if rng.random() < 0.9 else b"")
    notes = [os.path.basename(source)]
    if rng.random() < 0.15:
        notes.append(place_hostile(rng, path, env["outside"], ["/dev/zero", "/dev/urandom", "fifo", "folder", "huge"]))
    argv = [env["tool"], "image", "decode", path, os.path.join(out, "image.raw")]
    return argv, [out], notes


CASES = {
    "settings": case_settings,
    "replay": case_replay,
    "pack-extract": lambda rng, box, env: case_pack(rng, box, env, "extract"),
    "pack-list": lambda rng, box, env: case_pack(rng, box, env, "list"),
    "build": case_build,
    "image": case_image,
}


# ---- running and judging ---------------------------------------------------

def snapshot(root, skip):
    """Every entry under root (links not followed) except those under skip."""
    state = {}
    for d, dirs, files in os.walk(root):
        if any(d == s or d.startswith(s + os.sep) for s in skip):
            dirs[:] = []
            continue
        for name in dirs + files:
            p = os.path.join(d, name)
            if any(p == s for s in skip):
                continue
            st = os.lstat(p)
            entry = (stat.S_IFMT(st.st_mode), st.st_size)
            if stat.S_ISREG(st.st_mode) and st.st_size < (1 << 20):
                entry += (hashlib.sha1(open(p, "rb").read()).hexdigest(),)
            elif stat.S_ISLNK(st.st_mode):
                entry += (os.readlink(p),)
            state[p] = entry
    return state


def built_in_sentinel(folders):
    for root in folders:
        for d, _, files in os.walk(root):
            for f in files:
                p = os.path.join(d, f)
                if os.path.isfile(p) and not os.path.islink(p) and os.path.getsize(p) < (64 << 20):
                    data = open(p, "rb").read()
                    if SENTINEL in data or bytes(255 - c for c in SENTINEL) in data:
                        return p
    return None


def make_outside(box):
    outside = os.path.join(box, "outside")
    os.makedirs(os.path.join(outside, "dir"))
    with open(os.path.join(outside, "victim.txt"), "wb") as f:
        f.write(b"precious " + SENTINEL + b"\n")
    with open(os.path.join(outside, "Secret.txt"), "wb") as f:
        f.write(b"// " + SENTINEL + b"\n")
    with open(os.path.join(outside, "Secret.wav"), "wb") as f:
        f.write(b"RIFF" + SENTINEL)
    with open(os.path.join(outside, "dir", "keep"), "wb") as f:
        f.write(b"keep")
    return outside


def run_one(kind, index, args, base):
    rng = random.Random("%d:%s:%d" % (args.seed, kind, index))
    box = os.path.join(base, "%s-%04d" % (kind, index))
    os.makedirs(box)
    env = dict(args.env)
    env["outside"] = make_outside(box)
    argv, writable, notes = CASES[kind](rng, box, env)
    before = snapshot(box, writable)
    proc_env = dict(os.environ)
    proc_env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0"
    proc_env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    proc_env["SDL_AUDIODRIVER"] = "dummy"
    proc_env["SDL_VIDEODRIVER"] = "dummy"
    started = time.time()
    p = subprocess.Popen(argv, cwd=box, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=proc_env, start_new_session=True)
    hung = False
    try:
        out, err = p.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        hung = True
        os.killpg(p.pid, signal.SIGKILL)  # the group this run started, nothing else
        out, err = p.communicate()
    seconds = time.time() - started
    err_text = err.decode("utf-8", "replace")
    result = {
        "kind": kind, "index": index, "notes": notes, "exit": p.returncode, "seconds": round(seconds, 2),
        "crash": (not hung) and p.returncode < 0,
        "hang": hung,
        "sanitizer": "AddressSanitizer" in err_text or "runtime error:" in err_text,
        "leak": "LeakSanitizer" in err_text,
        "escape": None,
    }
    after = snapshot(box, writable)
    changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
    if changed:
        result["escape"] = "changed " + os.path.relpath(changed[0], box)
    elif kind == "build":
        leaked = built_in_sentinel(writable)
        if leaked:
            result["escape"] = "built from outside: " + os.path.relpath(leaked, box)
    result["stderr"] = err_text[-2000:]
    result["argv"] = [os.path.relpath(a, box) if a.startswith(box) else a for a in argv]
    if not args.keep:
        shutil.rmtree(box, ignore_errors=True)
    return result


def finding(r):
    return r["crash"] or r["hang"] or r["sanitizer"] or r["leak"] or r["escape"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(REPO, "build-asan"), help="sanitizer build folder")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=300, help="runs per input kind")
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--timeout", type=float, default=30.0, help="seconds per run")
    ap.add_argument("--only", help="KIND:INDEX, one run (with --keep to look at its sandbox)")
    ap.add_argument("--keep", help="keep the sandboxes in this folder")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    args.env = {
        "kestal": os.path.join(build, "kestal"),
        "tool": os.path.join(build, "kestal-tool"),
        "game": os.path.join(build, "games", "buildgame"),
    }
    for what in ("kestal", "tool"):
        if not os.access(args.env[what], os.X_OK):
            sys.exit("campaign: %s is missing; build %s first (see DEVELOPERS.md)" % (args.env[what], build))
    if not os.path.isfile(os.path.join(args.env["game"], "Data.bin")):
        sys.exit("campaign: %s/Data.bin is missing" % args.env["game"])

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        base = tempfile.mkdtemp(prefix="campaign-", dir=os.path.abspath(args.keep))
    else:
        base = tempfile.mkdtemp(prefix="kestal-campaign-")
    if args.only:
        kind, index = args.only.split(":")
        jobs = [(kind, int(index))]
    else:
        kinds = args.kinds.split(",")
        for k in kinds:
            if k not in CASES:
                sys.exit("campaign: unknown kind '%s' (kinds: %s)" % (k, ", ".join(KINDS)))
        jobs = [(k, i) for k in kinds for i in range(args.runs)]

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for r in pool.map(lambda j: run_one(j[0], j[1], args, base), jobs):
            results.append(r)
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)

    print("seed %d, %d runs, builds in %s, %.0f s limit per run\n" % (args.seed, len(results), build, args.timeout))
    print("| input kind | runs | exit 0 | exit 1 or 2 | crash | hang | sanitizer report | leak | escape outside the folder |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind in dict.fromkeys(r["kind"] for r in results):
        rs = [r for r in results if r["kind"] == kind]
        print("| %s | %d | %d | %d | %d | %d | %d | %d | %d |" % (
            kind, len(rs), sum(r["exit"] == 0 for r in rs), sum(r["exit"] in (1, 2) for r in rs),
            sum(r["crash"] for r in rs), sum(r["hang"] for r in rs),
            sum(r["sanitizer"] for r in rs), sum(r["leak"] for r in rs), sum(bool(r["escape"]) for r in rs)))
    slowest = max(results, key=lambda r: r["seconds"])
    print("\nslowest run: %s:%d, %.2f s" % (slowest["kind"], slowest["index"], slowest["seconds"]))
    bad = [r for r in results if finding(r)]
    for r in bad:
        what = [w for w in ("crash", "hang", "sanitizer", "leak") if r[w]] + ([r["escape"]] if r["escape"] else [])
        print("\n%s:%d  %s  exit %s  (%s)" % (r["kind"], r["index"], ", ".join(what), r["exit"], " ".join(r["notes"])))
        print("  " + " ".join(r["argv"]))
        print("  " + "\n  ".join(r["stderr"].strip().splitlines()[-12:]))
        print("  again: fuzz/campaign_tools.py --seed %d --only %s:%d --keep /tmp/campaign" % (
            args.seed, r["kind"], r["index"]))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
