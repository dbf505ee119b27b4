#!/usr/bin/env bash
# Configures and builds into build/: `build.sh all` (the default) the programs with every test
# and benchmark, and the Windows build where its tools are installed; `build.sh programs` the two
# programs alone. The programs land in build/bin/ either way.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-all} in
  all) with=ON ;;
  programs) with=OFF ;;
  *)
    echo "build.sh: unknown choice '$1'; build all or programs." >&2
    exit 2
    ;;
esac
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DFERN_BUILD_TESTS=$with -DFERN_BUILD_BENCHMARKS=$with
cmake --build build -j "$(nproc)"
