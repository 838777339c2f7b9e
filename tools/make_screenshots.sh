#!/usr/bin/env bash
# Makes the README's screenshots with the headless program from the sample
# pictures: the editor in normal mode, in combination mode and the untouched view.
# Usage: tools/make_screenshots.sh [BUILD_DIR]   (default build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/huesmith-samples"
# Skins preset, a little brighter; then combination mode with the selector on
# the pants row and the shirt row marked; then the untouched picture.
printf 'OUT\n{F6}{UP}{UP}{SHOT normal.png}{TAB}{RIGHT}{SPACE}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{SHOT combination.png}O{SHOT untouched.png} {ESC}' \
  | "$build/huesmith-headless" SKIN.BMP > /dev/null
mkdir -p "$root/doc"
for shot in normal combination untouched; do
  cp "$shot.png" "$root/doc/editor-$shot.png"
done
echo "wrote doc/editor-normal.png, doc/editor-combination.png, doc/editor-untouched.png"
