# shellcheck shell=bash
# A private X server for the scripts that drive the window program. Source it, then
#   StartXvfb [WIDTHxHEIGHTxDEPTH]   starts Xvfb (1920x1080x24 by default: wide enough for the
#                                    window, placed at x = 1024, once enlarged) on a display
#                                    nobody uses, waits until it takes clients, exports DISPLAY
#                                    and sets xvfb_pid; one sentence on standard error and
#                                    status 1 when it cannot
#   StopXvfb                         ends it; call it from the script's own exit trap

xvfb_pid=""

StartXvfb() {
  local screen=${1:-1920x1080x24} number_file log number=""
  number_file=$(mktemp) log=$(mktemp)
  # With -displayfd the server takes the first display number nobody holds and writes it there
  # once it accepts clients; -noreset keeps it up between the short-lived clients a script runs.
  Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 "$screen" >"$number_file" 2>"$log" &
  xvfb_pid=$!
  for _ in $(seq 400); do
    read -r number <"$number_file" && break  # only a whole line counts
    number=""
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.025
  done
  if [ -n "$number" ]; then
    export DISPLAY=":$number"
  else
    local reason="it took no clients within 10 seconds"
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      reason=$(sed -n '/Fatal server error:/{n;s/^(EE) //;p;q}' "$log")
      reason=${reason:-it ended without saying why}
    fi
    echo "${0##*/}: could not start Xvfb: ${reason%.}." >&2
    StopXvfb
  fi
  rm -f "$number_file" "$log"
  [ -n "$number" ]
}

StopXvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
