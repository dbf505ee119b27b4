#!/usr/bin/env bash
# Sets everything up, builds, and starts the program on your display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh >/dev/null
exec build/bin/fern
