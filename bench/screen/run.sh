#!/usr/bin/env bash
# The screen benchmarks under an Xvfb of their own: a press of the program's button against a bare
# Xlib program sending the same points, and the start-up to a mapped window against a bare FLTK
# program. Each round runs the floor and the program in turn, so that both see the same machine;
# the X server and the clients each run pinned to one processor of their own (unpinned, the
# figures jump between levels as the scheduler places them). Prints medians over the rounds.
# Usage: bench/screen/run.sh [BIN_DIR] [ROUNDS]
# The processors: SERVER_CPU and CLIENT_CPU, by default the two idlest this shell may run on.
set -euo pipefail
bin=${1:-build/bin}
rounds=${2:-15}
presses=10

# The processors this shell may run on, from a list such as "0-3,8,10-11".
allowed=()
IFS=, read -ra ranges <<<"$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
for range in "${ranges[@]}"; do
  for cpu in $(seq "${range%-*}" "${range#*-}"); do allowed+=("$cpu"); done
done
# By default the two of them that were idlest over half a second, idlest first: on a shared
# machine the others' jobs on a processor show in every figure measured there.
idlest() {
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  after=$(grep '^cpu[0-9]' /proc/stat)
  printf '%s\n%s\n' "$before" "$after" | awk -v allowed=" ${allowed[*]} " '
    { cpu = substr($1, 4) + 0; idle = $5 + $6; total = 0; for (i = 2; i <= NF; i++) total += $i }
    !(cpu in t0) { t0[cpu] = total; i0[cpu] = idle; next }
    index(allowed, " " cpu " ") { printf "%.6f %d\n", (idle - i0[cpu]) / (total - t0[cpu] + 1e-9), cpu }' |
    sort -rn | head -2 | awk '{print $2}'
}
if [ -z "${SERVER_CPU:-}" ] || [ -z "${CLIENT_CPU:-}" ]; then
  [ ${#allowed[@]} -ge 2 ] || { echo "run.sh: needs two processors to pin the X server and the clients apart" >&2; exit 1; }
  mapfile -t two < <(idlest)
fi
server_cpu=${SERVER_CPU:-${two[0]}}
client_cpu=${CLIENT_CPU:-${two[1]}}
[ "$server_cpu" != "$client_cpu" ] || { echo "run.sh: SERVER_CPU and CLIENT_CPU must differ" >&2; exit 1; }

source "$(dirname "$0")/../../scripts/lib/xvfb.sh"

pinned() { taskset -c "$client_cpu" "$@"; }
results=$(mktemp)
trap 'StopXvfb; rm -f "$results"' EXIT
StartXvfb
taskset -a -cp "$server_cpu" "$xvfb_pid" >/dev/null

for _ in $(seq 1 "$rounds"); do
  pinned "$bin/bench_bare_xlib_press" chain "$presses" "$xvfb_pid" >>"$results"
  pinned "$bin/bench_bare_xlib_press" batched "$presses" "$xvfb_pid" >>"$results"
  pinned "$bin/bench_fern_press" "$presses" "$xvfb_pid" >>"$results"
  pinned "$bin/bench_bare_xlib_press" plain "$presses" "$xvfb_pid" >>"$results"
  pinned "$bin/bench_map_timer" bare 10 "$bin/bench_bare_fltk_window" >>"$results"
  pinned "$bin/bench_map_timer" fern 10 "$bin/fern" >>"$results"
done

awk -v server_cpu="$server_cpu" -v client_cpu="$client_cpu" -v presses="$presses" '
  function median(list, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  # Lines "NAME wall_ms W client_ms C server_ms S presses N"; each round has one of each NAME.
  $2 == "wall_ms" { r = ++n[$1]; cost[$1, "wall", r] = $3; cost[$1, "client", r] = $5; cost[$1, "server", r] = $7 }
  $1 == "bare" { bs[++nb] = $3 }
  $1 == "fern" && $2 == "start_ms" { ps[++ns] = $3 }
  # The median of NAME'"'"'s figure, and of the ratio of the program'"'"'s figure to it round by round.
  function figure(name, what,   i, list) { for (i = 1; i <= n[name]; i++) list[i] = cost[name, what, i]; return median(list, n[name]) }
  function ratio(name, what,   i, list) { for (i = 1; i <= n[name]; i++) list[i] = cost["fern", what, i] / cost[name, what, i]; return median(list, n[name]) }
  # Per figure: the floors and the program, the ratio of the medians and the median of the
  # round-by-round ratios against each floor.
  function row(label, what,   f, b, p, q) {
    f = figure("floor", what); b = figure("batched", what); p = figure("fern", what); q = figure("plain", what)
    printf "  %-22s %6.2f ms  %5.3f %5.3f  %6.2f ms  %5.3f %5.3f  %6.2f ms  %5.3f %5.3f  %6.2f ms\n", label, f, p / f, ratio("floor", what), b, p / b, ratio("batched", what), q, p / q, ratio("plain", what), p
  }
  END {
    printf "press, click to last point processed: %d rounds of %d presses each, medians;\n", n["fern"], presses
    printf "X server pinned to processor %s, the clients to processor %s\n", server_cpu, client_cpu
    printf "  %-22s %9s  %-11s  %9s  %-11s  %9s  %-11s  %9s\n", "", "floor", "ratio paired", "batched", "ratio paired", "plain loop", "ratio paired", "fern"
    row("wall time", "wall")
    row("client processor time", "client")
    row("server processor time", "server")
    printf "  (goal: fern at most 1.0x its floor, client and server each)\n"
    e = median(bs, nb); f = median(ps, ns)
    printf "start-up, process start to window mapped (median of %d rounds of 10 starts):\n", ns
    printf "  bare FLTK window %.1f ms, fern %.1f ms, ratio %.2f (goal <= 1.5)\n", e, f, f / e
  }' "$results"
