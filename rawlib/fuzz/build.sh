#!/usr/bin/env bash
# Builds the codec fuzz target with clang's libFuzzer and the address and undefined-behaviour
# sanitizers over the whole raw library (a separate build folder; not part of the default
# build). Usage:
#   bash rawlib/fuzz/build.sh [BUILD_DIR]          # default: build-fuzz
#   cd build-fuzz/rawlib && ./rawlib_codec_fuzz -jobs=1 -workers=1 -max_total_time=300 \
#       -rss_limit_mb=2048 -artifact_prefix=artifacts/ corpus ../../rawlib/fuzz/seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -g"
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DLMV_FUZZ=ON -DLMV_BUILD_TESTS=OFF -DLMV_BUILD_BENCHMARKS=OFF
fi
cmake --build "$out" -j4 --target rawlib_codec_fuzz rawlib_fuzz_seeds rawlib_iptc_fuzz rawlib_tiffer_fuzz \
  rawlib_settings_fuzz rawlib_lossless_fuzz rawlib_dng_fuzz rawlib_dng_fuzz_seeds
mkdir -p "$out/rawlib/corpus" "$out/rawlib/artifacts"
echo "built $out/rawlib/rawlib_codec_fuzz"
