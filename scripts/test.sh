#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${LMV_BUILD_DIR:-$root/build}
# A weak stand-in beside its real definition may be the one the linker picks: fail the run on such a pair.
standins="$root/../shared/tools/stand-ins.sh"
if [ -f "$standins" ]; then
  (cd "$root" && bash "$standins" "$build")
fi
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)" --timeout 300
