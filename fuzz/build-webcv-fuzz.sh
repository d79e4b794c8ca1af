#!/bin/sh
# Builds the libFuzzer target of the web CV reader and planner (not part of the
# CMake build). Usage: fuzz/build-webcv-fuzz.sh [output folder]
# Run: <out>/webcv_fuzz -dict=fuzz/webcv.dict -max_total_time=180 <out>/corpus fuzz/webcv_seeds
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/build/fuzz-webcv}
mkdir -p "$OUT/corpus"

CXX=${CXX:-clang++}
"$CXX" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DQT_NO_KEYWORDS -I"$ROOT/src" $(pkg-config --cflags Qt6Core) \
    "$ROOT/fuzz/webcv_fuzz.cpp" \
    "$ROOT/src/platform/CanonicalText.cpp" \
    "$ROOT/src/model/RecordEquality.cpp" \
    "$ROOT/src/webcv/WebCVImportModel.cpp" \
    "$ROOT/src/webcv/WebCVImportPlanning.cpp" \
    "$ROOT/src/webcv/WebCVReader.cpp" \
    "$ROOT/src/webcv/WebCVSections.cpp" \
    "$ROOT/src/webcv/WebCVTextNormalization.cpp" \
    $(pkg-config --libs Qt6Core) \
    -o "$OUT/webcv_fuzz"
echo "$OUT/webcv_fuzz"
