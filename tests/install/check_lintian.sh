#!/usr/bin/env bash
# Runs lintian on the package; any error or warning that dist/debian/lintian-overrides does not
# explain fails the test.
#   check_lintian.sh DEB
set -euo pipefail
source "$(dirname "$0")/lib.sh"
deb=$1

out=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1) ||
  fail "lintian finds faults in the package:"$'\n'"$out"
# CI runs as root, which lintian merely frowns upon.
out=$(grep -v 'running with root privileges' <<<"$out" || true)
echo "lintian: ${out:-no findings}"
