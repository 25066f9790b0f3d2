#!/usr/bin/env python3
"""Instructions per frame of the demo's act 1 on the console's CPU: the ARMv6K
build's kestal under qemu-arm, counted by the plugin bench/qemu-insn.c. Two
runs end at steps FROM and TO of the recorded replay, both inside act 1; the
difference of their counts over TO - FROM is the cost of a frame of play, free
of start-up and stage loading. With --top N the count is also split by
function: the plugin buckets instructions by the translation block they ran
in, and each block goes to the binary's symbol (nm) that holds its address.

    bench/arm_instructions.py [--arm build-arm] [--native build] [--replay FILE] [--top N]

Needs a C compiler for the plugin, qemu-arm with plugin support and
arm-linux-gnueabihf-nm (for --top). Run from anywhere; paths are taken
relative to the source folder.
"""
import argparse
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPLAY = os.path.join(SOURCE, "demo", "replays", "acts.txt")


def build_plugin(work):
    lib = os.path.join(work, "libinsn.so")
    cc = os.environ.get("CC", "cc")
    subprocess.run([cc, "-shared", "-fPIC", "-O2", "-o", lib, os.path.join(SOURCE, "bench", "qemu-insn.c"),
                    "-Wl,--unresolved-symbols=ignore-all"], check=True)
    return lib


def run(args, work, plugin, steps):
    """Counts a run of `steps` steps: (total, {block address: count}, load address of kestal)."""
    home = os.path.join(work, "home.%d" % steps)
    os.mkdir(home)
    shutil.copy(os.path.join(args.native, "demo", "Data.bin"), home)
    blocks = os.path.join(work, "tb.%d" % steps)
    pages = os.path.join(work, "pages.%d" % steps)
    option = plugin + (",out=" + blocks if args.top else "")
    cmd = ["qemu-arm", "-plugin", option]
    if args.top:
        cmd += ["-d", "page", "-D", pages]
    cmd += [os.path.join(args.arm, "kestal"), "--game", os.path.join(args.native, "demo"), "--home", home,
            "--headless", "--frames", str(steps), "--input", args.replay]
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    total = re.search(r"guest instructions: (\d+)", done.stderr)
    if not total:
        sys.exit("arm_instructions: no count from qemu-arm (status %d): %s" % (done.returncode, done.stderr[-500:]))
    counts, base = {}, 0
    if args.top:
        with open(blocks) as f:
            for line in f:
                a, n = line.split()
                counts[int(a, 16)] = int(n)
        with open(pages) as f:
            m = re.search(r"start_code\s+0x([0-9a-f]+)", f.read())
            base = int(m.group(1), 16) if m else 0
    return int(total.group(1)), counts, base


def symbols(binary):
    nm = os.environ.get("NM", "arm-linux-gnueabihf-nm")
    out = subprocess.run([nm, "-C", "-n", "--defined-only", binary], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    addrs, names = [], []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwW" and not parts[2].startswith("$"):
            addrs.append(int(parts[0], 16))
            names.append(parts[2])
    return addrs, names


def by_function(counts, base, addrs, names, end):
    out = {}
    for a, n in counts.items():
        off = a - base
        if 0 <= off < end:
            i = bisect.bisect_right(addrs, off) - 1
            name = names[i] if i >= 0 else "(kestal, no symbol)"
        else:
            name = "(outside kestal: libraries, the loader)"
        out[name] = out.get(name, 0) + n
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--arm", default=os.path.join(SOURCE, "build-arm"), help="the ARM Linux build (default build-arm)")
    p.add_argument("--native", default=os.path.join(SOURCE, "build"), help="the native build whose demo is played")
    p.add_argument("--from", dest="first", type=int, default=int(os.environ.get("FROM", 300)))
    p.add_argument("--to", dest="last", type=int, default=int(os.environ.get("TO", 900)))
    p.add_argument("--replay", default=REPLAY, help="the replay played (default demo/replays/acts.txt)")
    p.add_argument("--top", type=int, default=0, help="also list the N dearest functions per frame")
    args = p.parse_args()
    work = tempfile.mkdtemp()
    try:
        plugin = build_plugin(work)
        a, ca, ba = run(args, work, plugin, args.first)
        b, cb, bb = run(args, work, plugin, args.last)
        frames = args.last - args.first
        print("ARM instructions per frame, act 1 (steps %d-%d, qemu-arm): %d" % (args.first, args.last, (b - a) // frames))
        if args.top:
            binary = os.path.join(args.arm, "kestal")
            addrs, names = symbols(binary)
            end = max(addrs) + 0x10000 if addrs else 0
            fa = by_function(ca, ba, addrs, names, end)
            fb = by_function(cb, bb, addrs, names, end)
            rows = sorted(((fb.get(k, 0) - fa.get(k, 0)) // frames, k) for k in set(fa) | set(fb))
            total = (b - a) / frames
            for n, name in reversed(rows[-args.top:]):
                print("%10d  %5.1f %%  %s" % (n, 100.0 * n / total if total else 0, name[:110]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
