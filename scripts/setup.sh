#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, once. As root it runs apt-get
# itself; otherwise it prints the one line to run and stops.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev
  libfltk1.3-dev libx11-dev libxext-dev
  xvfb xauth xdotool x11-apps x11-utils x11-xserver-utils imagemagick openbox
  g++-mingw-w64-i686 icoutils
  clang libclang-rt-14-dev valgrind
  desktop-file-utils appstream lintian groff-base man-db dpkg-dev file
)
windows_packages=(wine32:i386 wine)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}" "${windows_packages[@]}"; do installed "$p" || missing+=("$p"); done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  prefix=""
  [ $need_i386 -eq 1 ] && prefix="dpkg --add-architecture i386 && "
  echo "Some packages are missing. Run as root:" >&2
  echo "  ${prefix}apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
[ $need_i386 -eq 1 ] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
