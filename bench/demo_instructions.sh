#!/bin/sh
# Instructions per frame of act 1 of the demo under the recorded replay,
# counted by callgrind. Two runs end at steps FROM and TO, both inside act 1;
# the difference of their totals over TO - FROM is the cost of a frame of
# play, free of start-up and stage loading. Run from the source folder after
# scripts/build.sh:
#
#     bench/demo_instructions.sh [BUILD_DIR]      (default: build)
#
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
count() {
    valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.$1" "$BUILD/kestal" --game "$WORK" --home "$WORK" \
        --headless --frames "$1" --input demo/replays/acts.txt 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
A=$(count $FROM)
B=$(count $TO)
echo "instructions per frame, act 1 (steps $FROM-$TO): $(( (B - A) / (TO - FROM) ))"
