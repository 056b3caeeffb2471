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
# A case that fails runs once more before it counts. A failure that its retry hides would leave no
# trace in a green run: the run ends by naming each such case, with how and why it failed, from the
# console output of the main ctest run. The sanitizer stages name theirs themselves, and there a
# case that passed only on its retry fails the stage (scripts/sanitizers/ci-stage.py).
console="$build/Testing/console.log"
rm -f "$console"
retry_report() {
  [ -f "$console" ] && python3 "$root/scripts/retry_report.py" --title "main run" "$console"
  return 0
}
trap retry_report EXIT
mkdir -p "$build/Testing"
ctest --output-on-failure -j"$(nproc)" --timeout 300 --repeat until-pass:2 2>&1 | tee "$console"
# Two sanitizer stages, each in its own build folder with its own compiler cache (build-asan,
# build-tsan): AddressSanitizer + UndefinedBehaviorSanitizer over the parsers and the platform, and
# ThreadSanitizer over the concurrency-heavy programs. Their sets of test programs are trimmed to
# keep the whole run within the CI's time limit; the whole suite under AddressSanitizer is
# scripts/sanitizers/asan-batches.py (docs/DEVELOPERS.md, "Sanitized run and fuzzing"). LMV_SANITIZER_STAGES=0 skips them.
if [ "${LMV_SANITIZER_STAGES:-1}" != 0 ]; then
  status=0
  python3 "$root/scripts/sanitizers/ci-stage.py" asan --jobs "$(nproc)" || status=1
  python3 "$root/scripts/sanitizers/ci-stage.py" tsan --jobs "$(nproc)" || status=1
  exit $status
fi
