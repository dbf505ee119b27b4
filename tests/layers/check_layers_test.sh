#!/usr/bin/env bash
# The arrows check holds on the tree as it is, and fails, naming the file and the line, on an
# include injected against an arrow and on a window system's header where no window is made.
#   check_layers_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$source_dir" && git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 cp --parents -t "$work")
check="$source_dir/scripts/check-layers.sh"

out=$(bash "$check" "$work") || { echo "FAIL: the tree as it is fails: $out"; exit 1; }

expect_failure() {  # FILE LINE INCLUDE WHAT
  local file=$1 line=$2 include=$3 what=$4
  cp "$work/$file" "$work/$file.kept"
  sed -i "${line}i $include" "$work/$file"
  if out=$(bash "$check" "$work"); then
    echo "FAIL: $what passed the check"
    exit 1
  fi
  [[ "$out" == *"$file:$line:"* ]] || { echo "FAIL: $what not named at $file:$line: $out"; exit 1; }
  mv "$work/$file.kept" "$work/$file"
}
expect_failure fern/fern_chain.cpp 2 '#include "ifs/entry.hpp"' "fern/ including ifs/"
expect_failure ifs/chain.cpp 2 '#include "render/plan.hpp"' "ifs/ including render/"
expect_failure base/shown_text.cpp 2 '#include "fern/color.hpp"' "base/ including fern/"
expect_failure render/drawing.cpp 2 '#include <FL/Fl.H>' "FLTK in render/"
expect_failure tools/fern-render/main.cpp 2 '#include "platform/forms.hpp"' "fern-render including platform/"
echo "check-layers: passes the tree and names every injected include"
