#!/usr/bin/env bash
# Fails, naming the file and the line, on any include that runs against the arrows between the
# folders: each folder may include only from the folders listed for it below (and itself), and the
# headers of FLTK, X11 and Windows appear only where a window is made. Reads the tracked files of
# the tree at ROOT (default: this repository), or every file there when it is no git work tree.
#   check-layers.sh [ROOT]
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The folders an include may name, for the code in each folder. base/ is the leaf every folder
# may use; fern/, form/ and ifs/ know none of each other; fern/engine/ is the fern's own.
declare -A allowed=(
  [base]=""
  [fern]="base"
  [form]="base"
  [ifs]="base"
  [render]="base fern ifs"
  [platform]="base form"
  [app]="base fern platform"
  [explorer]="base fern ifs render"
  [tools]="base fern form ifs render"
  [harness]=""
  [bench]="app base explorer fern ifs platform render harness"
)
# Where the window systems' headers may appear.
window_folders="platform explorer bench/screen bench/explorer tests"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.hpp' '*.h')
else
  files=$(find . -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sed 's|^\./||')
fi

failed=0
for file in $files; do
  folder=${file%%/*}
  [ "$folder" = "$file" ] && continue
  # Tests may use every folder; what they include of the window systems is their own business.
  [ "$folder" = tests ] && continue
  [ -v "allowed[$folder]" ] || continue
  permitted=" $folder ${allowed[$folder]} "
  while IFS=: read -r line text; do
    included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/' <<<"$text")
    [ "$included" = "$text" ] && continue
    if [[ "$permitted" != *" $included "* ]]; then
      echo "$file:$line: $folder/ may not include from $included/: $text"
      failed=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  window_allowed=0
  for w in $window_folders; do [[ "$file" == "$w"/* ]] && window_allowed=1; done
  if [ $window_allowed -eq 0 ]; then
    while IFS=: read -r line text; do
      echo "$file:$line: a window system's header outside the folders that make windows: $text"
      failed=1
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(FL|X11)/|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(windows|commctrl|winuser|wingdi)\.h>' "$file" || true)
  fi
done
[ $failed -eq 0 ] && echo "layers: every include follows the arrows"
exit $failed
