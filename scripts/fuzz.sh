#!/usr/bin/env bash
# Builds the fuzz targets of the parsers of outside bytes with Clang, libFuzzer and the
# sanitizers, and runs them side by side for SECONDS each (default 30), each from its committed
# seed corpus in tests/fuzz/corpus/. Fails if any target finds a crash, a sanitizer report, a
# leak, an input that runs too long or too much memory; the input that did it is kept in
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
targets=(component_stream form_text icon_group fern_render_options ifs_file)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DFERN_BUILD_FUZZERS=ON -DFERN_BUILD_TESTS=OFF -DFERN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

rm -rf build-fuzz/logs build-fuzz/artifacts
mkdir -p build-fuzz/logs build-fuzz/artifacts
pids=()
for target in "${targets[@]}"; do
  # New inputs go to the first directory, so the committed seeds stay as they are; what was
  # learnt in earlier runs is kept there for the next one.
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  # The outer time-out catches a fuzzer that stops making progress without reporting it.
  timeout --kill-after=10 $((seconds + 60)) "build-fuzz/bin/${target}_fuzz" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$target-" "$work" "tests/fuzz/corpus/$target" \
    >"build-fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$target.log")
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ${runs:-?} inputs in ${seconds}s, no fault"
  else
    failed=1
    echo "fuzz $target: FAILED with status $status; log build-fuzz/logs/$target.log:" >&2
    grep -E -A30 '^==[0-9]+==ERROR|runtime error|ALARM|out-of-memory|deadly signal' \
      "build-fuzz/logs/$target.log" | head -60 >&2 || tail -30 "build-fuzz/logs/$target.log" >&2
    ls build-fuzz/artifacts/"$target"-* 2>/dev/null >&2 || true
  fi
done
exit $failed
