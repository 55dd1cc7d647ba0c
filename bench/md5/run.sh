#!/usr/bin/env bash
# MD5 throughput against md5sum on the same 256 MiB, in one run.
# Usage: bench/md5/run.sh [build-directory]   (configured and built when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bin/md5_benchmark

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_BENCHMARKS=ON -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" --target md5_benchmark -j 8 >/dev/null

data=$(mktemp)
trap 'rm -f "$data"' EXIT
"$bench" --write-data="$data"
bytes=$(stat -c %s "$data")

# Best of five, after one run that brings the file into the page cache.
md5sum "$data" >/dev/null
best_ns=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  reference=$(md5sum "$data" | cut -d' ' -f1)
  elapsed=$(($(date +%s%N) - start))
  if [ -z "$best_ns" ] || [ "$elapsed" -lt "$best_ns" ]; then best_ns=$elapsed; fi
done

json=$("$bench" --benchmark_format=json --benchmark_repetitions=3 2>/dev/null)
# The best repetition, to match the best of md5sum's runs (the mean and median
# that follow them are never above it).
ours=$(printf '%s\n' "$json" | grep '"bytes_per_second"' | sed 's/.*: *\([0-9.e+]*\).*/\1/' |
  sort -g | tail -n 1)
label=$(printf '%s\n' "$json" | grep -m1 '"label"' | sed 's/.*"label": *"\([0-9a-f]*\)".*/\1/')

awk -v bytes="$bytes" -v ns="$best_ns" -v ours="$ours" -v same="$([ "$label" = "$reference" ] && echo yes || echo NO)" 'BEGIN {
  theirs = bytes / (ns / 1e9) / 1e6
  mine = ours / 1e6
  printf "md5sum:        %8.1f MB/s (best of 5, file in page cache)\n", theirs
  printf "md5_benchmark: %8.1f MB/s (best of 3 repetitions, from memory)\n", mine
  printf "ratio:         %8.1f %%\n", 100 * mine / theirs
  printf "same digest:   %s\n", same
}'
