#!/bin/sh
# Runs one compile or link (the rest of the command line) and keeps what the compiler or linker
# said beside its output, as OUTPUT.warnings, while that said a warning; the next build of the
# output without one removes it. A build that makes nothing anew so still knows the warnings of
# what it made before (scripts/check_build_warnings.py lists them). The compiler cache replays a
# hit's messages, so a warning of a cached object is kept too.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
[ -n "$out" ] || exec "$@"
said="$out.warnings"
"$@" 2>"$said.tmp"
status=$?
cat "$said.tmp" >&2
if grep -q 'warning:' "$said.tmp"; then
  mv -f "$said.tmp" "$said"
else
  rm -f "$said.tmp" "$said"
fi
exit $status
