#!/usr/bin/env bash
# Transforms the sample document with vorn, restores it with unvorn, and shows that the
# restored bytes are the original. Both programs end a complete run with exit status 1.
set -u
cd "$(dirname "$0")/.."
bin=${VORN_BIN:-build/bin}
document=samples/catalog.xml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/vorn" "$document" "$work/catalog.vnt" 2>"$work/vorn.err"
[ $? -eq 1 ] || { cat "$work/vorn.err"; echo "vorn failed"; exit 1; }
"$bin/unvorn" "$work/catalog.vnt" "$work/catalog.xml" 2>"$work/unvorn.err"
[ $? -eq 1 ] || { cat "$work/unvorn.err"; echo "unvorn failed"; exit 1; }

echo "document:    $(wc -c <"$document") bytes  ($document)"
echo "transformed: $(wc -c <"$work/catalog.vnt") bytes"
if cmp -s "$document" "$work/catalog.xml"; then
  echo "restored:    $(wc -c <"$work/catalog.xml") bytes, identical to the document"
else
  echo "restored:    differs from the document"
  exit 1
fi
echo
echo "first lines of the transformed text:"
head -c 600 "$work/catalog.vnt"
echo
