# Shared by the install and package tests: failing with a reason, ending what a test started,
# and a private X server (StartXvfb, StopXvfb).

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

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
