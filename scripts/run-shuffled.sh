#!/bin/sh
# Runs every test program of a build whole, in shuffled order, under a few
# seeds. ctest gives each test a process of its own, so it never sees a test
# that leans on what another test of the same program left behind; this does.
#
#     scripts/run-shuffled.sh BUILD_DIR [SEED...]      (default seeds: 1 2 3)
set -e
BUILD=${1:?usage: run-shuffled.sh BUILD_DIR [SEED...]}
shift
SEEDS=${*:-"1 2 3"}
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT
failed=0
# The programs run in their tests folder, as ctest runs them.
cd "$BUILD/tests"
for program in ./*_test; do
  [ -x "$program" ] || continue
  for seed in $SEEDS; do
    if ! "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$LOG" 2>&1; then
      echo "FAILED: $program --gtest_shuffle --gtest_random_seed=$seed"
      grep -E '^\[  FAILED  \]|Failure$' "$LOG" | head -20
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] && echo "every test program passes in shuffled order (seeds $SEEDS)"
exit "$failed"
