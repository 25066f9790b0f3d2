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
# FROM and TO (default 300 and 900, as bench/arm_instructions.py counts the
# console's CPU) and REPLAY (default demo/replays/acts.txt) choose the steps
# and the replay; TOP=N also lists the N dearest functions of a frame (their
# own instructions, callgrind_annotate's exclusive counts). KEEP=DIR keeps the
# main thread's callgrind profiles there (for callgrind_annotate). ARGS adds
# options to both runs: the rewind's recording is on in every run, so
# ARGS=--rewind-seconds\ 0 gives the frame without it. Needs valgrind
# (apt-get install valgrind).
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FROM=${FROM:-300}
TO=${TO:-900}
REPLAY=${REPLAY:-demo/replays/acts.txt}
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$BUILD/demo/Data" "$BUILD/demo/Data.bin" "$WORK/"
# With --separate-threads callgrind writes one profile per thread, numbered
# in the order the threads started: -01 is the main thread.
count() {
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$WORK/cg.$1" "$BUILD/kestal" \
        --game "$WORK" --home "$WORK" --headless --frames "$1" --input "$REPLAY" $ARGS >/dev/null 2>&1
    [ -z "$KEEP" ] || cp "$WORK/cg.$1-01" "$KEEP/callgrind.main.$1"
    sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$WORK/cg.$1-01"
}
A=$(count $FROM)
B=$(count $TO)
[ -n "$A" ] && [ -n "$B" ] || { echo "no main-thread profile was written" >&2; exit 1; }
echo "instructions per frame, act 1 (steps $FROM-$TO, main thread): $(( (B - A) / (TO - FROM) ))"
if [ -n "$TOP" ]; then
    # Exclusive counts per function of both runs; the difference per frame.
    for n in $FROM $TO; do
        callgrind_annotate --auto=no --threshold=100 "$WORK/cg.$n-01" 2>/dev/null | grep -v '=>' |
            sed -n 's/^ *\([0-9,]*\) *([ 0-9.]*%) *\([^[]*:[^[]*\).*/\1\t\2/p' |
            awk -F'\t' '{ gsub(",", "", $1); print $1 "\t" $2 }' >"$WORK/fn.$n"
    done
    awk -F'\t' -v n=$((TO - FROM)) 'NR == FNR { a[$2] = $1; next } { printf "%10d  %s\n", ($1 - a[$2]) / n, $2 }' \
        "$WORK/fn.$FROM" "$WORK/fn.$TO" | sort -rn | head -n "$TOP"
fi
