#!/usr/bin/env bash
# The programs as installed: `cmake --install` into a scratch root, then the
# installed huesmith-headless converts the installed sample pictures, and
# every installed program answers --version and has its manual page.
#
#   install_test.sh BUILD-FOLDER PROGRAM...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD-FOLDER PROGRAM..." >&2
  exit 2
fi
build=$(realpath "$1")
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" || {
  cat "$scratch/install.log" >&2
  fail "cmake --install failed"
}

for program in "$@"; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not installed"
  version=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [[ ${version%%$'\n'*} == "$program "[0-9]* ]] || fail "$program --version says: $version"
  page=$root/usr/share/man/man1/$program.1.gz
  gzip -t "$page" 2>/dev/null || fail "usr/share/man/man1/$program.1.gz is not installed whole"
done

samples=$root/usr/share/huesmith/samples
work=$scratch/work
mkdir "$work"
cp "$samples"/*.BMP "$work"/
count=$(find "$work" -maxdepth 1 -type f | wc -l)
[ "$count" -eq 3 ] || fail "$count sample pictures installed, not 3"

# One version of each sample into the new folder OUT.
status=0
(cd "$work" && printf 'OUT\nS\nS\nS\n' | "$root/usr/bin/huesmith-headless" >"$scratch/run.out" 2>"$scratch/run.err") ||
  status=$?
[ "$status" -eq 0 ] || fail "the installed huesmith-headless ended with status $status: $(cat "$scratch/run.err")"
saved=$(cd "$work/OUT" && ls | sort | tr '\n' ' ')
[ "$saved" = "BRICKS_0.BMP SKIN_0.BMP TILE_0.BMP " ] || fail "saved: $saved"
echo "install test: ${*} installed; the installed samples converted: $saved"
