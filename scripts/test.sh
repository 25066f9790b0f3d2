#!/bin/sh
# Builds and runs every test: the normal build, a Release build (built, with
# the demo's hash test), the web build in headless
# Chromium, the Debian package (installed, run and removed, as root), the
# ASan+UBSan build, each test program whole in shuffled order
# under a few seeds, the console-CPU (ARMv6K) builds under qemu-arm, and each
# fuzz target briefly on its seed corpus.
# FUZZ_SECONDS (default 8) sets the time per fuzz target; 0 skips fuzzing.
# JOBS (default: the number of processors) sets the build and test jobs;
# SHUFFLE_SEEDS (default "1 2") the seeds of the normal build's shuffled
# runs, ASAN_SHUFFLE_SEEDS (default "1") the sanitizer build's, which cost
# four times as much: the whole script fits an hour on two cores.
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
SHUFFLE_SEEDS=${SHUFFLE_SEEDS:-"1 2"}
ASAN_SHUFFLE_SEEDS=${ASAN_SHUFFLE_SEEDS:-"1"}
FUZZ_SECONDS=${FUZZ_SECONDS:-8}

echo "== normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")
echo "== normal build, each test program shuffled"
JOBS=$JOBS scripts/run-shuffled.sh build $SHUFFLE_SEEDS

echo "== Release build (-O3 warnings), and the demo's hashes under it"
# A plain Release build must compile, tests included; its demo replay must
# give the committed hashes. Build only otherwise: the normal build's tests
# cover the rest, and the budget is an hour on two cores.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKESTAL_BENCH=OFF
cmake --build build-release -j "$JOBS"
(cd build-release && ctest --output-on-failure -j "$JOBS" -R '^DemoTest[.]')

echo "== web build and browser tests"
# Without emscripten, chromium or node a developer's run skips this part; CI
# must have them (scripts/install-deps.sh) and fails without.
if command -v emcmake >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1 && command -v node >/dev/null 2>&1; then
  JOBS="$JOBS" scripts/build-web.sh
  node --test tests/web/
elif [ -n "$CI" ]; then
  echo "test: the web build and its tests need emscripten, chromium and node (scripts/install-deps.sh)" >&2
  exit 1
else
  echo "test: skipping the web build and browser tests: emscripten, chromium or node is missing (scripts/install-deps.sh)"
fi

echo "== the Debian package: install, play, make a game, remove"
# dpkg -i needs root: a developer's run as another user skips this part; CI
# (as root on a clean machine) must run it. After the web build, so the
# package carries the web player.
if [ "$(id -u)" -eq 0 ] || [ -n "$CI" ]; then
  JOBS="$JOBS" scripts/package.sh
  deb=$(ls build/packages/kestal_*.deb)
  (
    work=$(mktemp -d)
    trap 'dpkg -r kestal >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    set -ex
    dpkg -i "$deb"
    cd "$work"
    XDG_DATA_HOME="$work/data" /usr/bin/kestal --headless --frames 60
    test -f "$work/data/kestal/demo/settings.ini"
    /usr/bin/kestal-tool new game
    /usr/bin/kestal-tool build game built
    /usr/bin/kestal-tool package built out --target linux
    if [ -f /usr/share/kestal/web/kestal.wasm ]; then
      /usr/bin/kestal-tool package built out --target web
    fi
    dpkg -r kestal
    test ! -e /usr/bin/kestal && test ! -e /usr/share/kestal
  )
else
  echo "test: skipping the Debian package's install test: dpkg -i needs root"
fi

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTAL_SANITIZE=ON -DKESTAL_BENCH=OFF
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$JOBS")
echo "== sanitizer build, each test program shuffled"
JOBS=$JOBS ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 scripts/run-shuffled.sh build-asan $ASAN_SHUFFLE_SEEDS

echo "== console CPU builds (ARMv6K: Linux and bare metal)"
JOBS=$JOBS scripts/build-console-cpu.sh
JOBS=$JOBS scripts/test-console-cpu.sh

if [ "$FUZZ_SECONDS" -gt 0 ]; then
  echo "== fuzz targets (${FUZZ_SECONDS}s each)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_FUZZ=ON \
    -DKESTAL_TESTS=OFF -DKESTAL_BENCH=OFF
  cmake --build build-fuzz -j "$JOBS"
  scripts/run-fuzzers.sh build-fuzz "$FUZZ_SECONDS"
fi
