#!/usr/bin/env bash
# Installs the package with dpkg into a scratch root (its own package database, so this machine
# is left as it was), runs the installed renderer from there, then removes and purges the package
# and requires that nothing of it is left behind.
#   check_dpkg_install.sh DEB BUILD_RENDER WORK
set -euo pipefail
source "$(dirname "$0")/lib.sh"
deb=$1 built=$2 work=$3

if [ "$(id -u)" -ne 0 ]; then
  echo "dpkg needs root to install files as owned by root; skipped"
  exit $kSkip
fi

root="$work/dpkg-root"
rm -rf "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"

# The scratch database knows none of the host's packages, so the runtime dependencies (checked
# against this machine by check_package_control.sh) are waived here; the libraries come from the
# host when the program runs.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg-install.log" 2>&1 ||
  { cat "$work/dpkg-install.log" >&2; fail "dpkg -i failed"; }
status=$(dpkg --root="$root" -s fern | sed -n 's/^Status: //p')
[ "$status" = "install ok installed" ] || fail "after dpkg -i the package is '$status'"
listed=$(dpkg --root="$root" -L fern | grep -c '^/usr/bin/fern-render$' || true)
[ "$listed" -eq 1 ] || fail "dpkg does not list /usr/bin/fern-render as the package's"

bash "$(dirname "$0")/check_same_picture.sh" "$built" "$root/usr/bin/fern-render" "$work/pictures"

dpkg --root="$root" --force-script-chrootless --purge fern >"$work/dpkg-remove.log" 2>&1 ||
  { cat "$work/dpkg-remove.log" >&2; fail "dpkg --purge failed"; }
dpkg --root="$root" -s fern >/dev/null 2>&1 && fail "the package is still known after --purge"
left=$(find "$root" -mindepth 1 ! -path "$root/var/lib/dpkg" ! -path "$root/var/lib/dpkg/*" \
         ! -path "$root/var/lib" ! -path "$root/var" -print)
[ -z "$left" ] || fail "left behind after --purge: $left"
echo "dpkg installs, runs and removes the package cleanly"
