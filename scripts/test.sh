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
# The sanitized suite (ASan + UBSan, leaks checked) in its own folder, in batches of test programs.
# It needs ~5.5 CPU-hours of build: on fewer than 12 cores it would not fit the time limit beside the
# normal run, and it needs ~20 GB of disk. LMV_SANITIZED=auto runs it where both are there, =1 always.
# Off by default until the whole suite has passed it on one commit and a cold build of it has been timed
# beside the normal run (README, "Sanitized run").
cores=$(nproc)
free_gb=$(df -Pk "$root" | awk 'NR==2 {print int($4 / 1048576)}')
mode=${LMV_SANITIZED:-0}
if [ "$mode" = 1 ] || { [ "$mode" = auto ] && [ "$cores" -ge 12 ] && [ "$free_gb" -ge 20 ]; }; then
  LMV_JOBS=$cores python3 "$root/scripts/sanitizers/asan-batches.py" --others
else
  echo "sanitized suite not run (LMV_SANITIZED=$mode; $cores cores, $free_gb GB free; auto needs 12 cores and 20 GB)"
fi
