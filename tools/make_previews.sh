#!/usr/bin/env bash
# Makes the README's gallery of preview sheets with the converter from the
# sample pictures: the bricks as a texture, the skin with every row allowed
# (so that its fullbright and shirt/pants pixels show), the tile darker.
# Usage: tools/make_previews.sh [BUILD_DIR]          writes doc/preview-*.png
#        tools/make_previews.sh --check [BUILD_DIR]  fails when doc/ holds other sheets
# (default BUILD_DIR: build/)
set -euo pipefail
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/huesmith-samples"
convert() { "$build/huesmith-convert" -q -o out --preview sheets "$@"; }
convert BRICKS.BMP
convert --preset all SKIN.BMP
convert --brightness -20 TILE.BMP
status=0
for sheet in BRICKS SKIN TILE; do
  name="preview-$(echo "$sheet" | tr A-Z a-z).png"
  if [ "$check" = 1 ]; then
    if ! cmp -s "sheets/${sheet}_0.PNG" "$root/doc/$name"; then
      echo "doc/$name is not the sheet the converter makes now: run tools/make_previews.sh" >&2
      status=1
    fi
  else
    cp "sheets/${sheet}_0.PNG" "$root/doc/$name"
  fi
done
[ "$check" = 1 ] || echo "wrote doc/preview-bricks.png, doc/preview-skin.png, doc/preview-tile.png"
exit "$status"
