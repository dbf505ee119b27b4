#!/usr/bin/env bash
# The screen benchmarks under an Xvfb of their own: a press of the program's button against a bare
# Xlib program sending the same points, and the start-up to a mapped window against a bare FLTK
# program; rounds alternate between the two so that both see the same machine. Prints the ratios.
# Usage: bench/screen/run.sh [BIN_DIR] [ROUNDS]
set -euo pipefail
bin=${1:-build/bin}
rounds=${2:-5}

source "$(dirname "$0")/../../scripts/lib/xvfb.sh"

results=$(mktemp)
trap 'StopXvfb; rm -f "$results"' EXIT
StartXvfb

for _ in $(seq 1 "$rounds"); do
  "$bin/bench_bare_xlib_press" 20 "$xvfb_pid" >>"$results"
  "$bin/bench_fern_press" 20 "$xvfb_pid" >>"$results"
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
