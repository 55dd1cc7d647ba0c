#!/usr/bin/env bash
# vorn on inputs made against it, at two sizes each: the time per byte must stay flat.
# Texts made to collide in a plain hash (bench/hostile/colliding_texts.py), one element
# nested 1,000,000 deep, and a million unclosed comment openers.
# Usage: bench/hostile/run.sh [build-directory]   (configured and built when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF >/dev/null
cmake --build "$build" --target vorn -j 8 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the input size, the best wall time of three runs and the time per byte.
measure() {  # name file
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f %e -o "$work/time" "$build/bin/vorn" "$2" "$work/out.vnt" 2>/dev/null || true
    local wall
    wall=$(tail -n 1 "$work/time")
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
  done
  awk -v name="$1" -v bytes="$(stat -c %s "$2")" -v s="$best" 'BEGIN {
    printf "  %-34s %10d bytes %7.2f s %8.1f ns/byte\n", name, bytes, s, s * 1e9 / bytes }'
}

for k in 14 16; do
  python3 "$root/bench/hostile/colliding_texts.py" "$k" >"$work/colliding.xml"
  measure "colliding texts, 2^$k" "$work/colliding.xml"
done
for depth in 250000 1000000; do
  python3 -c "import sys; n = $depth; sys.stdout.write('<a>' * n + 'x' + '</a>' * n)" >"$work/deep.xml"
  measure "nested $depth deep" "$work/deep.xml"
done
for count in 250000 1000000; do
  python3 -c "import sys; sys.stdout.write('<!--' * $count)" >"$work/openers.xml"
  measure "$count comment openers" "$work/openers.xml"
done
