#!/usr/bin/env bash
# Checks the package's control data: its name and version are the project's, it sits in the
# graphics section, and its dependencies on runtime libraries were found (by dpkg-shlibdeps) and
# are all satisfied on this machine, where the programs were built and run.
#   check_package_control.sh DEB VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
deb=$1 version=$2

Field() { dpkg-deb -f "$deb" "$1"; }
[ "$(Field Package)" = fern ] || fail "package name is '$(Field Package)'"
[ "$(Field Version)" = "$version" ] || fail "package version is '$(Field Version)', not $version"
[ "$(Field Section)" = graphics ] || fail "package section is '$(Field Section)'"
[ "$(Field Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
[ -n "$(Field Maintainer)" ] || fail "package has no maintainer"
[ "$(Field Description | wc -l)" -gt 2 ] || fail "package has no extended description"

depends=$(Field Depends)
# The renderer links libpng and the C++ run time; the window program links FLTK and Xlib.
for library in libc6 libstdc++6 libpng16-16 libfltk1.3 libx11-6; do
  [[ ", $depends" == *", $library "* || ", $depends" == *", $library,"* || ", $depends" == *", $library" ]] ||
    fail "package does not depend on $library: $depends"
done

# The palettes are recommended, not required: fern-render says how to get them when missing.
[ "$(Field Recommends)" = flam3-palette ] || fail "package recommends '$(Field Recommends)'"

# Each dependency (first of any alternatives) is installed here at a version it accepts.
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  item=${item%%|*}
  read -r name op wanted <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))?.*/\1 \3 \4/' <<<"$item")"
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "dependency $name is not installed"
  if [ -n "${op:-}" ]; then
    case $op in '>=') rel=ge ;; '<=') rel=le ;; '>>') rel=gt ;; '<<') rel=lt ;; '=') rel=eq ;; *) fail "odd relation $op" ;; esac
    dpkg --compare-versions "$have" "$rel" "$wanted" ||
      fail "dependency $name ($op $wanted) is not met by the installed $have"
  fi
done
echo "control data is sound; depends: $depends"
