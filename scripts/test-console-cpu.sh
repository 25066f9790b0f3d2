#!/bin/sh
# Runs the console-CPU builds of scripts/build-console-cpu.sh under qemu-arm:
# the whole demo replay must print the native build's hash lines exactly, a
# saved state written by either build must load in the other and go on with
# the same hash lines (and a rewind give them too), then the instructions a
# frame of act 1 costs are printed, then the ARM test suite, the fuzz corpus
# replays and the bare-metal checks run.
# NATIVE (default build) is the native build to compare with; JOBS as there.
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
NATIVE=${NATIVE:-build}
REPLAY=demo/replays/acts.txt

for f in "$NATIVE/kestal" "$NATIVE/demo/Data.bin" build-arm/kestal build-arm-eabi/console_link_check; do
  if [ ! -f "$f" ]; then
    echo "test-console-cpu: $f is missing (run scripts/build.sh and scripts/build-console-cpu.sh)" >&2
    exit 1
  fi
done

echo "== console CPU: the whole demo replay under qemu-arm against the native build"
# Every step the replay holds buttons for, and a second to settle.
steps=$(awk '!/^#/ && NF { n += $1 } END { print n + 60 }' "$REPLAY")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in native arm; do
  mkdir "$work/$side"
  cp "$NATIVE/demo/Data.bin" "$work/$side/"
done
play() {
  side=$1
  shift
  "$@" --game "$NATIVE/demo" --home "$work/$side" --headless --frames "$steps" --input "$REPLAY" \
    --hash "$work/$side.hash" >"$work/$side.log" 2>&1 || { cat "$work/$side.log"; exit 1; }
}
play native "$NATIVE/kestal"
play arm qemu-arm build-arm/kestal
if ! cmp -s "$work/native.hash" "$work/arm.hash"; then
  echo "test-console-cpu: the ARM build's frames differ from the native build's; first difference (native, then ARM):"
  diff "$work/native.hash" "$work/arm.hash" | head -4
  exit 1
fi
echo "demo replay: $(wc -l <"$work/arm.hash") hash lines identical over $steps steps"

echo "== console CPU: saved states written by one build load in the other"
# A state inside act 1, saved by each build; each loads the other's, and
# both rewind alike.
at=400
frames=700
states() {
  side=$1
  shift
  "$@" --game "$NATIVE/demo" --home "$work/$side" --headless --frames $frames --input "$REPLAY" \
    --save-state "$at:$work/$side.kstate" --hash "$work/$side.full" >"$work/$side.log" 2>&1 ||
    { cat "$work/$side.log"; exit 1; }
}
load() {
  side=$1
  from=$2
  shift 2
  "$@" --game "$NATIVE/demo" --home "$work/$side" --headless --frames $frames --input "$REPLAY" \
    --load-state "$work/$from.kstate" --hash "$work/$side-from-$from.hash" >"$work/$side.log" 2>&1 ||
    { echo "test-console-cpu: the $side build refused the $from build's state:"; cat "$work/$side.log"; exit 1; }
  tail -n $((frames - at)) "$work/$from.full" | cmp -s - "$work/$side-from-$from.hash" ||
    { echo "test-console-cpu: the $side build, from the $from build's state, gives other frames"; exit 1; }
}
states native "$NATIVE/kestal"
states arm qemu-arm build-arm/kestal
load arm native qemu-arm build-arm/kestal
load native arm "$NATIVE/kestal"
for side in native arm; do
  bin="$NATIVE/kestal"
  [ $side = native ] || bin="qemu-arm build-arm/kestal"
  $bin --game "$NATIVE/demo" --home "$work/$side" --headless --frames $frames --input "$REPLAY" \
    --rewind 500:120 --hash "$work/$side.rewind" >"$work/$side.log" 2>&1 || { cat "$work/$side.log"; exit 1; }
done
cmp -s "$work/native.rewind" "$work/arm.rewind" ||
  { echo "test-console-cpu: the ARM build rewinds to other frames than the native build"; exit 1; }
echo "saved states: each build goes on from the other's with the same $((frames - at)) hash lines; rewinds alike"

echo "== console CPU: instructions a frame of act 1 under qemu-arm (a figure, not a check)"
# The console's budget is 4.47 million cycles a frame (268 MHz at 60 Hz).
# Counting needs qemu-arm's plugin support and a C compiler; without them the
# figure is left out, and no figure fails the run.
python3 bench/arm_instructions.py --arm build-arm --native "$NATIVE" ||
  echo "(no count: bench/arm_instructions.py could not run)"

echo "== console CPU: the test suite under qemu-arm (build-arm)"
(cd build-arm && ctest --output-on-failure -j "$JOBS")

echo "== console CPU: the fuzz corpora under qemu-arm (build-arm-fuzz)"
(cd build-arm-fuzz && ctest --output-on-failure -j "$JOBS")

echo "== console CPU: the bare-metal program asks for no more than the console's CPU"
# qemu-arm emulates a newer CPU and Debian's armhf libraries need one, so
# only the bare-metal link, engine and newlib alone, shows what the console
# gets: ARMv6K, VFPv2, arguments in VFP registers.
attrs=$(arm-none-eabi-readelf -A build-arm-eabi/console_link_check)
for want in "Tag_CPU_arch: v6K" "Tag_FP_arch: VFPv2" "Tag_ABI_VFP_args: VFP registers"; do
  if ! echo "$attrs" | grep -q "$want"; then
    echo "test-console-cpu: build-arm-eabi/console_link_check lacks '$want':"
    echo "$attrs"
    exit 1
  fi
done
echo "console_link_check: ARMv6K, VFPv2, hard-float"

echo "== console CPU: bare metal under qemu-arm semihosting (build-arm-eabi)"
(cd build-arm-eabi && ctest --output-on-failure -j "$JOBS")
