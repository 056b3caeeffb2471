#!/usr/bin/env bash
# ThreadSanitizer build in build-tsan/ and a run of its tests.
#   scripts/sanitizers/tsan.sh [ctest-label-regex] [ninja targets...]
# Without targets the whole tree is built; programs not built are skipped. A report makes a test exit with status 66.
# The app tests set their own options in these builds (app/tests/TsanAppOptions.cpp) and need no suppression.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LMV_TSAN_DIR:-$root/build-tsan}
labels=${1:-platform|engine|rawlib|app}
shift || true
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DLMV_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
fi
cmake --build "$build" -j"${LMV_JOBS:-4}" ${@:+$(printf -- '--target %s ' "$@")}
export TSAN_OPTIONS="suppressions=$root/rawlib/testsupport/tsan.supp allocator_may_return_null=1 ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -L "$labels" -E _NOT_BUILT --timeout 900 -j"${LMV_JOBS:-4}" --output-on-failure
