#!/bin/sh
# Runs every fuzz target in BUILD_DIR/fuzz for SECONDS on a scratch copy of
# its committed seed corpus (fuzz/corpus/<name>/). Fails on any finding.
set -e
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build-fuzz}" && pwd)
SECONDS_EACH=${2:-20}
status=0
passed=0
failed=0
for bin in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" | sed 's/^fuzz_//')
  seeds="fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "-- fuzz $name (${SECONDS_EACH}s)"
  if ! "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$BUILD/fuzz/$name-" "$work" >"$BUILD/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: FAILED (see $BUILD/fuzz/$name.log)"
    tail -40 "$BUILD/fuzz/$name.log"
    status=1
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  rm -rf "$work"
done
echo "fuzz: $passed passed, $failed failed"
exit $status
