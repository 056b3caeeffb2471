#!/usr/bin/env bash
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer build in build-asan/ and a run of
# its tests.   scripts/sanitizers/asan.sh ctest-regex ninja-targets...
# Only the named programs (and what they need) are built; tests of programs not built are skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LMV_ASAN_DIR:-$root/build-asan}
regex=${1:-.}
shift || true
# Every test program at once does not fit on the disk (~265 MB each): the whole suite goes in batches.
if [ $# -eq 0 ]; then
  echo "asan.sh: name the test programs to build, or run scripts/sanitizers/asan-batches.py for the whole suite" >&2
  exit 2
fi
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMV_BUILD_BENCHMARKS=OFF -DLMV_TEST_DEBUG_INFO=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" -j"${LMV_JOBS:-4}" ${@:+$(printf -- '--target %s ' "$@")}
# intercept_tls_get_addr=0: this toolchain's leak checker follows the thread-local blocks of libraries
# opened at run time by intercepting __tls_get_addr, and with this C library it records bogus blocks
# that crash its end-of-run scan ("Tracer caught signal 11"); the blocks stay reachable through the
# heap, so leaks are still found.
# verify_asan_link_order=0: the plug-in host tests preload their (sanitized) window driver into the
# host with LD_PRELOAD, ahead of the runtime the host links; the runtime is the same one.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:allocator_may_return_null=1:intercept_tls_get_addr=0:verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -R "$regex" -E _NOT_BUILT --timeout 900 -j"${LMV_JOBS:-4}" --output-on-failure
