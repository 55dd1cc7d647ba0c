#!/usr/bin/env bash
# Tokenizer figures on one generated 64 MiB document: throughput beside a plain
# single-byte read loop over the same file (both in the same process, the file in the
# page cache, ten repetitions interleaved, the best of each), the parts of the cost,
# the cost per byte of an unclosed comment at 1, 4 and 16 MiB, and the peak memory of
# a whole scan (from /usr/bin/time -v).
# Usage: bench/tokenizer/run.sh [build-directory]   (configured and built when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_BENCHMARKS=ON -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" --target tokenizer_benchmark tokenize_file generate_document -j 8 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
document=$work/document.xml
"$build/bin/generate_document" $((64 << 20)) >"$document"
echo "document: $(stat -c %s "$document") bytes"

"$build/bin/tokenizer_benchmark" --document="$document" --benchmark_repetitions=10 \
  --benchmark_enable_random_interleaving=true

peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

# Peak memory of one scan of the document; the block grows only with the longest token.
peak=$(peak_kib "$build/bin/tokenize_file" "$document")
"$build/bin/tokenize_file" "$document"
awk -v kib="$peak" 'BEGIN {
  printf "peak memory, 64 MiB document: %.1f MiB (target under 16 MiB): %s\n",
         kib / 1024, kib < 16 * 1024 ? "met" : "NOT met"
}'

# For contrast: one unclosed comment of 16 MiB must be held whole while it is tried.
{ printf '<!--'; head -c $((16 << 20)) /dev/zero | tr '\0' 'x'; } >"$work/unclosed.xml"
peak=$(peak_kib "$build/bin/tokenize_file" "$work/unclosed.xml")
awk -v kib="$peak" 'BEGIN { printf "peak memory, one unclosed 16 MiB comment: %.1f MiB\n", kib / 1024 }'
