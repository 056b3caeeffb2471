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
# A case that fails runs once more before it counts: a few window tests wait for renderings that a
# machine loaded by the parallel run can still be finishing.
ctest --output-on-failure -j"$(nproc)" --timeout 300 --repeat until-pass:2
# Two sanitizer stages, each in its own build folder with its own compiler cache (build-asan,
# build-tsan): AddressSanitizer + UndefinedBehaviorSanitizer over the parsers and the platform, and
# ThreadSanitizer over the concurrency-heavy programs. Their sets of test programs are trimmed to
# keep the whole run within the CI's time limit; the whole suite under AddressSanitizer is
# scripts/sanitizers/asan-batches.py (README, "Sanitized run"). LMV_SANITIZER_STAGES=0 skips them.
if [ "${LMV_SANITIZER_STAGES:-1}" != 0 ]; then
  status=0
  python3 "$root/scripts/sanitizers/ci-stage.py" asan --jobs "$(nproc)" || status=1
  python3 "$root/scripts/sanitizers/ci-stage.py" tsan --jobs "$(nproc)" || status=1
  exit $status
fi
