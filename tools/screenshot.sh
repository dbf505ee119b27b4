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

work=$(mktemp -d)
xvfb_pid="" fern_pid=""
cleanup() {
  for pid in $fern_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A display number that no other X server holds, and -noreset so that the server outlives the
# short-lived clients (xdotool, xwd) this script connects. The window opens at (1024, 17): the
# screen is wide enough to hold it enlarged.
for n in $(shuf -i 200-899 -n 40); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
  Xvfb ":${n}" -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1; then
    export DISPLAY=":${n}"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "screenshot.sh: could not start Xvfb" >&2; exit 1; }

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
