#!/bin/sh
# --only takes one photograph by its name with or without its extension, and a name that matches
# none is refused before any work (it once ran no case without a word).
# Usage: only_test.sh QUALITY_REPORT
set -u
report=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for name in coffee coffee.png; do
  "$report" --only "$name" --jobs 4 > "$work/out" 2> "$work/err"
  rc=$?
  if [ "$rc" != 0 ] || ! grep -q "^15 photograph cases" "$work/out"; then
    echo "FAIL: --only $name: status $rc, $(tail -1 "$work/out") $(cat "$work/err")"; status=1
  fi
done
"$report" --only nothing > "$work/out" 2> "$work/err"
rc=$?
if [ "$rc" != 2 ] || [ -s "$work/out" ] || [ "$(wc -l < "$work/err")" != 1 ] ||
   ! grep -q "^quality_report: --only 'nothing' names none of the photographs (.*coffee.png" "$work/err"; then
  echo "FAIL: --only nothing: status $rc, out '$(cat "$work/out")', err '$(cat "$work/err")'"; status=1
fi
exit $status
