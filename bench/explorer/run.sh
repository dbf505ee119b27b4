#!/usr/bin/env bash
# The explorer's benchmarks: its drawing against fern-render's for the same plans, the time a stop
# takes, and, on an Xvfb of their own, the window's answers during a drawing.
# Usage: bench/explorer/run.sh [BIN_DIR] [ROUNDS]
set -euo pipefail
bin=${1:-build/bin}
rounds=${2:-7}
here=$(dirname "$0")
"$bin/bench_explorer_pace" "$here/../../tests/ifs/fixtures/classic.ifs" \
  "$here/../../tests/ifs/fixtures/palettes.xml" "$rounds"
source "$here/../../scripts/lib/xvfb.sh"
trap StopXvfb EXIT
StartXvfb
"$bin/bench_explorer_screen" "$bin/fern-explorer" 20
