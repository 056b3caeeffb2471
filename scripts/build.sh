#!/usr/bin/env bash
# Configures (once) and builds into build/ (stage/ holds the runnable layout): the targets named
# on the command line, or the whole suite without any. LMV_CMAKE_ARGS adds configuration options,
# LMV_JOBS sets the number of parallel jobs (all processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LMV_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  # Line tables only: full debug information is a quarter of every compile, and the test command
  # must fit its time on a small machine; LMV_CMAKE_ARGS may ask for -g again.
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    ${LMV_CMAKE_ARGS:-}
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"${LMV_JOBS:-$(nproc)}" "${targets[@]}"
