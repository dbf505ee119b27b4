#!/usr/bin/env bash
# Installs the Debian packages that a task needs, once: `setup.sh run` what building and running
# the two programs needs; `setup.sh test` (the default) that and all that the tests, benchmarks,
# checks and the Windows build need. As root it runs apt-get itself; otherwise it prints the one
# line to run and stops.
set -euo pipefail

# The compiler and CMake, FLTK (whose CMake config will not load without its fluid program), Xlib,
# libpng, and the field's palettes that fern-render's --palette reads.
run_packages=(build-essential cmake libfltk1.3-dev fluid libx11-dev libpng-dev flam3-palette)
test_packages=(
  pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev libxext-dev
  # XTest, for the explorer's screen benchmark to send its events itself.
  libxtst-dev
  xvfb xauth xdotool x11-apps x11-utils x11-xserver-utils imagemagick openbox
  g++-mingw-w64-i686 icoutils wine32:i386 wine
  clang libclang-rt-14-dev clang-format valgrind
  desktop-file-utils appstream lintian groff-base man-db dpkg-dev file
  # flam3-utils (flam3-render) is the peer of bench/peer/run.py, for that benchmark only: no test
  # needs it.
  flam3-utils
)
case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "setup.sh: unknown package set '$1'; the sets are run and test." >&2
    exit 2
    ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0
need_i386=0
if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi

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
