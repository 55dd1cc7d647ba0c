#!/usr/bin/env bash
# Measures unvorn restoring a generated document of about 110 MB, beside gzip -d and
# zstd -d restoring the same document from their own compressed files, in the same
# run: restored MB/s (best of $RUNS runs, output to /dev/null) and peak resident
# memory (/usr/bin/time -v). Then checks unvorn's memory and time on damaged texts
# made to stress its bounds.
#
#   bench/unvorn/run.sh            VORN_BIN=dir (default build/bin), DOC_BYTES, RUNS
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${VORN_BIN:-build/bin}
bytes=${DOC_BYTES:-110000000}
runs=${RUNS:-5}
here=bench/unvorn
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in generate_document vorn unvorn; do
  [ -x "$bin/$program" ] || { echo "missing $bin/$program (build first)"; exit 1; }
done

"$bin/generate_document" "$bytes" 1 >"$work/doc.xml"
status=0
"$bin/vorn" "$work/doc.xml" "$work/doc.vnt" 2>"$work/vorn.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/vorn.err"; echo "vorn failed ($status)"; exit 1; }
gzip -6 -c "$work/doc.xml" >"$work/doc.xml.gz"
zstd -q -3 -c "$work/doc.xml" >"$work/doc.xml.zst"

status=0
"$bin/unvorn" "$work/doc.vnt" "$work/restored.xml" 2>"$work/unvorn.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/unvorn.err"; echo "unvorn failed ($status)"; exit 1; }
cmp -s "$work/doc.xml" "$work/restored.xml" || { echo "unvorn did not restore the document"; exit 1; }
rm -f "$work/restored.xml"

document=$(stat -c %s "$work/doc.xml")
printf 'document   %11d bytes (generate_document %d 1)\n' "$document" "$bytes"
printf 'vorn       %11d bytes\n' "$(stat -c %s "$work/doc.vnt")"
printf 'gzip -6    %11d bytes\n' "$(stat -c %s "$work/doc.xml.gz")"
printf 'zstd -3    %11d bytes\n\n' "$(stat -c %s "$work/doc.xml.zst")"

# measure LABEL OUTPUT_BYTES COMMAND...: best wall time of $runs runs and the largest
# peak resident set among them. The command's standard error is discarded.
measure() {
  local label=$1 out_bytes=$2
  shift 2
  local best="" peak=0
  for ((run = 0; run < runs; run++)); do
    local start end seconds rss
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>/dev/null || true
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt")
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" -eq 1 ]; then best=$seconds; fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  printf '%-28s %7.3f s %9.1f MB/s %9.1f MiB peak\n' "$label" "$best" \
    "$(echo "$out_bytes / $best / 1000000" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
}

echo "restoring the document ($runs runs each, best time; output to /dev/null):"
measure "gzip -d" "$document" gzip -dc "$work/doc.xml.gz"
measure "zstd -d" "$document" zstd -dqc "$work/doc.xml.zst"
measure "unvorn file" "$document" "$bin/unvorn" "$work/doc.vnt"
measure "unvorn < file" "$document" sh -c 'exec "$0" <"$1"' "$bin/unvorn" "$work/doc.vnt"
measure "cat file | unvorn (spooled)" "$document" sh -c 'cat "$1" | "$0"' "$bin/unvorn" "$work/doc.vnt"

echo
echo "damaged texts (one run each):"
python3 "$here/hostile_files.py" chain 1000000 "$work/chain.vnt"
python3 "$here/hostile_files.py" cycle 1000000 "$work/cycle.vnt"
python3 "$here/hostile_files.py" doubling 40 "$work/doubling.vnt"
runs=1
measure "chain of 1,000,000 links" $((1000000 * 7 + 3 + $(stat -c %s "$work/chain.vnt") - 9)) \
  "$bin/unvorn" "$work/chain.vnt"
measure "cycle of 1,000,000 links" $((1000000 * 7 + $(stat -c %s "$work/cycle.vnt") - 9)) \
  "$bin/unvorn" "$work/cycle.vnt"
# 2^40 leaves of 71 bytes: only the first GB is read before the pipe closes.
measure "doubling 2^40, first 1 GB" 1000000000 \
  sh -c '"$0" "$1" | head -c 1000000000 >/dev/null' "$bin/unvorn" "$work/doubling.vnt"
