#!/bin/sh
# Builds the web player into build-web/site/: index.html, kestal-page.js (with
# kestal-options.js and kestal-touch.js), the
# engine (kestal.wasm) and its loader (kestal.js), and the bundled demo's data
# pack (Data.bin), taken from the native build's demo (build/demo/Data.bin),
# which is built first when it is missing. Needs Debian's emscripten
# (scripts/install-deps.sh); nothing is downloaded.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! command -v emcmake >/dev/null 2>&1; then
  echo "build-web: emscripten is not installed (run scripts/install-deps.sh)" >&2
  exit 1
fi
# Debian's emscripten finds its JavaScript parser (node-acorn) only here when
# the node on PATH is not Debian's own.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

if [ ! -f build/demo/Data.bin ]; then
  echo "== native build of the demo's data pack"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$JOBS" --target demo
fi

echo "== web build"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKESTAL_WEB_PACK="$ROOT/build/demo/Data.bin"
cmake --build build-web -j "$JOBS"
ls -l build-web/site
