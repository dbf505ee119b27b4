#!/usr/bin/env bash
# Checks that an installed tree (the prefix directory of a DESTDIR install, or /usr of an
# unpacked package) holds every file a desktop application needs, each of the right kind.
#   check_installed_files.sh PREFIX_DIR APP_ID VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1 id=$2 version=$3

for program in fern fern-render; do
  [ -f "$dir/bin/$program" ] && [ -x "$dir/bin/$program" ] || fail "bin/$program is missing"
  file -b "$dir/bin/$program" | grep -q '^ELF' || fail "bin/$program is not an executable"
  # Full RELRO: a read-only segment after relocation, and every symbol bound at start.
  readelf -lW "$dir/bin/$program" | grep -q GNU_RELRO || fail "bin/$program has no RELRO segment"
  readelf -dW "$dir/bin/$program" | grep -qE '\(FLAGS(_1)?\).*\bNOW\b' ||
    fail "bin/$program is not linked with immediate binding (-z now)"
done

# The icon at each size, named by the desktop id, really a PNG of that size.
for size in 16 32 48 64 128 256; do
  icon="$dir/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "icon ${size}x${size} is missing: $icon"
  description=$(file -b "$icon")
  [[ "$description" == "PNG image data, $size x $size,"* ]] ||
    fail "icon ${size}x${size} is not a ${size}x${size} PNG: $description"
done

# The desktop entry starts the installed program, under its icon, in the Graphics menu.
entry="$dir/share/applications/$id.desktop"
[ -f "$entry" ] || fail "desktop entry is missing: $entry"
Key() { sed -n "s/^$1=//p" "$entry"; }
[ -n "$(Key Name)" ] || fail "desktop entry has no Name"
[ -n "$(Key Comment)" ] || fail "desktop entry has no Comment"
[ "$(Key Exec)" = fern ] || fail "desktop entry Exec is '$(Key Exec)', not fern"
[ "$(Key Icon)" = "$id" ] || fail "desktop entry Icon is '$(Key Icon)', not $id"
[ "$(Key Terminal)" = false ] || fail "desktop entry Terminal is '$(Key Terminal)', not false"
[[ ";$(Key Categories)" == *";Graphics;"* ]] || fail "desktop entry is not in Graphics"
[ "$(Key StartupWMClass)" = "$id" ] || fail "desktop entry StartupWMClass is not $id"

# The metainfo names the entry it describes and carries the project's one version.
metainfo="$dir/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "metainfo is missing: $metainfo"
grep -qF "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"
latest=$(grep -oE '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 | sed -E 's/.*version="([^"]*)"/\1/')
[ "$latest" = "$version" ] || fail "metainfo's latest release is '$latest', not $version"

for page in fern fern-render; do
  man_page="$dir/share/man/man1/$page.1.gz"
  [ -f "$man_page" ] || fail "manual page is missing: $man_page"
  gzip -t "$man_page" || fail "manual page is not gzip data: $man_page"
done

for doc in copyright changelog.gz; do
  [ -f "$dir/share/doc/fern/$doc" ] || fail "share/doc/fern/$doc is missing"
done

# The example definition files are in place, and the installed renderer reads every one.
examples="$dir/share/fern-render/examples"
for example in maple-leaf solids spiral-galaxy squares; do
  "$dir/bin/fern-render" --ifs "$examples/$example.ifs" --list >/dev/null ||
    fail "example $examples/$example.ifs is missing or unreadable"
done

# The renderer reports the same version as the metainfo.
reported=$("$dir/bin/fern-render" --version | head -n 1)
[ "$reported" = "fern-render $version" ] || fail "fern-render --version says '$reported'"
echo "every file is in place under $dir"
