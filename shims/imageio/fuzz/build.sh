#!/usr/bin/env bash
# Builds the image-reading fuzz target with clang's libFuzzer and the address and
# undefined-behaviour sanitizers (a separate build folder; not part of the default build).
# Usage:
#   bash shims/imageio/fuzz/build.sh [BUILD_DIR]          # default: build-fuzz
#   cd build-fuzz/shims/imageio && ./imageio_fuzz -max_total_time=600 -rss_limit_mb=2048 \
#       -artifact_prefix=artifacts/ corpus ../../../shims/imageio/fuzz/seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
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
cmake --build "$out" -j4 --target imageio_fuzz imageio_fuzz_seeds
mkdir -p "$out/shims/imageio/corpus" "$out/shims/imageio/artifacts"
echo "built $out/shims/imageio/imageio_fuzz"
