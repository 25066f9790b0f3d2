#!/usr/bin/env python3
# Instructions the script compiler spends on a line, counted by callgrind in
# ParseScriptFilePath alone: a 10,000-line script against a 1,000-line one.
"""Compile cost per script line.

Writes two scripts of the same mix of lines (aliases, sub headers, if/else,
while, switch with cases, arithmetic, built-in calls with aliases, indexed
and global operands, comments), of 1,000 and 10,000 lines, and compiles each
with `kestal-tool script dump --config GameConfig.bin` (the demo's globals)
under callgrind, counting only what ParseScriptFilePath and what it calls
cost (`--toggle-collect`). The difference of the two totals over the 9,000
lines between them is the cost of a line, free of start-up. It also prints
what the demo's own scripts cost a line, compiled as one dump.

    bench/compile_instructions.py [--top N] [BUILD_DIR]     (default: build)

--top N lists the N dearest functions of the 10,000-line compile (their
own instructions per line). Needs valgrind.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

HEADER = """// Compile benchmark: the same block of lines over and over.
#alias 0:STATE_IDLE
#alias 1:STATE_WALK
#alias 2:STATE_TURN
#alias 3:STATE_HURT
#alias Object.Value0:Object.Timer
#alias Object.Value1:Object.Speed
#alias TempValue7:Scratch
#alias Object.Value2[+1]:Next.Value2
sub ObjectStartup
  Object.State=STATE_IDLE
endsub
sub ObjectMain
"""

# One block: 30 lines, balanced, as an enemy's main routine reads.
BLOCK = """  switch Object.State
  case STATE_IDLE
    Object.Timer++
    if Object.Timer>=60
      Object.Timer=0
      Object.State=STATE_WALK
    endif
    break
  case STATE_WALK
    Object.XPos+=Object.Speed
    ObjectTileGrip(0,0,16,0)
    if CheckResult==false
      Object.State=STATE_TURN
    endif
    break
  case STATE_TURN
    Object.Direction^=FLIP_X
    FlipSign(Object.Speed)
    Object.State=STATE_WALK // turn once
    break
  endswitch
  PlayerObjectCollision(C_TOUCH,-16,-12,16,12)
  while Scratch<4
    Scratch++
    Next.Value2+=Player.XVelocity
  loop
  TempValue0=Object.Rotation
  Sin(TempValue1,TempValue0)
  TempValue1>>=4
  Object.Frame=Stage.ActNo
  DrawSpriteFX(Object.Frame,FX_SCALE,Object.XPos,Object.YPos)
"""


def make_script(path, lines):
    head = HEADER.count("\n")
    block = BLOCK.count("\n")
    blocks = (lines - head - 1) // block
    rest = lines - head - 1 - blocks * block
    with open(path, "w") as f:
        f.write(HEADER)
        f.write(BLOCK * blocks)
        f.write("  Object.Timer=0\n" * rest)
        f.write("endsub\n")


def count(tool, work, files, config, keep):
    out = os.path.join(work, "cg.out")
    cmd = ["valgrind", "--tool=callgrind", "--toggle-collect=ParseScriptFilePath*", "--callgrind-out-file=" + out,
           tool, "script", "dump", "--config", config] + files
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=ROOT)
    with open(out) as f:
        m = re.search(r"^totals:\s*(\d+)", f.read(), re.M)
    if not m:
        sys.exit("callgrind wrote no totals")
    if keep:
        shutil.copy(out, keep)
    return int(m.group(1))


def top(profile, lines, n):
    text = subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", profile], capture_output=True,
                          text=True).stdout
    rows = []
    for line in text.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+\([ \d.]+%\)\s+(\S.*?)(\s+\[.*)?$", line)
        if m and ":" in m.group(2):
            rows.append((int(m.group(1).replace(",", "")), m.group(2)))
    for cost, name in sorted(rows, reverse=True)[:n]:
        print("%10d  %s" % (cost // lines, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--top", type=int, default=0)
    args = parser.parse_args()
    if not shutil.which("valgrind"):
        sys.exit("valgrind is not installed (apt-get install valgrind)")
    build = os.path.abspath(args.build)
    tool = os.path.join(build, "kestal-tool")
    config = os.path.join(build, "demo/Data/Game/GameConfig.bin")
    work = tempfile.mkdtemp()
    try:
        small, large = os.path.join(work, "small.txt"), os.path.join(work, "large.txt")
        make_script(small, 1000)
        make_script(large, 10000)
        keep = os.path.join(work, "large.cg") if args.top else None
        a = count(tool, work, [small], config, None)
        b = count(tool, work, [large], config, keep)
        print("compile, instructions per line (10,000-line script against 1,000): %d" % ((b - a) // 9000))
        demo = sorted(glob.glob(os.path.join(ROOT, "demo/game/scripts/**/*.txt"), recursive=True))
        demo_lines = 0
        for f in demo:
            with open(f, "rb") as h:
                demo_lines += h.read().count(b"\n")
        d = count(tool, work, demo, config, None)
        print("compile, instructions per line of the demo's %d scripts (%d lines): %d" %
              (len(demo), demo_lines, d // max(demo_lines, 1)))
        if args.top:
            top(keep, 10000, args.top)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
