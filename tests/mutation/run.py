#!/usr/bin/env python3
# Mutation check of the test suite: applies each mutation of mutations.py
# (one changed operator or constant in the engine) on its own, rebuilds,
# runs the tests and reports which tests failed; a mutation no test catches
# is a hole in the suite. Not part of CI: a full run rebuilds once per
# mutation. See DEVELOPERS.md.
#
#     tests/mutation/run.py [--build DIR] [--jobs N] [--exclude REGEX] [--only TEXT] [--list]
#
# --exclude takes a ctest regex of tests to leave out (e.g. DemoTest, to see
# what only the demo's hashes catch); --only keeps the mutations whose name
# contains TEXT (several texts separated by commas). The source tree is restored after every mutation, also when
# the run is interrupted.

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

from mutations import MUTATIONS  # noqa: E402


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def configure(build):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        r = run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DKESTAL_BENCH=OFF"])
        if r.returncode:
            sys.exit("configure failed:\n" + r.stdout)


def build_and_test(build, jobs, exclude, command=None):
    r = run(["cmake", "--build", build, "-j", str(jobs)])
    if r.returncode:
        return None, "does not build"
    if command:
        # A mutation outside what ctest runs names its own test command,
        # run from the top folder: failing is being caught.
        r = run(command, cwd=ROOT)
        return ([" ".join(command[-1:])] if r.returncode else []), None
    cmd = ["ctest", "--test-dir", build, "-j", str(jobs), "--timeout", "120"]
    if exclude:
        cmd += ["-E", exclude]
    r = run(cmd)
    # ctest lists skipped tests (a test that cannot run as root) the same
    # way as failed ones; they are no failure.
    failed = re.findall(r"^\s*\d+ - (\S+) \((?!Skipped)", r.stdout, re.M)
    return failed, None


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-mutation"))
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--exclude", default="")
    ap.add_argument("--only", default="")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()

    wanted = [w for w in args.only.split(",") if w] or [""]
    chosen = [m for m in MUTATIONS if any(w in m[0] for w in wanted)]
    if args.list:
        for name, path, *_ in chosen:
            print(f"{name:32} {path}")
        return 0

    configure(args.build)
    failed, error = build_and_test(args.build, args.jobs, args.exclude)
    if error or failed:
        sys.exit(f"the unmutated tree must build and pass first: {error or ', '.join(failed)}")

    survivors = 0
    for name, path, original, mutated, *command in chosen:
        full = os.path.join(ROOT, path)
        with open(full, encoding="utf-8") as f:
            text = f.read()
        count = text.count(original)
        if count != 1:
            print(f"{name:32} STALE (original text found {count} times in {path})", flush=True)
            survivors += 1
            continue
        try:
            with open(full, "w", encoding="utf-8") as f:
                f.write(text.replace(original, mutated))
            failed, error = build_and_test(args.build, args.jobs, args.exclude, command[0] if command else None)
        finally:
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        if error:
            verdict = f"killed ({error})"
        elif failed:
            shown = ", ".join(failed[:4]) + (f" and {len(failed) - 4} more" if len(failed) > 4 else "")
            verdict = f"killed by {shown}"
        else:
            verdict = "SURVIVED"
            survivors += 1
        print(f"{name:32} {verdict}", flush=True)

    # Leave the build matching the restored sources.
    run(["cmake", "--build", args.build, "-j", str(args.jobs)])
    print(f"{len(chosen) - survivors} of {len(chosen)} mutations killed")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
