#!/usr/bin/env bash
# Configures and builds into build/: `build.sh all` (the default) the programs with every test
# and benchmark, and the Windows build where its tools are installed; `build.sh programs` the two
# programs alone in a fresh tree, and whatever the tree holds in one made before. The programs
# land in build/bin/ either way.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-all} in
  all) options=(-DFERN_BUILD_TESTS=ON -DFERN_BUILD_BENCHMARKS=ON) ;;
  programs)
    # A build tree that holds the tests already keeps them: turning them off would leave their
    # old test files behind, for ctest to run against old programs.
    options=()
    [ -f build/CMakeCache.txt ] || options=(-DFERN_BUILD_TESTS=OFF -DFERN_BUILD_BENCHMARKS=OFF)
    ;;
  *)
    echo "build.sh: unknown choice '$1'; build all or programs." >&2
    exit 2
    ;;
esac
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${options[@]}"
cmake --build build -j "$(nproc)"
