#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a bounded time,
# all at once. A crash, a timeout or an exhausted memory limit fails the run; the
# input that caused it is copied into tests/fuzz/regressions/<target>/ and printed,
# so that it can be kept as a regression case (the replay tests run that folder).
#
# tests/fuzz/run_fuzzers.sh [seconds per target, default 60] [build directory, default build-fuzz]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${2:-build-fuzz}
targets=(tokenizer extractor round_trip)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

work="$build/fuzz-work"
rm -rf "$work"
run_target() {
  local target=$1 dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp tests/fuzz/corpus/"$target"/* "$dir/corpus/"
  # Regression inputs seed the run too, so a fault that came back shows at once.
  if [ -d tests/fuzz/regressions/"$target" ]; then
    cp tests/fuzz/regressions/"$target"/* "$dir/corpus/" 2>/dev/null || true
  fi
  # The programs' own messages (one per bad digit, per cut reference) would swamp
  # the log; -close_fd_mask=2 silences them, and a failure is replayed loudly below.
  # A fixed seed makes a run repeatable: the same corpus meets the same mutations.
  "$build/bin/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -dict=tests/fuzz/markup.dict -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1 </dev/null
}

pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  dir="$work/$target"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || true)
    echo "fuzz $target: ok, ${runs:-?} inputs in ${seconds}s"
    continue
  fi
  failed=1
  echo "fuzz $target: FAILED; the end of its log ($dir/log):"
  tail -n 40 "$dir/log"
  mkdir -p tests/fuzz/regressions/"$target"
  for artifact in "$dir"/artifacts/{crash,timeout,oom,leak}-*; do
    [ -f "$artifact" ] || continue
    kept=tests/fuzz/regressions/"$target"/$(basename "$artifact")
    cp "$artifact" "$kept"
    echo "failing input kept as $kept:"
    od -A d -c "$kept" | head -n 40
    echo "the target on that input, with its messages:"
    "$build/bin/fuzz_$target" -timeout=10 -rss_limit_mb=2048 "$kept" 2>&1 </dev/null |
      grep -v '^INFO:' | tail -n 40 || true
  done
done
exit "$failed"
