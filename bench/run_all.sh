#!/usr/bin/env bash
# One table, in one run, of throughput and peak memory: vorn, unvorn, the tokenizer
# alone and MD5 alone, beside cat, md5sum, gzip -6 and zstd -3 (and their
# decompressors beside unvorn) on the same bytes, for a generated 100 MiB document
# and for the real corpus (the files of unicode-cldr-core, concatenated).
#
# MB/s is the document's size (for vorn, unvorn and the tools alike: the restored
# document's size for the decompressors) over the wall time of the best of three
# runs, files in the page cache, output to /dev/null; peak memory is the maximum
# resident set size that /usr/bin/time -v reports for that run.
#
# bench/run_all.sh [build directory, default build-bench] [corpus directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
corpus_dir=${2:-/usr/share/unicode/cldr}

if [ ! -d "$corpus_dir" ]; then
  echo "no corpus at $corpus_dir: install unicode-cldr-core" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_BENCHMARKS=ON -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 --target vorn unvorn generate_document tokenize_file md5_file >/dev/null
bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure COMMAND: runs it three times under /usr/bin/time -v and prints the best wall
# time in seconds and the peak memory in KiB of that run.
measure() {
  local best_ns="" best_kib="" start elapsed kib
  for _ in 1 2 3; do
    start=$(date +%s%N)
    # vorn and unvorn end a complete run with status 1; the tools with 0.
    /usr/bin/time -v -o "$work/time" bash -c "exec $1" </dev/null || true
    elapsed=$(($(date +%s%N) - start))
    kib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time")
    if [ -z "$best_ns" ] || [ "$elapsed" -lt "$best_ns" ]; then
      best_ns=$elapsed
      best_kib=$kib
    fi
  done
  echo "$best_ns $best_kib"
}

# row NAME BYTES OUTPUT_BYTES COMMAND
row() {
  local result
  result=$(measure "$4")
  awk -v name="$1" -v bytes="$2" -v out="$3" -v ns="${result% *}" -v kib="${result#* }" \
      -v cat_rate="${cat_rate:-0}" 'BEGIN {
    rate = bytes / (ns / 1e9) / 1e6
    ratio = (out == "") ? "" : sprintf("%6.1f %%", 100 * out / bytes)
    versus = (cat_rate > 0) ? sprintf("%6.2f", rate / cat_rate) : "  1.00"
    printf "  %-22s %9.1f %9s %10.1f   %-12s %s\n", name, rate, versus, kib / 1024, out, ratio
  }'
  if [ "$1" = "cat" ]; then
    cat_rate=$(awk -v bytes="$2" -v ns="${result% *}" 'BEGIN { print bytes / (ns / 1e9) / 1e6 }')
  fi
}

table() {
  local title=$1 document=$2 bytes transformed losses
  bytes=$(stat -c %s "$document")
  # Both programs end a complete run with status 1.
  local status=0
  "$bin/vorn" "$document" "$work/t.vnt" 2>"$work/vorn.err" || status=$?
  [ "$status" -eq 1 ] || { echo "vorn ended with status $status" >&2; exit 1; }
  status=0
  "$bin/unvorn" "$work/t.vnt" "$work/restored" 2>/dev/null || status=$?
  [ "$status" -eq 1 ] || { echo "unvorn ended with status $status" >&2; exit 1; }
  losses=$(grep -c '^line [0-9]*: .*dropped' "$work/vorn.err" || true)
  gzip -6 -c "$document" >"$work/t.gz"
  zstd -q -3 -c "$document" >"$work/t.zst"
  transformed=$(stat -c %s "$work/t.vnt")
  echo
  echo "$title: $bytes bytes"
  # Where vorn reported losses, the restored bytes are the document less those bytes.
  if cmp -s "$document" "$work/restored"; then
    echo "  round trip: restored byte for byte"
  elif PYTHONPATH="$root/tests/checker" python3 -c '
import sys, vorn_reports
document, restored, err = (open(name, "rb").read() for name in sys.argv[1:])
report = vorn_reports.read_vorn_errors(err)
carried, problems = vorn_reports.carried_document(document, report)
sys.exit(0 if carried == restored and not problems and not report.markers else 1)
' "$document" "$work/restored" "$work/vorn.err"; then
    echo "  round trip: restored byte for byte, less the bytes of the $losses loss reports of vorn"
  else
    echo "  round trip: RESTORED BYTES DIFFER"
  fi
  printf "  %-22s %9s %9s %10s   %-12s %s\n" "program" "MB/s" "x cat" "peak MiB" "output" "of input"
  cat_rate=
  row "cat" "$bytes" "" "cat '$document' >/dev/null"
  row "md5sum" "$bytes" "" "md5sum '$document' >/dev/null"
  row "MD5 alone (md5_file)" "$bytes" "" "'$bin/md5_file' '$document' >/dev/null"
  row "tokenizer alone" "$bytes" "" "'$bin/tokenize_file' '$document' >/dev/null"
  row "vorn" "$bytes" "$transformed" "'$bin/vorn' <'$document' >/dev/null 2>/dev/null"
  row "gzip -6" "$bytes" "$(stat -c %s "$work/t.gz")" "gzip -6 -c '$document' >/dev/null"
  row "zstd -3" "$bytes" "$(stat -c %s "$work/t.zst")" "zstd -q -3 -c '$document' >/dev/null"
  row "unvorn" "$bytes" "" "'$bin/unvorn' '$work/t.vnt' >/dev/null 2>/dev/null"
  row "gzip -d" "$bytes" "" "gzip -d -c '$work/t.gz' >/dev/null"
  row "zstd -d" "$bytes" "" "zstd -q -d -c '$work/t.zst' >/dev/null"
}

echo "MB/s: document bytes per second of wall time, best of 3 runs; x cat: against cat;"
echo "peak MiB: maximum resident set size (/usr/bin/time -v); output: compressed bytes."
"$bin/generate_document" $((100 << 20)) 1 >"$work/generated.xml"
table "generated document (generate_document $((100 << 20)) 1)" "$work/generated.xml"
find "$corpus_dir" -type f | LC_ALL=C sort | xargs cat >"$work/corpus.xml"
rm -f "$work/generated.xml"
table "real corpus ($corpus_dir, $(find "$corpus_dir" -type f | wc -l) files concatenated)" "$work/corpus.xml"
