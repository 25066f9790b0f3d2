#!/bin/sh
# Rewrites tools/starter/replays/run.hash, the frame hashes of the first 300
# steps of the starter game under tools/starter/replays/run.txt, after a
# deliberate change to the starter or to the engine's picture. Run from the
# source folder:
#
#     tools/starter/regen-hash.sh [BUILD_DIR]      (default: build)
#
# It plays exactly as tests/starter_game_test.cpp does: a fresh
# `kestal-tool new`, built, played headless from its own folder.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/kestal-tool" new "$WORK/src" >/dev/null
"$BUILD/kestal-tool" build "$WORK/src" "$WORK/game" >/dev/null
"$BUILD/kestal" --game "$WORK/game" --headless --frames 300 \
  --input tools/starter/replays/run.txt --hash tools/starter/replays/run.hash >/dev/null
echo "wrote tools/starter/replays/run.hash ($(wc -l < tools/starter/replays/run.hash) frames)"
