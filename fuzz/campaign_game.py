#!/usr/bin/env python3
"""Mutation campaign over the built demo: many headless runs of the player,
each with one game file damaged, looking for crashes, hangs, sanitizer
reports and leaks.

Every run copies the demo's Data/ tree, damages one file (bit flips, a cut,
bytes added, a zeroed range, a header field set to an extreme, and for
scripts a number set to an extreme or a block statement added or taken
away), packs the tree (or damages the pack itself) and plays the demo's
replay for as many frames as it takes to reach the file's stage. Run i of a
campaign depends only on the seed and i, so any finding replays with
--only i.

Run from the repository root against the sanitizer build (see DEVELOPERS.md):

    fuzz/campaign_game.py --build build-asan --runs 2000 --out /tmp/campaign

It prints a table (file kind x runs x status 0 / refused / crash / hang /
sanitizer report / leak / other) and keeps every failing run's damaged file
and command under OUT/fails/. A run that ends with status 1 and a reason on
stderr (a pack or configuration too damaged to start) counts as refused.
Not run by CI: a full campaign takes the better part of an hour on the
Debug sanitizer build, a quarter of one on an optimised build with the same
sanitizers (DEVELOPERS.md).
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

KINDS = ["pack", "gameconfig", "stage", "sprite", "animation", "palette", "script", "sound", "music"]

# Logic steps at which the replay enters each stage folder (title, both
# Meadow acts, the bonus garden), plus a margin to run the stage for a while.
STAGE_FRAMES = {"Title": 300, "Meadow": 600, "Bonus": 3700}
KIND_FRAMES = {"pack": 900, "gameconfig": 900, "palette": 900, "music": 900, "sprite": 1200, "animation": 1200,
               "sound": 1200, "script": 2000}
# Files a stage reads only when the replay is well into it.
LATE_FILES = {"Stages/Meadow/Act2.bin": 2100}

EXTREMES_INT = ["2147483647", "-2147483648", "-1", "0", "65535", "-65536", "0x7FFFFFFF", "1073741824"]
BLOCK_LINES = ["while TempValue0 == TempValue0", "loop", "switch TempValue1", "case 0", "endswitch", "if 1 == 1",
               "else", "endif", "break", "endsub", "sub ObjectMain", "#alias 1:X"]


def kind_of(rel):
    top = rel.split("/")[0]
    if rel == "Game/GameConfig.bin":
        return "gameconfig"
    if top == "Stages":
        return "stage"
    if top == "Sprites" or rel == "Game/SystemText.gif":
        return "sprite"
    return {"Animations": "animation", "Palettes": "palette", "Scripts": "script", "SoundFX": "sound",
            "Music": "music"}.get(top)


def frames_for(kind, rel):
    if rel in LATE_FILES:
        return LATE_FILES[rel]
    if kind == "stage":
        return STAGE_FRAMES[rel.split("/")[1]]
    return KIND_FRAMES[kind]


def mutate_bytes(rng, data):
    """One damage to a byte string; returns (new bytes, description)."""
    data = bytearray(data)
    n = len(data)
    how = rng.choice(["flip", "cut", "extend", "zero", "extreme"])
    if n == 0:
        how = "extend"
    if how == "flip":
        k = rng.choice([1, 1, 2, 4, 8, 16])
        spots = [rng.randrange(n * 8) for _ in range(k)]
        for b in spots:
            data[b // 8] ^= 1 << (b % 8)
        return bytes(data), "flip %d bits at %s" % (k, ",".join(str(b) for b in spots[:4]))
    if how == "cut":
        at = rng.randrange(n) if rng.random() < 0.5 else rng.randrange(min(n, 256))
        return bytes(data[:at]), "cut to %d bytes" % at
    if how == "extend":
        if rng.random() < 0.5 and n:
            return bytes(data + data), "doubled"
        extra = bytes(rng.randrange(256) for _ in range(rng.choice([1, 7, 100, 4096])))
        return bytes(data + extra), "%d bytes added" % len(extra)
    if how == "zero":
        start = rng.randrange(n)
        length = min(n - start, rng.choice([1, 4, 16, 256, 4096]))
        data[start:start + length] = bytes(length)
        return bytes(data), "zeroed %d bytes at %d" % (length, start)
    # A header field set to an extreme: early offsets are favoured.
    at = rng.randrange(min(n, 64)) if rng.random() < 0.7 else rng.randrange(n)
    value = rng.choice([b"\x00", b"\xff", b"\x7f", b"\x80", b"\x00\x00", b"\xff\xff", b"\xff\x7f", b"\x00\x80",
                        b"\xff\xff\xff\x7f", b"\x00\x00\x00\x80", b"\x7f\xff\xff\xff", b"\x80\x00\x00\x00",
                        b"\xff\xff\xff\xff", b"\x00\x00\x00\x00"])
    data[at:at + len(value)] = value
    return bytes(data[:max(n, at + len(value))]), "bytes %s at %d" % (value.hex(), at)


def mutate_script(rng, data):
    """Script-aware damage: numbers to extremes, block lines added or removed."""
    text = data.decode("latin-1")
    lines = text.split("\n")
    how = rng.choice(["number", "number", "block", "drop", "bytes"])
    if how == "number":
        spots = [m for m in re.finditer(r"-?\b(0x[0-9A-F]+|\d+)\b", text)]
        if spots:
            m = rng.choice(spots)
            value = rng.choice(EXTREMES_INT)
            return (text[:m.start()] + value + text[m.end():]).encode("latin-1"), \
                "number at %d set to %s" % (m.start(), value)
    if how == "block":
        at = rng.randrange(len(lines) + 1)
        line = rng.choice(BLOCK_LINES)
        lines.insert(at, line)
        return "\n".join(lines).encode("latin-1"), "line %d '%s' added" % (at + 1, line)
    if how == "drop" and lines:
        at = rng.randrange(len(lines))
        dropped = lines.pop(at)
        return "\n".join(lines).encode("latin-1"), "line %d '%s' removed" % (at + 1, dropped.strip()[:30])
    return mutate_bytes(rng, data)


def link_tree(src, dst):
    for dirpath, _, files in os.walk(src):
        rel = os.path.relpath(dirpath, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for f in files:
            os.link(os.path.join(dirpath, f), os.path.join(dst, rel, f))


def classify(code, err, timed_out):
    if timed_out:
        return "hang"
    if "ERROR: LeakSanitizer" in err:
        return "leak"
    if re.search(r"DEADLYSIGNAL|SEGV|stack-overflow|FPE on|ABRT|BUS on", err) or code < 0:
        return "crash"
    if "runtime error:" in err or "ERROR: AddressSanitizer" in err:
        return "sanitizer"
    # A game that cannot start (its pack or configuration too damaged) ends
    # with status 1 and says why; that is a refusal, not a fault.
    if code == 1 and err.strip():
        return "refused"
    if code != 0:
        return "exit %d" % code
    return "ok"


def plan(seed, runs, files_by_kind, kinds):
    """The damage of every run, from the seed alone."""
    cases = []
    for i in range(runs):
        rng = random.Random("%d/%d" % (seed, i))
        kind = kinds[i % len(kinds)]
        rel = "Data.bin" if kind == "pack" else rng.choice(files_by_kind[kind])
        cases.append({"id": i, "kind": kind, "file": rel, "rng": "%d/%d" % (seed, i)})
    return cases


def run_case(case, args):
    rng = random.Random(case["rng"] + "/damage")
    work = tempfile.mkdtemp(prefix="kestal-game-campaign-")
    try:
        game, home = os.path.join(work, "game"), os.path.join(work, "home")
        os.makedirs(home)
        link_tree(args.data, os.path.join(game, "Data"))
        pack = os.path.join(home, "Data.bin")
        if case["kind"] == "pack":
            shutil.copyfile(args.pack, pack)
            data = open(pack, "rb").read()
            damaged, how = mutate_bytes(rng, data)
            target = pack
        else:
            target = os.path.join(game, "Data", case["file"])
            data = open(target, "rb").read()
            damaged, how = (mutate_script if case["kind"] == "script" else mutate_bytes)(rng, data)
            os.unlink(target)
        with open(target, "wb") as f:
            f.write(damaged)
        if case["kind"] != "pack":
            subprocess.run([args.tool, "pack", "create", pack, game], check=True, stdout=subprocess.DEVNULL)
        frames = frames_for(case["kind"], case["file"])
        cmd = [args.kestal, "--game", game, "--home", home, "--headless", "--frames", str(frames), "--input",
               args.replay]
        if args.hash:
            cmd += ["--hash", os.path.join(home, "frames.hash")]
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1", UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        timed_out = False
        try:
            p = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=args.timeout)
            code, err = p.returncode, p.stderr.decode("latin-1")
        except subprocess.TimeoutExpired as e:
            timed_out, code, err = True, 0, (e.stderr or b"").decode("latin-1")
        result = classify(code, err, timed_out)
        last = 0
        hashes = os.path.join(home, "frames.hash")
        if os.path.exists(hashes):
            tail = open(hashes).read().split()
            last = int(tail[-2]) if len(tail) >= 2 else 0
        out = dict(case, how=how, frames=frames, result=result, reached=last if args.hash else None)
        if result not in ("ok", "refused"):
            keep = os.path.join(args.out, "fails", "%05d" % case["id"])
            os.makedirs(keep, exist_ok=True)
            with open(os.path.join(keep, os.path.basename(target)), "wb") as f:
                f.write(damaged)
            with open(os.path.join(keep, "report.txt"), "w") as f:
                f.write(json.dumps(out) + "\n" + " ".join(cmd) + "\n" + err[-20000:])
        return out
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build-asan", help="the sanitizer build folder (kestal, kestal-tool, demo/)")
    ap.add_argument("--runs", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=180, help="seconds per run before it counts as a hang")
    ap.add_argument("--hash", action="store_true",
                    help="record frame hashes, so each run's result names the last frame it reached (twice as slow)")
    ap.add_argument("--out", default="campaign-out")
    ap.add_argument("--only", type=int, action="append", help="run only these case numbers (repeatable)")
    ap.add_argument("--kinds", help="comma-separated subset of: " + ",".join(KINDS))
    args = ap.parse_args()

    args.kestal = os.path.abspath(os.path.join(args.build, "kestal"))
    args.tool = os.path.abspath(os.path.join(args.build, "kestal-tool"))
    args.data = os.path.abspath(os.path.join(args.build, "demo", "Data"))
    args.pack = os.path.abspath(os.path.join(args.build, "demo", "Data.bin"))
    args.replay = os.path.abspath("demo/replays/acts.txt")
    args.out = os.path.abspath(args.out)
    for path in (args.kestal, args.tool, args.data, args.pack, args.replay):
        if not os.path.exists(path):
            sys.exit("campaign: %s is missing (build the demo first)" % path)
    os.makedirs(args.out, exist_ok=True)

    files_by_kind = {k: [] for k in KINDS}
    for dirpath, _, files in os.walk(args.data):
        for f in sorted(files):
            rel = os.path.relpath(os.path.join(dirpath, f), args.data).replace(os.sep, "/")
            kind = kind_of(rel)
            if kind:
                files_by_kind[kind].append(rel)
    for k in files_by_kind:
        files_by_kind[k].sort()
    kinds = args.kinds.split(",") if args.kinds else KINDS
    cases = plan(args.seed, args.runs, files_by_kind, kinds)
    if args.only:
        cases = [c for c in cases if c["id"] in args.only]

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for n, r in enumerate(pool.map(lambda c: run_case(c, args), cases), 1):
            results.append(r)
            if r["result"] not in ("ok", "refused"):
                print("run %d (%s %s, %s): %s" % (r["id"], r["kind"], r["file"], r["how"], r["result"]), flush=True)
            if n % 100 == 0:
                print("%d/%d runs" % (n, len(cases)), flush=True)
    with open(os.path.join(args.out, "results.jsonl"), "w") as f:
        for r in results:
            f.write(json.dumps(r) + "\n")

    faults = ["crash", "hang", "sanitizer", "leak", "other"]
    columns = ["status 0", "refused"] + faults
    print("\n| file kind | runs | " + " | ".join(columns) + " |")
    print("|---|---|" + "---|" * len(columns))
    totals = {c: 0 for c in columns + ["runs"]}
    for k in kinds:
        rows = [r for r in results if r["kind"] == k]
        counts = {c: 0 for c in columns}
        for r in rows:
            result = r["result"]
            key = "status 0" if result == "ok" else result if result in columns else "other"
            counts[key] += 1
        totals["runs"] += len(rows)
        for c in columns:
            totals[c] += counts[c]
        print("| %s | %d | %s |" % (k, len(rows), " | ".join(str(counts[c]) for c in columns)))
    print("| all | %d | %s |" % (totals["runs"], " | ".join(str(totals[c]) for c in columns)))
    return 1 if any(totals[c] for c in faults) else 0


if __name__ == "__main__":
    sys.exit(main())
