#!/bin/sh
# Rewrites demo/replays/acts.hash, the frame hashes of the title screen and
# the first 300 steps of act 1 under the recorded replay, after a deliberate
# change to the demo or the engine's picture. Run from the source folder:
#
#     demo/tools/regen_hash.sh [BUILD_DIR]      (default: build)
#
# It plays exactly as tests/demo_test.cpp does: headless, in a fresh home
# folder holding a copy of the demo's data pack.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
cp "$BUILD/demo/Data.bin" "$HOME_DIR/"
"$BUILD/kestal" --game "$BUILD/demo" --home "$HOME_DIR" --headless --frames 380 \
  --input demo/replays/acts.txt --hash demo/replays/acts.hash
echo "wrote demo/replays/acts.hash ($(wc -l < demo/replays/acts.hash) frames)"
