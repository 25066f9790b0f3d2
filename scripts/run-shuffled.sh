#!/bin/sh
# Runs every test program of a build whole, in shuffled order, under a few
# seeds. ctest gives each test a process of its own, so it never sees a test
# that leans on what another test of the same program left behind; this does.
#
#     scripts/run-shuffled.sh BUILD_DIR [SEED...]      (default seeds: 1 2 3)
#
# JOBS (default: the number of processors) programs run at a time.
set -e
BUILD=${1:?usage: run-shuffled.sh BUILD_DIR [SEED...]}
shift
SEEDS=${*:-"1 2 3"}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
export SEEDS LOGS
# The programs run in their tests folder, as ctest runs them.
cd "$BUILD/tests"
for program in ./*_test; do
  [ -x "$program" ] && echo "$program"
done | xargs -P "$JOBS" -n 1 sh -c '
  for seed in $SEEDS; do
    "$0" --gtest_shuffle --gtest_random_seed="$seed" >"$LOGS/${0#./}.$seed" 2>&1 ||
      echo "${0#./} $seed" >>"$LOGS/failed"
  done'
if [ -s "$LOGS/failed" ]; then
  while read -r program seed; do
    echo "FAILED: $program --gtest_shuffle --gtest_random_seed=$seed"
    grep -E '^\[  FAILED  \]|Failure$' "$LOGS/$program.$seed" | head -20
  done <"$LOGS/failed"
  exit 1
fi
echo "every test program passes in shuffled order (seeds $SEEDS)"
