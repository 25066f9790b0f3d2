#!/bin/sh
# Cross-builds for the console's CPU (ARM11: ARMv6K, VFP, hard-float, ARM
# state), installing what it needs through scripts/install-deps.sh:
#   build-arm/       ARM Linux: kestal, kestal-tool and the tests, run by qemu-arm
#   build-arm-fuzz/  ARM Linux: the fuzz targets as corpus replays, run by qemu-arm
#   build-arm-eabi/  bare metal with newlib: the engine library and its link check
# JOBS sets the parallel jobs (default: every core).
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
LINUX=cmake/armv6k-linux-gnueabihf.cmake
BARE=cmake/armv6k-none-eabi.cmake

scripts/install-deps.sh

echo "== console CPU: ARM Linux build (build-arm)"
cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=$LINUX -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_BENCH=OFF
cmake --build build-arm -j "$JOBS"

echo "== console CPU: ARM Linux fuzz corpus replays (build-arm-fuzz)"
cmake -S . -B build-arm-fuzz -DCMAKE_TOOLCHAIN_FILE=$LINUX -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTAL_FUZZ_REPLAY=ON -DKESTAL_TESTS=OFF -DKESTAL_BENCH=OFF
cmake --build build-arm-fuzz -j "$JOBS" --target fuzz_targets

echo "== console CPU: bare-metal engine library (build-arm-eabi)"
cmake -S . -B build-arm-eabi -DCMAKE_TOOLCHAIN_FILE=$BARE -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-arm-eabi -j "$JOBS"
