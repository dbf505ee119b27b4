#!/usr/bin/env bash
# Checks what an installed tree holds of the explorer (the prefix directory of a DESTDIR install,
# or /usr of an unpacked package): the program, its desktop entry and metainfo as the desktop's
# validators take them, its icon at every size, its manual page as man(1) renders it and covering
# every option --help offers, and the MIME type that gives IFS definition files to it.
#   check_explorer_files.sh PREFIX_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1
id=org.fernfractal.FernExplorer
type=text/x-ifs-definition

program="$dir/bin/fern-explorer"
[ -x "$program" ] || fail "bin/fern-explorer is missing"
readelf -lW "$program" | grep -q GNU_RELRO || fail "bin/fern-explorer has no RELRO segment"
readelf -dW "$program" | grep -qE '\(FLAGS(_1)?\).*\bNOW\b' || fail "bin/fern-explorer is not linked with -z now"
reported=$("$program" --version | head -n 1)
[[ "$reported" == "fern-explorer "* ]] || fail "fern-explorer --version says '$reported'"

entry="$dir/share/applications/$id.desktop"
[ -f "$entry" ] || fail "desktop entry is missing: $entry"
Key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(Key Exec)" = "fern-explorer %f" ] || fail "desktop entry Exec is '$(Key Exec)'"
[ "$(Key Icon)" = "$id" ] || fail "desktop entry Icon is '$(Key Icon)'"
[[ ";$(Key Categories)" == *";Graphics;"* ]] || fail "desktop entry is not in Graphics"
[[ ";$(Key MimeType)" == *";$type;"* ]] || fail "desktop entry does not take $type"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry: $out"
[ -z "$out" ] || fail "desktop-file-validate reports on $entry: $out"

metainfo="$dir/share/metainfo/$id.metainfo.xml"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli rejects $metainfo: $out"
grep -qE '^[EW]:' <<<"$out" && fail "appstreamcli warns about $metainfo: $out"

for size in 16 32 48 64 128 256; do
  icon="$dir/share/icons/hicolor/${size}x${size}/apps/$id.png"
  description=$(file -b "$icon" 2>/dev/null) || fail "icon ${size}x${size} is missing"
  [[ "$description" == "PNG image data, $size x $size,"* ]] || fail "icon ${size}x${size}: $description"
done

page="$dir/share/man/man1/fern-explorer.1.gz"
out=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "groff fails on fern-explorer.1: $out"
[ -z "$out" ] || fail "groff warns on fern-explorer.1: $out"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man fails: $out"
[ -z "$out" ] || fail "man warns on fern-explorer.1: $out"
shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
for option in $("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  grep -qE -- "^ {7}(.*, )?$option( |,|$)" <<<"$shown" || fail "fern-explorer.1 has no paragraph on $option"
done

# The shared MIME database made from the installed package alone gives *.ifs the type.
mime=$(mktemp -d)
trap 'rm -rf "$mime"' EXIT
mkdir -p "$mime/packages"
cp "$dir/share/mime/packages/$id.xml" "$mime/packages/"
update-mime-database "$mime" 2>&1 || fail "update-mime-database rejects the MIME package"
grep -qE "^[0-9]+:$type:\*\.ifs$" "$mime/globs2" || fail "*.ifs is not $type in the database: $(cat "$mime/globs2")"
echo "the explorer's files are in place under $dir"
