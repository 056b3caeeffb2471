#!/usr/bin/env bash
# Fuzzes the raw readers side by side: the DNG reader (layout and strip/tile decoding), the TIFF
# directory reader and the lossless JPEG decoders (rawlib/fuzz/README.md), each for SECONDS (default
# 600), built by clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/.
#   scripts/sanitizers/fuzz-readers.sh [SECONDS]
# Each target's log is build-fuzz/rawlib/fuzz-<name>.log; a finding is written to
# build-fuzz/rawlib/artifacts-<name>/ and makes the script exit 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${LMV_FUZZ_DIR:-$root/build-fuzz}
seconds=${1:-600}
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -g"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lumivant-ccache-fuzz}
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DLMV_FUZZ=ON -DLMV_BUILD_TESTS=OFF -DLMV_BUILD_BENCHMARKS=OFF
fi
cmake --build "$out" -j"${LMV_JOBS:-4}" --target rawlib_dng_fuzz rawlib_tiffer_fuzz rawlib_lossless_fuzz
cd "$out/rawlib"
# The readers' log lines would slow the runs several times over.
export QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_LOGGING_RULES='*=false'
pids=()
for name in dng tiffer lossless; do
  mkdir -p "corpus-$name" "artifacts-$name"
  "./rawlib_${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="artifacts-$name/" "corpus-$name" "$root/rawlib/fuzz/${name}_seeds" \
    >"fuzz-$name.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1 2; do
  wait "${pids[$i]}" || status=1
done
for name in dng tiffer lossless; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "fuzz-$name.log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "fuzz-$name.log" | tail -1 || true)
  found=$(ls "artifacts-$name" | wc -l)
  echo "$name: ${runs:-?} runs in $seconds s, $cov, corpus $(ls "corpus-$name" | wc -l), findings $found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
