#!/usr/bin/env bash
# Builds the project twice, as released and with the address and undefined-behaviour
# sanitizers, and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== release build"
run_suite build -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build (address, undefined behaviour)"
run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON

# ---- Fuzzing: after the unit tests, each fuzz target runs for a bounded time (all
# at once) in its own clang build. A crash or a timeout fails the run and keeps the
# input in tests/fuzz/regressions/<target>/.
echo "== fuzzing (libFuzzer, address and undefined-behaviour sanitizers)"
tests/fuzz/run_fuzzers.sh 60 build-fuzz
