#!/usr/bin/env bash
# Installs what the tests need and the machine lacks, builds the project twice, as
# released and with the address and undefined-behaviour sanitizers, runs every test in
# both builds, then fuzzes each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tests/install_dependencies.sh

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== release build"
run_suite build -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON
echo "== sanitizer build (address, undefined behaviour)"
run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_TESTS=ON

# ---- Fuzzing: after the unit tests, each fuzz target runs for a bounded time (all
# at once) in its own clang build. A crash or a timeout fails the run and keeps the
# input in tests/fuzz/regressions/<target>/.
echo "== fuzzing (libFuzzer, address and undefined-behaviour sanitizers)"
tests/fuzz/run_fuzzers.sh 60 build-fuzz
