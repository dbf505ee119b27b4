#!/usr/bin/env bash
# Renders the installed manual pages as man(1) would and fails on any warning; checks that
# whatis can read their NAME lines and that fern-render's page documents every option that the
# program's --help offers.
#   check_man_pages.sh PREFIX_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1
man1="$dir/share/man/man1"

for page in fern fern-render; do
  file="$man1/$page.1.gz"
  out=$(zcat "$file" | groff -ww -man -z 2>&1) || fail "groff fails on $page.1: $out"
  [ -z "$out" ] || fail "groff warns on $page.1: $out"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
    fail "man fails on $page.1: $out"
  [ -z "$out" ] || fail "man warns on $page.1: $out"
  whatis=$(lexgrog "$file") || fail "whatis cannot parse the NAME section of $page.1"
  [[ "$whatis" == *": \"$page - "* ]] || fail "unexpected whatis entry for $page.1: $whatis"
done

# The page as man(1) shows it, on lines wide enough that no term wraps: an option's paragraph
# starts with the option at the indent of a tagged paragraph's term.
shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man1/fern-render.1.gz" 2>/dev/null | col -b)
options=$("$dir/bin/fern-render" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "fern-render --help lists no options"
for option in $options; do
  grep -qE -- "^ {7}$option( |$)" <<<"$shown" || fail "fern-render.1 has no paragraph on $option"
done
echo "manual pages render cleanly and cover: $(echo $options)"
