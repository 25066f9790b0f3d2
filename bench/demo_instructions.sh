#!/bin/sh
# Instructions per frame of act 1 of the demo under the recorded replay,
# counted by callgrind on the main thread only: the audio thread's dummy
# driver is paced by the wall clock, so its share differs from run to run.
# Two runs end at steps FROM and TO, both inside act 1; the difference of
# their totals over TO - FROM is the cost of a frame of play, free of start-up
# and stage loading. Run from the source folder after scripts/build.sh:
#
#     bench/demo_instructions.sh [BUILD_DIR]      (default: build)
#
# KEEP=DIR keeps the main thread's callgrind profiles there (for
# callgrind_annotate). ARGS adds options to both runs: the rewind's recording
# is on in every run, so ARGS=--rewind-seconds\ 0 gives the frame without it.
# Needs valgrind (apt-get install valgrind).
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FROM=300
TO=1700
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$BUILD/demo/Data" "$BUILD/demo/Data.bin" "$WORK/"
# With --separate-threads callgrind writes one profile per thread, numbered
# in the order the threads started: -01 is the main thread.
count() {
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$WORK/cg.$1" "$BUILD/kestal" \
        --game "$WORK" --home "$WORK" --headless --frames "$1" --input demo/replays/acts.txt $ARGS >/dev/null 2>&1
    [ -z "$KEEP" ] || cp "$WORK/cg.$1-01" "$KEEP/callgrind.main.$1"
    sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$WORK/cg.$1-01"
}
A=$(count $FROM)
B=$(count $TO)
[ -n "$A" ] && [ -n "$B" ] || { echo "no main-thread profile was written" >&2; exit 1; }
echo "instructions per frame, act 1 (steps $FROM-$TO, main thread): $(( (B - A) / (TO - FROM) ))"
