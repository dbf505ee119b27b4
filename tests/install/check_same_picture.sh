#!/usr/bin/env bash
# Draws the seed-1 fern with an installed fern-render and with the build tree's, and requires
# the two PNG files to be identical.
#   check_same_picture.sh BUILD_RENDER INSTALLED_RENDER WORK
set -euo pipefail
source "$(dirname "$0")/lib.sh"
built=$1 installed=$2 work=$3

mkdir -p "$work"
rm -f "$work/built.png" "$work/installed.png"
out=$("$built" --seed 1 --output "$work/built.png")
[ "$out" = "seed 1" ] || fail "build tree's fern-render printed '$out'"
out=$("$installed" --seed 1 --output "$work/installed.png")
[ "$out" = "seed 1" ] || fail "installed fern-render printed '$out'"
[ -s "$work/built.png" ] || fail "the build tree's fern-render wrote nothing"
cmp "$work/built.png" "$work/installed.png" || fail "the installed fern-render draws a different picture"
echo "installed and built fern-render draw the same picture ($(stat -c %s "$work/built.png") bytes)"
