#!/usr/bin/env bash
# Runs the desktop's own validators on the installed desktop entry and metainfo: what they report
# as an error or warning is what software centres and menus would reject or mangle.
#   check_validators.sh PREFIX_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1 id=$2

entry="$dir/share/applications/$id.desktop"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry: $out"
# It exits 0 on warnings and hints; those count here too.
[ -z "$out" ] || fail "desktop-file-validate reports on $entry: $out"

metainfo="$dir/share/metainfo/$id.metainfo.xml"
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
  fail "appstreamcli rejects $metainfo: $out"
grep -qE '^[EW]:' <<<"$out" && fail "appstreamcli warns about $metainfo: $out"
echo "desktop entry and metainfo validate"
