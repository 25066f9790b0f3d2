#!/usr/bin/env python3
# Instructions a data pack's look-up and its index cost, counted by callgrind
# on reader_bench: a look-up in packs of 10 to 100,000 files, and building
# the index, per entry.
"""Pack look-up and index instruction counts.

Runs build/bench/reader_bench under callgrind for one iteration of a
benchmark at a time, counting only the function named (`--toggle-collect`):

  look-up   LoadFile of the last file of the last folder (BM_PackLookupLast),
            in packs of 10, 10,000 and 100,000 files in one folder and in 100
  index     BuildPackIndex when the pack opens (BM_PackOpen), per entry, for
            packs of small files (300 B to 3 KiB) and of larger ones (10 to
            50 KiB, BM_PackOpenLarge)

    bench/pack_instructions.py [BUILD_DIR]      (default: build)

The packs are written into a scratch folder on the first run of each shape
(about 450 MB in all). Needs valgrind.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def count(bench, work, name, function):
    env = dict(os.environ, KESTAL_BENCH_PACKS=work)
    out = os.path.join(work, "cg.out")
    cmd = ["valgrind", "--tool=callgrind", "--toggle-collect=" + function, "--callgrind-out-file=" + out, bench,
           "--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_min_time=0", "--benchmark_format=json"]
    r = subprocess.run(cmd, capture_output=True, text=True, env=env)
    runs = json.loads(r.stdout)["benchmarks"] if r.stdout.strip() else []
    if not runs or runs[0].get("error_occurred"):
        sys.exit("%s did not run: %s" % (name, r.stderr[-400:]))
    with open(out) as f:
        total = int(re.search(r"^totals:\s*(\d+)", f.read(), re.M).group(1))
    return total / runs[0]["iterations"]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    bench = os.path.join(build, "bench/reader_bench")
    if not shutil.which("valgrind"):
        sys.exit("valgrind is not installed (apt-get install valgrind)")
    work = tempfile.mkdtemp()
    try:
        # The packs are written once, natively, for the counted runs to find.
        env = dict(os.environ, KESTAL_BENCH_PACKS=work)
        subprocess.run([bench, "--benchmark_filter=BM_PackLookupLast|BM_PackOpen", "--benchmark_min_time=0"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        for folders in (1, 100):
            for files in (10, 10000, 100000):
                shape = "%d/%d" % (files, min(folders, files))
                n = count(bench, work, "BM_PackLookupLast/" + shape, "LoadFile*")
                print("look-up, instructions (last file, %s files/folders): %d" % (shape, n))
        for name, files in (("BM_PackOpen/100000/100", 100000), ("BM_PackOpen/10000/1", 10000),
                            ("BM_PackOpenLarge/4000", 4000)):
            n = count(bench, work, name, "BuildPackIndex*")
            print("index build, instructions per entry (%s): %d" % (name, n / files))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
