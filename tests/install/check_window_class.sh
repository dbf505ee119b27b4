#!/usr/bin/env bash
# Starts the installed window program on a private X server and checks that its window carries
# the class that the desktop entry names (StartupWMClass), so desktops match the window to its
# menu entry and icon.
#   check_window_class.sh PREFIX_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1 id=$2

StartXvfb
"$dir/bin/fern" &
fern_pid=$!
trap 'StopProcess "$fern_pid"; StopXvfb' EXIT

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) ||
  fail "the installed fern showed no window named Form1"
wm_class=$(xprop -id "$window" WM_CLASS)
# WM_CLASS(STRING) = "instance", "class"
class=$(sed -E 's/^[^=]*= *"[^"]*", *"([^"]*)".*/\1/' <<<"$wm_class")
wanted=$(sed -n 's/^StartupWMClass=//p' "$dir/share/applications/$id.desktop")
[ "$wanted" = "$id" ] || fail "desktop entry's StartupWMClass is '$wanted'"
[ "$class" = "$wanted" ] || fail "window class is '$class' ($wm_class), desktop entry wants '$wanted'"
echo "window class $class matches the desktop entry"
