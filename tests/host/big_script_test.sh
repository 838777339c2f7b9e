#!/usr/bin/env bash
# A key script of 100 MB, made on the fly, through a pipe and through a file:
# the program checks all of it before it runs, runs it, and stays under 16 MB
# resident (GNU time's figure). The script leaves the editor at once, so only
# the check reads the bytes after its first keys.
#
#   big_script_test.sh HUESMITH-HEADLESS SAMPLE.BMP
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 HUESMITH-HEADLESS SAMPLE.BMP" >&2
  exit 2
fi
headless=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-big-script.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/PIC.BMP"
cd "$work"
limit_kb=$((16 * 1024))
size=100000000

script() {
  printf 'OUT\n{ESC}'
  head -c "$size" /dev/zero | tr '\0' 'x'
  printf '{F1}\n'
}

check() {
  local what=$1 status=$2
  local peak
  peak=$(tail -n 1 peak)
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $what: status $status" >&2
    exit 1
  fi
  if [ "$peak" -ge "$limit_kb" ]; then
    echo "FAIL: $what: peak resident $peak KB, not under $limit_kb KB" >&2
    exit 1
  fi
  if ! grep -q 'Thanx for using HUESMITH!' transcript; then
    echo "FAIL: $what: the run did not reach its goodbye" >&2
    exit 1
  fi
  echo "$what: $peak KB resident at most"
  rm -rf OUT
}

status=0
script | /usr/bin/time -f %M -o peak "$headless" PIC.BMP > transcript || status=$?
check "100 MB through a pipe" "$status"

script > keys
status=0
/usr/bin/time -f %M -o peak "$headless" PIC.BMP < keys > transcript || status=$?
check "100 MB from a file" "$status"
