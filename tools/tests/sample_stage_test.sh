#!/usr/bin/env bash
# The README's first command (scripts/sample.sh) builds only its own targets; its stage must
# correct as the full build's does. A stage is laid out from the build graph with exactly the
# files a build of sample.sh's targets stages (nothing picked by hand), and the export session's
# main job on it must write the same bytes as on the full stage. A stage without the look tables
# must say so once on standard error, naming the folder, however many photographs it corrects
# without them; so must one without the colour profiles.
# Usage: sample_stage_test.sh NINJA BUILD_DIR SAMPLE_SH PHOTO PHOTO
set -euo pipefail
ninja=$1 build=$(cd "$2" && pwd) sample=$3 photo=$4 photo2=$5
work=$(mktemp -d)
sessions=()
cleanup() {
  for p in "${sessions[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

targets=$(sed -n 's/^sample_targets=(\(.*\))$/\1/p' "$sample")
[ -n "$targets" ] || fail "no sample_targets=(...) line in $sample"
# Every file under stage/ that building those targets makes or needs.
for t in $targets; do "$ninja" -C "$build" -t graph "$t"; done |
  grep -o 'label="[^"]*"' | sed 's/^label="//; s/"$//' | sed "s|^$build/||" | grep '^stage/' | sort -u > "$work/staged"
mkdir -p "$work/sample"
while read -r f; do
  [ -f "$build/$f" ] || continue
  mkdir -p "$work/sample/$(dirname "${f#stage/}")"
  cp -p "$build/$f" "$work/sample/${f#stage/}"
done < "$work/staged"
[ -x "$work/sample/bin/LumivantOmnisLR" ] || fail "the sample's targets stage no LumivantOmnisLR"
mkdir -p "$work/sample/share/lumivant"

# run_session NAME STAGE PHOTO...: the sample's main job, each photograph corrected in place in a
# copy; the copies land in $work/NAME/, the session's standard error in $work/NAME.err.
run_session() {
  local name=$1 stage=$2; shift 2
  local home=$work/home-$name out=$work/$name
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/tmp" "$out"
  for p in "$@"; do cp "$p" "$out/"; done
  (
    export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache TMPDIR=$home/tmp
    export QT_QPA_PLATFORM=offscreen
    exec "$stage/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9
  ) 2> "$work/$name.err" &
  local session=$!
  sessions+=("$session")
  local db="$home/data/Orvalis/Lumivant Omnis LR v3/metrics.db"
  # However long its start takes; one that ends first fails.
  until [ -e "$db" ]; do
    kill -0 "$session" 2>/dev/null || fail "$name: the export session did not start: $(cat "$work/$name.err")"
    sleep 0.1
  done
  for p in "$@"; do
    local st=0
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache TMPDIR=$home/tmp \
      QT_QPA_PLATFORM=offscreen "$stage/bin/LumivantOmnisLR" "$out/$(basename "$p")" 2>> "$work/$name.sender.err" || st=$?
    [ "$st" = 0 ] || fail "$name: $(basename "$p") answered $st: $(cat "$work/$name.sender.err")"
  done
  XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache TMPDIR=$home/tmp \
    QT_QPA_PLATFORM=offscreen "$stage/bin/LumivantOmnisLR" -s
  wait "$session" || fail "$name: the session ended with status $?"
}

# The full build's stage under a program path of this test's own: the single-instance key of a
# session is made from it, and other tests run sessions of the staged program meanwhile.
mkdir -p "$work/full-stage/bin" "$work/full-stage/lib"
cp -p "$build/stage/bin/LumivantOmnisLR" "$work/full-stage/bin/"
ln -s "$build/stage/lib/lumivant" "$work/full-stage/lib/lumivant"
ln -s "$build/stage/share" "$work/full-stage/share"
run_session full "$work/full-stage" "$photo"
run_session sample "$work/sample" "$photo"
cmp "$work/full/$(basename "$photo")" "$work/sample/$(basename "$photo")" ||
  fail "the sample's stage corrects $(basename "$photo") differently from the full build's"
if grep -q "is missing" "$work/sample.err"; then fail "the sample's stage misses a file: $(cat "$work/sample.err")"; fi

# Without the look tables: one line, naming the folder, for two photographs.
cp -a "$work/sample" "$work/nolooks"
rm -rf "$work/nolooks/lib/lumivant/lut"
run_session nolooks "$work/nolooks" "$photo" "$photo2"
said=$(grep -c "lib/lumivant/lut' is missing" "$work/nolooks.err" || true)
[ "$said" = 1 ] || fail "a stage without look tables said so $said times: $(cat "$work/nolooks.err")"
cmp -s "$work/full/$(basename "$photo")" "$work/nolooks/$(basename "$photo")" &&
  fail "the look tables changed nothing in $(basename "$photo"): this test shows nothing"
# Without the colour profiles: the saved file says it carries the built-in profile instead.
cp -a "$work/sample" "$work/noprofiles"
rm -rf "$work/noprofiles/lib/lumivant/supportfiles/Profiles"
run_session noprofiles "$work/noprofiles" "$photo" "$photo2"
said=$(grep -c "lib/lumivant/supportfiles/Profiles/srgb.icm' is missing" "$work/noprofiles.err" || true)
[ "$said" = 1 ] || fail "a stage without colour profiles said so $said times: $(cat "$work/noprofiles.err")"
echo "the sample's stage ($(wc -l < "$work/staged") staged files) corrects as the full build's"
