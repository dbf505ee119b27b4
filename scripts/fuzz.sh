#!/usr/bin/env bash
# Builds the fuzz targets of the parsers of outside bytes with Clang and the sanitizers, and runs
# each for SECONDS (default 60) from a corpus seeded with the real form and icon.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DFERN_BUILD_FUZZERS=ON -DFERN_BUILD_TESTS=OFF -DFERN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target form_text_fuzz component_stream_fuzz \
  icon_group_fuzz fern_form_stream
corpus=build-fuzz/corpus
mkdir -p "$corpus/text" "$corpus/stream" "$corpus/icon"
cp res/Form1.form "$corpus/text/"
cp build-fuzz/res/Form1.tpf0 "$corpus/stream/"
cp res/MAINICON.ico res/icon/fern-16.png "$corpus/icon/"
for target in form_text component_stream icon_group; do
  case $target in form_text) dir=text ;; component_stream) dir=stream ;; *) dir=icon ;; esac
  echo "== $target for ${seconds}s"
  build-fuzz/bin/${target}_fuzz -max_total_time="$seconds" -rss_limit_mb=1024 \
    -print_final_stats=1 "$corpus/$dir" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || true
done
