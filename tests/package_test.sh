#!/usr/bin/env bash
# The Debian package as `cpack` makes it from the build: it holds exactly the
# programs, their compressed manual pages, the copyright file, the changelog,
# the sample pictures and the user's guide HUESMITH.TXT (so nothing of a
# user's own runs), its changelog
# names its version, and lintian reports no error and no warning.
#
#   package_test.sh BUILD-FOLDER PROGRAM...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD-FOLDER PROGRAM..." >&2
  exit 2
fi
build=$(realpath "$1")
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
  command -v "$tool" >/dev/null || fail "$tool is needed (bash tools/setup.sh test installs it)"
done

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" -G DEB >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log" >&2
  fail "cpack failed"
}
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}

expected=(
  ./usr/share/doc/huesmith/changelog.gz
  ./usr/share/doc/huesmith/copyright
  ./usr/share/huesmith/samples/BRICKS.BMP
  ./usr/share/huesmith/samples/HUESMITH.TXT
  ./usr/share/huesmith/samples/SKIN.BMP
  ./usr/share/huesmith/samples/TILE.BMP
)
for program in "$@"; do
  expected+=("./usr/bin/$program" "./usr/share/man/man1/$program.1.gz")
done
printf '%s\n' "${expected[@]}" | sort >"$scratch/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$scratch/contents"
diff -u "$scratch/expected" "$scratch/contents" || fail "the package holds other files than expected (+ extra, - missing)"

version=$(dpkg-deb -f "$deb" Version)
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/huesmith/changelog.gz | gunzip | head -n 1)
[[ $entry == "huesmith ($version) "* ]] || fail "the changelog's last entry is not version $version: $entry"
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "section $(dpkg-deb -f "$deb" Section)"

# Lintian as a packager runs it: errors and warnings shown, info left out.
report=$(lintian --fail-on error,warning "$deb" 2>"$scratch/lintian.err") || {
  echo "$report" >&2
  cat "$scratch/lintian.err" >&2
  fail "lintian failed"
}
[ -z "$report" ] || {
  echo "$report" >&2
  fail "lintian reports the above"
}
echo "package test: $(basename "$deb"): ${#expected[@]} files as expected, lintian clean"
