#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${LMV_BUILD_DIR:-$root/build}
# The build gives no warning, test files included: every compile or link that gave one (kept beside
# its output by cmake/keep_warnings.sh, through cache hits and builds that made nothing anew) is
# listed here and fails the run.
warnings_status=0
python3 "$root/scripts/check_build_warnings.py" "$build" || warnings_status=1
# A weak stand-in beside its real definition may be the one the linker picks: fail the run on such a pair.
standins="$root/../shared/tools/stand-ins.sh"
if [ -f "$standins" ]; then
  (cd "$root" && bash "$standins" "$build")
fi
# No product call drops the answer of a call that can fail (scripts/check_unused_results.py): clang-tidy
# over every product unit, a few seconds when its cache holds the last run, about 45 processor-minutes
# when it holds nothing (305 s beside the whole test run on 15 processors, 2027-01-04). It runs beside the tests at a lower priority, so that it takes the processors
# they leave idle, and its list is printed after theirs.
mkdir -p "$build/Testing"
unused_log="$build/Testing/unused-results.log"
# In a process group of its own, so that a run that ends early ends the check and its clang-tidy
# processes with it.
setsid nice -n 10 python3 "$root/scripts/check_unused_results.py" --build "$build" --jobs "$(nproc)" >"$unused_log" 2>&1 &
unused_pid=$!
unused_done=0
cd "$build"
export QT_QPA_PLATFORM=offscreen
# No test keeps anything in the user's home, settings, data or cache: what one kept there, the
# others running beside it would share. They run with an empty home of their own, which must be
# as empty after them but for the caches of the system's libraries (fonts, shaders) and the compiler's.
if [ -d "${PYENV_ROOT:-$HOME/.pyenv}" ]; then export PYENV_ROOT="${PYENV_ROOT:-$HOME/.pyenv}"; fi
sentinel=$(mktemp -d "${TMPDIR:-/tmp}/lmv-test-home-XXXXXX")
mkdir -p "$sentinel/home"
home_report() {
  local kept
  kept=$(cd "$sentinel/home" && find . -mindepth 1 \( -type f -o -type l -o -type s \) \
    -not -path './.cache/fontconfig/*' -not -path './.cache/mesa_shader_cache/*' -not -path './.cache/ccache/*' | sort)
  if [ -n "$kept" ]; then
    echo "tests kept these in the home they share (each belongs in a folder of its own test):"
    echo "$kept" | sed 's/^\./  ~/'
    return 1
  fi
  return 0
}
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
end_unused() {
  if [ "$unused_done" = 0 ]; then
    kill -- -"$unused_pid" 2>/dev/null || true
  fi
  return 0
}
trap 'retry_report; end_unused; rm -rf "$sentinel"' EXIT
mkdir -p "$build/Testing"
status=0
# A failing case fails the run, after the check's list is printed too.
(
  export HOME="$sentinel/home"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
  ctest --output-on-failure -j"$(nproc)" --timeout 300 --repeat until-pass:2 2>&1 | tee "$console"
) || status=1
[ "$warnings_status" = 0 ] || status=1
home_report || status=1
if ! wait "$unused_pid"; then
  status=1
fi
unused_done=1
cat "$unused_log"
rm -rf "$sentinel"
# Two sanitizer stages, each in its own build folder with its own compiler cache (build-asan,
# build-tsan): AddressSanitizer + UndefinedBehaviorSanitizer over the parsers and the platform, and
# ThreadSanitizer over the concurrency-heavy programs. Their sets of test programs are trimmed to
# keep the whole run within the CI's time limit; the whole suite under AddressSanitizer is
# scripts/sanitizers/asan-batches.py (docs/DEVELOPERS.md, "Sanitized run and fuzzing"). LMV_SANITIZER_STAGES=0 skips them.
if [ "${LMV_SANITIZER_STAGES:-1}" != 0 ]; then
  python3 "$root/scripts/sanitizers/ci-stage.py" asan --jobs "$(nproc)" || status=1
  python3 "$root/scripts/sanitizers/ci-stage.py" tsan --jobs "$(nproc)" || status=1
fi
exit $status
