#!/usr/bin/env bash
# Installs what building and running the programs needs, builds the two programs alone, and
# starts the window program on your display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
bash scripts/build.sh programs >/dev/null
exec build/bin/fern
