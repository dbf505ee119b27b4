# Shared by the install and package tests: failing with a reason, and a private X server.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Exit status that ctest reports as "skipped" (SKIP_RETURN_CODE in tests/install/CMakeLists.txt).
readonly kSkip=77

# Ends a process this test started, without letting its exit status end the test.
StopProcess() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

StopXvfb() { StopProcess "$xvfb_pid"; }

# Starts Xvfb on a display number nobody uses and exports DISPLAY; stops it when the shell exits.
# -noreset keeps the server up between the clients a test connects and disconnects; the screen
# is wide enough for the window, placed at (1024, 17), once it is enlarged.
StartXvfb() {
  local n
  for n in $(shuf -i 200-899 -n 40); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    Xvfb ":${n}" -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'StopXvfb' EXIT
    local i
    for i in $(seq 100); do
      if [ -S "/tmp/.X11-unix/X${n}" ] && DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":${n}"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break  # lost the race for this number: try another
      sleep 0.05
    done
    StopXvfb
    trap - EXIT
  done
  fail "could not start Xvfb on a free display"
}
