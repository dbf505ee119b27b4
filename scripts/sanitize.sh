#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# every test there. Any report ends the process that made it with status 86, which no program of
# ours uses, so that a test expecting a failure status cannot mistake a report for it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Windows executable is cross-built without the sanitizers, which mingw-w64 lacks: its tests
# under Wine would only repeat those of the ordinary build.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERN_SANITIZE=ON \
  -DFERN_WINE_TESTS=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="exitcode=86:suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
