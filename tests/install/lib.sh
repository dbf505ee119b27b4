# Shared by the install and package tests: failing with a reason, and a private X server.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Exit status that ctest reports as "skipped" (SKIP_RETURN_CODE in tests/install/CMakeLists.txt).
readonly kSkip=77

# Starts Xvfb on a display number nobody uses and exports DISPLAY; stops it when the shell exits.
# -noreset keeps the server up between the clients a test connects and disconnects.
StartXvfb() {
  local n
  for n in $(shuf -i 200-899 -n 40); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    Xvfb ":${n}" -noreset -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
    local i
    for i in $(seq 100); do
      if [ -S "/tmp/.X11-unix/X${n}" ] && DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":${n}"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break  # lost the race for this number: try another
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    trap - EXIT
  done
  fail "could not start Xvfb on a free display"
}
