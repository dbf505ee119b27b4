#!/usr/bin/env bash
# Sets everything up, builds, and runs every check: the format of the C++ files, the arrows between
# the folders, the tests in the ordinary build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets, and valgrind's memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
bash scripts/check-format.sh
bash scripts/check-layers.sh
bash scripts/build.sh all
ctest --test-dir build --output-on-failure -j "$(nproc)"

bash scripts/sanitize.sh

bash scripts/fuzz.sh "${FERN_FUZZ_SECONDS:-30}"
bash scripts/valgrind.sh build
