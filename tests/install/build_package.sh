#!/usr/bin/env bash
# Builds the Debian package from the build tree into WORK and unpacks it into WORK/root, where
# the other package tests look at it.
#   build_package.sh BUILD WORK
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 work=$2

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
shopt -s nullglob
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $work, found ${#debs[@]}"
ln -s "$(basename "${debs[0]}")" "$work/fern.deb"
dpkg-deb -x "$work/fern.deb" "$work/root"
echo "built $(basename "${debs[0]}")"
