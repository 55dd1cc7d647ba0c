#!/usr/bin/env bash
# vorn figures on generated documents of 10 and 100 MiB: input throughput, transformed
# size and peak memory (from /usr/bin/time -v), beside xmlwf, md5sum and zstd -3 on the
# same files in the same run; then the peak memory of documents made of many top-level
# parts, to show that the tree holds only the current part and the indexes alone grow.
# Each time is the best of RUNS runs (3 unless set); on a shared machine more runs give
# steadier figures.
# Usage: [RUNS=n] bench/vorn/run.sh [build-directory]   (configured and built when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" --target vorn unvorn generate_document -j 8 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=${RUNS:-3}

# Runs a command $runs times; prints "<best seconds> <peak KiB of that run>".
measure() {
  local best="" peak=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || true
    local wall kib
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time")
    kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$wall
      peak=$kib
    fi
  done
  echo "$best $peak"
}

report() {  # name bytes seconds peak_kib [output_bytes]
  awk -v name="$1" -v bytes="$2" -v s="$3" -v kib="$4" -v out="${5:-}" 'BEGIN {
    mbs = s > 0 ? bytes / 1e6 / s : 0
    printf "  %-10s %6.2f s %8.1f MB/s %8.1f MiB peak", name, s, mbs, kib / 1024
    if (out != "") printf "   output %d bytes (%.1f%% of the input)", out, 100 * out / bytes
    printf "\n"
  }'
}

for mib in 10 100; do
  doc=$work/doc$mib.xml
  "$build/bin/generate_document" $((mib << 20)) >"$doc"
  bytes=$(stat -c %s "$doc")
  # xmlwf stops at the first error; the generator leaves "&" unescaped in one supplier
  # name, so it checks a copy with that one entity written out (same size within 0.1%).
  sed 's/& /\&amp; /g' "$doc" >"$work/wellformed.xml"
  echo "generated document, $mib MiB ($bytes bytes):"
  read -r s kib < <(measure "$build/bin/vorn" "$doc" "$work/doc.vnt")
  out=$(stat -c %s "$work/doc.vnt")
  report vorn "$bytes" "$s" "$kib" "$out"
  read -r s kib < <(measure "$build/bin/unvorn" "$work/doc.vnt" "$work/restored.xml")
  cmp -s "$doc" "$work/restored.xml" && same="restored byte for byte" || same="RESTORED DIFFERENTLY"
  report unvorn "$bytes" "$s" "$kib"
  echo "             ($same)"
  read -r s kib < <(measure xmlwf "$work/wellformed.xml")
  [ -s "$work/stderr" ] && echo "  xmlwf reported: $(head -c 200 "$work/stderr")"
  report xmlwf "$bytes" "$s" "$kib"
  read -r s kib < <(measure md5sum "$doc")
  report md5sum "$bytes" "$s" "$kib"
  read -r s kib < <(measure zstd -3 -q -f "$doc" -o "$work/doc.zst")
  report "zstd -3" "$bytes" "$s" "$kib" "$(stat -c %s "$work/doc.zst")"
done

# Many top-level parts: the generated records without their root element. The flush
# frees each part once the next one is written, so the tree stays the size of one part;
# what grows with the document is the two indexes. With parts that repeat one another
# the indexes stop growing too, and so does the peak memory.
echo "documents of many top-level parts (peak memory of vorn):"
for mib in 10 100; do
  "$build/bin/generate_document" $((mib << 20)) | sed '/^<catalog>$/d; /^<\/catalog>$/d' >"$work/parts.xml"
  read -r s kib < <(measure "$build/bin/vorn" "$work/parts.xml" "$work/parts.vnt")
  report "varied" "$(stat -c %s "$work/parts.xml")" "$s" "$kib" "$(stat -c %s "$work/parts.vnt")"
  head -c $((1 << 20)) "$work/parts.xml" | sed -n '/^  <item/,/^  <\/item>/p' >"$work/unit.xml"
  : >"$work/same.xml"
  while [ "$(stat -c %s "$work/same.xml")" -lt $((mib << 20)) ]; do
    cat "$work/unit.xml" "$work/unit.xml" "$work/unit.xml" "$work/unit.xml" >>"$work/same.xml"
  done
  read -r s kib < <(measure "$build/bin/vorn" "$work/same.xml" "$work/same.vnt")
  report "repeating" "$(stat -c %s "$work/same.xml")" "$s" "$kib" "$(stat -c %s "$work/same.vnt")"
done
