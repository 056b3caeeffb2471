#!/bin/sh
# The writing programs under a file-size limit (ulimit -f, in blocks of 512 bytes): a write past it
# must fail like any failed write, so the program reports it and ends with its own status; the
# file-size signal must not end it (status 128 + 25). lmv-correct, whose saves are checked, must
# also fail the save and leave no output behind.
#   file_size_limit_test.sh LMV_CORRECT LMV_DEVELOP LMV_IMPORT PHOTOS_FOLDER
set -u
correct=$1
develop=$2
import=$3
photos=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  XDG_CACHE_HOME="$work/home/cache"
mkdir -p "$HOME"
failed=0
signal=$((128 + 25))

limited() {
  blocks=$1
  shift
  (ulimit -f "$blocks" && exec "$@") >"$work/out.txt" 2>&1
}

expect_failure() {
  name=$1
  status=$2
  if [ "$status" -eq "$signal" ]; then
    echo "FAIL $name: ended by the file-size signal"
    failed=1
  elif [ "$status" -eq 0 ]; then
    echo "FAIL $name: reported success"
    failed=1
  else
    echo "ok $name: status $status: $(head -c 300 "$work/out.txt")"
  fi
}

expect_no_signal() {
  name=$1
  status=$2
  if [ "$status" -eq "$signal" ]; then
    echo "FAIL $name: ended by the file-size signal"
    failed=1
  else
    echo "ok $name: status $status"
  fi
}

# lmv-correct in both modes: a corrected PNG of ~700 KB under a 64 KB limit.
for mode in engine platform; do
  out="$work/out-$mode.png"
  if [ "$mode" = platform ]; then
    limited 128 "$correct" --platform "$photos/astronaut.png" "$out"
  else
    limited 128 "$correct" "$photos/astronaut.png" "$out"
  fi
  expect_failure "lmv-correct ($mode)" $?
  if [ -e "$out" ]; then
    echo "FAIL lmv-correct ($mode): left an output behind"
    failed=1
  fi
  if ls -a "$work" | grep -q '^\.\?out-.*\..*[A-Za-z0-9]\{6\}$'; then
    echo "FAIL lmv-correct ($mode): left a temporary file behind"
    failed=1
  fi
done

# lmv-develop: a 16-bit TIFF of the generated DNG under a 16 KB limit.
"$develop" generate "$work/gradient.dng" >/dev/null 2>&1
limited 32 "$develop" "$work/gradient.dng" "$work/developed.tif"
expect_no_signal "lmv-develop" $?

# lmv-import: the catalogue's files under a 16 KB limit.
"$import" generate "$work/photos" >/dev/null 2>&1
limited 32 "$import" import "$work/catalogue" "$work/photos"
expect_no_signal "lmv-import" $?

exit $failed
