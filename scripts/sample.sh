#!/usr/bin/env bash
# Installs what is missing, builds only what the sample run needs (the export helper
# LumivantOmnisLR and lmv-correct with what they read: the engine builds, the red-eye library, the
# look tables and the colour profiles; no tests or benchmarks), then runs the suite's main job: a
# hidden export session corrects copies of the sample photographs in ./corrected/ in place, one
# photograph per sender process, several senders at once, and ends with its usage-event file. lmv-correct's own run of the platform
# object goes to ./corrected/lmv-correct/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Each program brings what it reads at run time (the engine builds, the red-eye library, the look
# tables, the colour profiles): its output is the full build's. tools/tests/sample_stage_test.sh
# reads this line.
sample_targets=(LumivantOmnisLR lmv-correct)
build=${LMV_BUILD_DIR:-$root/build}
# The build's own lines go to a log: what the run prints is each photograph and where it went.
mkdir -p "$build"
log="$build/sample-build.log"
echo "Building the export helper and lmv-correct into $build/ (the build's messages: $log)"
if ! bash "$root/scripts/build.sh" "${sample_targets[@]}" >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "the build failed; its whole output is in $log" >&2
  exit 1
fi
out=${1:-$root/corrected}
lr="$build/stage/bin/LumivantOmnisLR"
correct="$build/stage/bin/lmv-correct"
photos="$root/testdata/photos"
# The JPEG, PNG and TIFF sample photographs (camera.png is greyscale, which the image layer refuses).
names=(rocket.jpg chelsea_orient6.jpg astronaut.png chelsea.png coffee.png rocket_sky.png coffee_rgb16.tif)

failed=0
mkdir -p "$out/lmv-correct"
echo "lmv-correct --platform, each photograph into $out/lmv-correct/:"
for name in coffee.png rocket.jpg chelsea.png coffee_rgb16.tif; do
  # A photograph it cannot correct is named with the reason on standard error.
  if "$correct" --platform "$photos/$name" "$out/lmv-correct/$name"; then
    echo "  $name: corrected"
  else
    echo "  $name: not corrected (status $?)"
    failed=1
  fi
done

# The session's settings, data and usage events live in a folder of this run.
home="$build/sample-home"
rm -rf "$home"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/tmp"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp"
unset XDG_RUNTIME_DIR  # the export helper's channel and lock then live in this run's TMPDIR
export QT_QPA_PLATFORM=offscreen
before=$(cd "$photos" && sha256sum -- * | sha256sum)

for name in "${names[@]}"; do cp -f "$photos/$name" "$out/$name"; done

"$lr" -p "Zentro '21" -q 0.9 &
session=$!
# The session holds the start-up lock until it listens; its tracker's store appears while it
# does, so a sender started after that waits for the session instead of taking its place.
db="$XDG_DATA_HOME/Orvalis/Lumivant Omnis LR v3/metrics.db"
for _ in $(seq 300); do
  [ -e "$db" ] && break
  kill -0 "$session" 2>/dev/null || { echo "the export session did not start" >&2; exit 1; }
  sleep 0.1
done

total=${#names[@]}
statusdir="$home/status"
mkdir -p "$statusdir"
echo "The export session (preset \"Zentro '21\", quality 0.9), each copy in $out/ corrected in place:"
for name in "${names[@]}"; do
  (
    set +e
    "$lr" "$out/$name"
    st=$?
    echo "$st" > "$statusdir/$name"
  ) &
done
wait $(jobs -p | grep -vx "$session")
# The senders answer in any order; the photographs are listed in theirs.
i=0
for name in "${names[@]}"; do
  i=$((i + 1))
  st=$(cat "$statusdir/$name")
  if [ "$st" = 0 ]; then echo "  $i/$total $name: corrected"; else echo "  $i/$total $name: not corrected (status $st)"; fi
done
"$lr" -s
wait "$session" || { echo "the export session ended with status $?" >&2; exit 1; }

for name in "${names[@]}"; do
  st=$(cat "$statusdir/$name")
  if [ "$st" != 0 ]; then echo "$name: status $st" >&2; failed=1; continue; fi
  if cmp -s "$photos/$name" "$out/$name"; then echo "$name: not rewritten" >&2; failed=1; continue; fi
  # Decoding the corrected file (EXIF orientation applied): the same width and height as the
  # original's, so it kept its size and its upright look.
  fp_orig=$("$correct" --platform --json "$photos/$name" "$home/tmp/check-$name" | sed -n 's/.*"fingerprint":"\(.\{16\}\).*/\1/p')
  fp_new=$("$correct" --platform --json "$out/$name" "$home/tmp/check-$name" | sed -n 's/.*"fingerprint":"\(.\{16\}\).*/\1/p')
  if [ -z "$fp_new" ] || [ "$fp_orig" != "$fp_new" ]; then
    echo "$name: decodes as $((16#${fp_new:0:8}))x$((16#${fp_new:8:8})), the original as $((16#${fp_orig:0:8}))x$((16#${fp_orig:8:8}))" >&2
    failed=1
  fi
done
[ "$before" = "$(cd "$photos" && sha256sum -- * | sha256sum)" ] || { echo "testdata/photos changed" >&2; failed=1; }
mapfile -t events < <(find "$XDG_CACHE_HOME" -name '*.json' -type f)
if [ "${#events[@]}" != 1 ] || ! grep -q image_opened "${events[0]}" || ! grep -q image_saved "${events[0]}"; then
  echo "expected one usage-event file with image_opened and image_saved, found ${#events[@]}" >&2
  failed=1
else
  echo "the session's usage events: ${events[0]}"
fi
[ "$failed" = 0 ] || exit 1
echo "corrected in place: $out/ (${total} photographs, the originals are in testdata/photos/); lmv-correct's copies: $out/lmv-correct/"
