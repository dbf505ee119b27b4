#!/usr/bin/env bash
# Redraws the application icon into res/: res/icon/fern-SIZE.png and res/MAINICON.ico.
# Run by hand when the picture should change; commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build --target make-icon -j "$(nproc)"
build/bin/make-icon res
ls -l res/MAINICON.ico res/icon
