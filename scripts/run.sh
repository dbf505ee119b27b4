#!/usr/bin/env bash
# Sets everything up, builds, and draws the fern.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh >/dev/null
exec build/bin/fern-render --seed 1 --output fern.png
