#!/usr/bin/env bash
# Fuzzes the readers side by side: the image layer's readers against the libraries' strict decode
# (shims/imageio/fuzz/README.md), the raw library's JPEG codec against the same oracle, the DNG
# reader (layout and strip/tile decoding), the TIFF directory reader and the lossless JPEG decoders
# (rawlib/fuzz/README.md), each for SECONDS (default 600), built by clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/.
#   scripts/sanitizers/fuzz-readers.sh [SECONDS]
# Each target's log is build-fuzz/rawlib/fuzz-<name>.log; a finding is written to
# build-fuzz/rawlib/artifacts-<name>/ and makes the script exit 1: keep it as a fixture (the image
# target's in shims/imageio/fuzz/found/, the codec's in rawlib/fuzz/codec_found/), where the tests
# replay it.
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
cmake --build "$out" -j"${LMV_JOBS:-4}" --target rawlib_dng_fuzz rawlib_tiffer_fuzz rawlib_lossless_fuzz \
  rawlib_codec_fuzz imageio_fuzz
cd "$out/rawlib"
# The readers' log lines would slow the runs several times over.
export QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_LOGGING_RULES='*=false'
names=(imageio codec dng tiffer lossless)
binary() { [ "$1" = imageio ] && echo "$out/shims/imageio/imageio_fuzz" || echo "./rawlib_${1}_fuzz"; }
seeds() {
  case "$1" in
    imageio) echo "$root/shims/imageio/fuzz/seeds $root/shims/imageio/fuzz/found" ;;
    codec) echo "$root/rawlib/fuzz/seeds $root/rawlib/fuzz/codec_found" ;;
    *) echo "$root/rawlib/fuzz/${1}_seeds" ;;
  esac
}
pids=()
for name in "${names[@]}"; do
  mkdir -p "corpus-$name" "artifacts-$name"
  # shellcheck disable=SC2046
  "$(binary "$name")" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="artifacts-$name/" "corpus-$name" $(seeds "$name") \
    >"fuzz-$name.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for name in "${names[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "fuzz-$name.log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "fuzz-$name.log" | tail -1 || true)
  found=$(ls "artifacts-$name" | wc -l)
  echo "$name: ${runs:-?} runs in $seconds s, $cov, corpus $(ls "corpus-$name" | wc -l), findings $found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
