#!/usr/bin/env bash
# Builds the package reader's libFuzzer target with clang (ASan + UBSan) and writes a
# seed corpus of valid packages. Run afterwards, e.g. for three minutes:
#   build/fuzz/package_reader_fuzz -max_total_time=180 -max_len=16384 build/fuzz/corpus
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVANE_FUZZ_BUILD_DIR:-$root/build/fuzz}"
jobs="${QUORVANE_JOBS:-3}"
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo apt-get install -y clang libclang-rt-14-dev
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
ninja -C "$build" -j "$jobs" package_reader_fuzz package_seed_writer
mkdir -p "$build/corpus"
ASAN_OPTIONS=detect_leaks=0 "$build/package_seed_writer" "$build/corpus"
echo "fuzzer: $build/package_reader_fuzz  corpus: $build/corpus"
