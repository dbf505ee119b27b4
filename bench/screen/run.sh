#!/usr/bin/env bash
# The screen benchmarks under an Xvfb of their own: a press of the program's button against a bare
# Xlib program sending the same points, and the start-up to a mapped window against a bare FLTK
# program; rounds alternate between the two so that both see the same machine. Prints the ratios.
# Usage: bench/screen/run.sh [BIN_DIR] [ROUNDS]
set -euo pipefail
bin=${1:-build/bin}
rounds=${2:-5}

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }
trap cleanup EXIT

# A display number nobody uses: never :0, never one with a lock or a socket.
for _ in $(seq 1 100); do
  n=$((200 + RANDOM % 700))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$server_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then break; fi
  server_pid=""
done
[ -n "$server_pid" ] || { echo "could not start Xvfb" >&2; exit 1; }
export DISPLAY=":$n"
sleep 0.2

results=$(mktemp)
for _ in $(seq 1 "$rounds"); do
  "$bin/bench_bare_xlib_press" 20 "$server_pid" >>"$results"
  "$bin/bench_fern_press" 20 "$server_pid" >>"$results"
  "$bin/bench_map_timer" bare 10 "$bin/bench_bare_fltk_window" >>"$results"
  "$bin/bench_map_timer" fern 10 "$bin/fern" >>"$results"
done

awk '
  function median(list, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  $1 == "floor" { fw[++nf] = $3; fc[nf] = $5 }
  $1 == "fern" && $2 == "wall_ms" { pw[++np] = $3; pc[np] = $5 }
  $1 == "bare" { bs[++nb] = $3 }
  $1 == "fern" && $2 == "start_ms" { ps[++ns] = $3 }
  END {
    a = median(fw, nf); b = median(pw, np); c = median(fc, nf); d = median(pc, np)
    e = median(bs, nb); f = median(ps, ns)
    printf "press, click to last point processed (median of %d rounds of 20 presses):\n", np
    printf "  wall: bare Xlib %.1f ms, fern %.1f ms, ratio %.2f (goal <= 1.2)\n", a, b, b / a
    printf "  cpu (client + X server) per press: bare Xlib %.1f ms, fern %.1f ms, ratio %.2f (goal <= 1.2)\n", c, d, d / c
    printf "start-up, process start to window mapped (median of %d rounds of 10 starts):\n", ns
    printf "  bare FLTK window %.1f ms, fern %.1f ms, ratio %.2f (goal <= 1.5)\n", e, f, f / e
  }' "$results"
rm -f "$results"
