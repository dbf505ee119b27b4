#!/usr/bin/env bash
# Installs the build tree into a fresh scratch root, under a prefix that is not the default, as a
# packager would: DESTDIR=ROOT cmake --install BUILD --prefix PREFIX.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 root=$2 prefix=$3

rm -rf "$root"
mkdir -p "$root"
DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >/dev/null
[ -d "$root$prefix" ] || fail "nothing was installed under DESTDIR$prefix"
# Nothing may escape DESTDIR or ignore the prefix.
stray=$(cd "$root" && find . \( -type f -o -type l \) ! -path "./${prefix#/}/*")
[ -z "$stray" ] || fail "installed outside the prefix: $stray"
