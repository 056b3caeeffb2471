#!/usr/bin/env bash
# Builds the codec fuzz target with clang's libFuzzer and the address and undefined-behaviour
# sanitizers (not part of the default build). Usage:
#   bash rawlib/fuzz/build.sh [OUT_DIR]          # default: build/fuzz
#   build/fuzz/codec_fuzz -jobs=1 -workers=1 -max_total_time=300 -rss_limit_mb=2048 \
#       build/fuzz/corpus rawlib/fuzz/seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/fuzz}
mkdir -p "$out" "$out/corpus"
src=$root/rawlib/src
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/Utilities" -I"$src/Utilities/Jpeg" -I"$src/TIFF" -I"$src/Utilities/Image" -I"$src/ICCManager" \
  $(pkg-config --cflags Qt5Core Qt5Gui libtiff-4 libjpeg lcms2) \
  "$root/rawlib/fuzz/codec_fuzz.cpp" \
  "$src/Utilities/Jpeg/JpegMarkers.cpp" "$src/Utilities/Jpeg/JpegCompressor.cpp" \
  "$src/Utilities/Jpeg/JpegDecompressor.cpp" "$src/TIFF/MemoryFiles.cpp" "$src/TIFF/TiffClientIo.cpp" \
  "$src/Utilities/Image/BImage.cpp" "$src/Utilities/Image/BImagePool.cpp" \
  "$src"/ICCManager/{ICCManager,DorrinIccTransform,LabbyConversion,WhitePoint}.cpp \
  "$src/Utilities/BString.cpp" "$src/Utilities/BError.cpp" \
  $(pkg-config --libs Qt5Core Qt5Gui libtiff-4 libjpeg lcms2) -ldl -o "$out/codec_fuzz"
echo "built $out/codec_fuzz"
