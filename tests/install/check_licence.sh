#!/usr/bin/env bash
# Checks that an installed tree carries the project's licence where Debian and software centres
# look for it: the copyright file names the Expat (MIT) licence for every file and holds its text
# word for word as LICENSE has it, and the metainfo declares MIT.
#   check_licence.sh PREFIX_DIR APP_ID LICENSE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1 id=$2 licence=$3

copyright="$dir/share/doc/fern/copyright"
[ -f "$copyright" ] || fail "the copyright file is missing: $copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$copyright is not in the machine-readable format"

# The paragraph of one field value: "Files: *" names the files' copyright and licence.
files=$(awk '/^Files: \*$/ { on = 1 } on && /^$/ { exit } on' "$copyright")
holder=$(sed -n 's/^Copyright (c) //p' "$licence")
[ -n "$holder" ] || fail "$licence has no 'Copyright (c)' line"
grep -qx "Copyright: $holder" <<<"$files" || fail "the copyright file does not name '$holder' for Files: *"
grep -qx 'License: Expat' <<<"$files" || fail "the copyright file does not put Files: * under Expat"

# The stand-alone licence paragraph, unfolded: one leading space off, "." for an empty line.
text=$(awk 'prev == "" && /^License: Expat$/ { on = 1; prev = $0; next }
            on && !/^ / { exit }
            on { print }
            { prev = $0 }' "$copyright" | sed -e 's/^ //' -e 's/^\.$//')
[ -n "$text" ] || fail "the copyright file has no paragraph with the text of the Expat licence"
wanted=$(sed -n '/^Permission is hereby granted/,$p' "$licence")
[ "$text" = "$wanted" ] ||
  fail "the Expat text in the copyright file differs from $licence:"$'\n'"$(diff <(echo "$wanted") <(echo "$text"))"

metainfo="$dir/share/metainfo/$id.metainfo.xml"
grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo does not declare MIT"
echo "the copyright file and the metainfo carry the MIT licence of $licence"
