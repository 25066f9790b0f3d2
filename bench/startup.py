#!/usr/bin/env python3
# Start-up and exit times of `kestal --headless --frames 1` on the built demo,
# and the main thread's instructions to the first presented frame.
"""Start-up benchmark of the player program.

Each run plays the built demo's data pack headless for one step, from a
scratch copy (its settings.ini is rewritten by every run), with
KESTAL_REPORT_FIRST_FRAME set, so kestal prints the monotonic time at which
it presented its first frame. A run yields:

  start  spawn of the process -> first frame presented (the figure to keep low)
  exit   first frame presented -> process ended (shutdown, settings written)
  wall   spawn -> process ended
  cpu    user + system time of the process (perf's task-clock)

Several binaries are run alternately (A B A B ...) so that a loaded machine
weighs on each alike; the medians of RUNS runs are printed per binary.
--callgrind counts, with callgrind, the main thread's instructions up to the
first frame (dynamic loader included) and after it, which do not wander with
the machine's load.

    bench/startup.py [--runs 20] [--callgrind] [BIN ...]   (default: build/kestal)
"""

import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIRST_FRAME = re.compile(rb"kestal: first frame presented at (\d+) ns")


def scratch_game(work, pack):
    game = tempfile.mkdtemp(dir=work)
    shutil.copy(pack, os.path.join(game, "Data.bin"))
    return game


def one_run(binary, game):
    env = dict(os.environ, KESTAL_REPORT_FIRST_FRAME="1")
    cmd = [binary, "--game", game, "--home", game, "--headless", "--frames", "1"]
    spawned = time.monotonic_ns()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    ended = time.monotonic_ns()
    proc.returncode = os.waitstatus_to_exitcode(status)
    m = FIRST_FRAME.search(err)
    if proc.returncode != 0 or not m:
        sys.exit("%s failed (status %d): %s" % (" ".join(cmd), proc.returncode, err.decode(errors="replace")))
    first = int(m.group(1))
    return ((first - spawned) / 1e6, (ended - first) / 1e6, (ended - spawned) / 1e6,
            (usage.ru_utime + usage.ru_stime) * 1e3)


def callgrind(binary, game, work):
    """Main-thread instructions up to the first presented frame and after it."""
    out = os.path.join(work, "cg.out")
    # A profile part is dumped when gfxSwapBuffers (the presentation) returns;
    # with one step there is one such part, and the final dump holds the rest.
    subprocess.run(["valgrind", "--tool=callgrind", "--separate-threads=yes", "--dump-after=gfxSwapBuffers*",
                    "--callgrind-out-file=" + out, binary, "--game", game, "--home", game, "--headless",
                    "--frames", "1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    before = after = None
    for path in glob.glob(out + "*"):
        with open(path) as f:
            total = re.search(r"^(?:summary|totals): (\d+)", f.read(), re.M)
        os.remove(path)
        # Thread 1 is the main thread: cg.out.1-01 is its first part (up to
        # the first frame), cg.out-01 its final dump.
        if path.endswith(".1-01"):
            before = int(total.group(1)) if total else 0
        elif path.endswith("cg.out-01"):
            after = int(total.group(1)) if total else 0
    if before is None or after is None:
        return None
    return before, after


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--pack", default=os.path.join(ROOT, "build", "demo", "Data.bin"))
    ap.add_argument("--callgrind", action="store_true")
    ap.add_argument("binaries", nargs="*", default=[os.path.join(ROOT, "build", "kestal")])
    args = ap.parse_args()
    if args.callgrind and not shutil.which("valgrind"):
        sys.exit("valgrind is not installed (apt-get install valgrind)")
    if not os.path.isfile(args.pack):
        sys.exit("no data pack at %s (build the demo first: scripts/build.sh)" % args.pack)

    work = tempfile.mkdtemp(prefix="kestal-startup-")
    try:
        games = {b: scratch_game(work, args.pack) for b in args.binaries}
        for b in args.binaries:  # a first run of each warms the page cache
            one_run(b, games[b])
        results = {b: [] for b in args.binaries}
        for _ in range(args.runs):
            for b in args.binaries:
                results[b].append(one_run(b, games[b]))
        for b in args.binaries:
            start, exit_, wall, cpu = (statistics.median(col) for col in zip(*results[b]))
            print("%s: start %.1f ms, exit %.1f ms, wall %.1f ms, cpu %.1f ms (medians of %d runs)"
                  % (b, start, exit_, wall, cpu, args.runs))
            if args.callgrind:
                counts = callgrind(b, games[b], work)
                if counts:
                    print("%s: main thread %.1f M instructions to the first frame, %.1f M after it"
                          % (b, counts[0] / 1e6, counts[1] / 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
