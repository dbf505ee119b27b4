#!/usr/bin/env bash
# Fails, naming the places, when a tracked C++ file does not follow the committed .clang-format.
# `clang-format -i FILE` puts one right.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "format: every C++ file follows .clang-format"
