#!/usr/bin/env bash
# Takes the README's screenshot: starts the window program on a private X server, enlarges the
# window until the button and the whole drawing area show, presses the button as a user would,
# and saves the window, fern and all, as a PNG.
#   tools/screenshot.sh [OUTPUT.png]      (default docs/screenshot.png; needs build/bin/fern)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/screenshot.png}
program=${FERN_PROGRAM:-build/bin/fern}
[ -x "$program" ] || { echo "screenshot.sh: $program is missing; build first" >&2; exit 1; }
source scripts/lib/xvfb.sh

work=$(mktemp -d)
fern_pid=""
cleanup() {
  if [ -n "$fern_pid" ]; then
    kill "$fern_pid" 2>/dev/null || true
    wait "$fern_pid" 2>/dev/null || true
  fi
  StopXvfb
  rm -rf "$work"
}
trap cleanup EXIT

StartXvfb
"$program" &
fern_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)

# The button sits below the initial 320 x 240 view; this size shows it and the whole paint box.
xdotool windowsize --sync "$window" 640 633
sleep 0.3
# The middle of the button, at (288, 600) with size 75 x 25 in the client area.
xdotool mousemove --window "$window" 325 612 click 1

# The drawing is done when the picture stops changing and holds the fern's colour.
previous=""
for _ in $(seq 60); do
  sleep 0.25
  xwd -silent -id "$window" >"$work/window.xwd"
  current=$(md5sum <"$work/window.xwd")
  if [ "$current" = "$previous" ] &&
     [ "$(convert "$work/window.xwd" -fill black +opaque 'rgb(0,255,150)' -format '%[fx:mean>0]' info:)" = 1 ]; then
    mkdir -p "$(dirname "$output")"
    convert "$work/window.xwd" -strip "$output"
    echo "wrote $output"
    exit 0
  fi
  previous=$current
done
echo "screenshot.sh: the fern did not appear" >&2
exit 1
