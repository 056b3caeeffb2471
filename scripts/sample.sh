#!/usr/bin/env bash
# Installs what is missing, builds only what the sample run needs (lmv-correct, the engine builds,
# the red-eye library and the colour profiles; no tests or benchmarks), and corrects the sample
# photographs into ./corrected/ through the platform object: loading, analysis, the full
# correction pipeline and the full-scale save.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" lmv-correct LumivantPro LumivantProAVX RedEye dorrin_profiles
build=${LMV_BUILD_DIR:-$root/build}
out=${1:-$root/corrected}
mkdir -p "$out"
for f in "$root"/testdata/photos/{coffee.png,rocket.jpg,chelsea.png,coffee_rgb16.tif}; do
  name=$(basename "$f")
  "$build/stage/bin/lmv-correct" --platform --json "$f" "$out/$name"
done
echo "corrected copies are in $out"
