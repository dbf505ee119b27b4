#!/usr/bin/env bash
# Measures, on a fresh Debian 12 made with debootstrap, what each quick-start command costs: the
# packages it installs (apt's download and disk figures) and its wall time, run.sh until its
# window is mapped on a private Xvfb, test.sh to its end. Needs root, debootstrap and the Debian
# mirror; the fresh system is made once in WORK/base and copied for every run.
#   measure_setup.sh run|test WORK
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh
fail() {
  echo "measure_setup.sh: $*" >&2
  exit 1
}
which=${1:-} work=${2:-}
[ -n "$work" ] || fail "usage: measure_setup.sh run|test WORK"
case $which in run | test) ;; *) fail "the commands measured are run and test, not '$which'." ;; esac
[ "$(id -u)" -eq 0 ] || fail "it needs root, for debootstrap and chroot."

if [ ! -e "$work/base/.complete" ]; then
  rm -rf "$work/base"
  mkdir -p "$work"
  debootstrap bookworm "$work/base" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed; see $work/debootstrap.log."
  printf 'deb http://deb.debian.org/debian %s main\n' bookworm bookworm-updates >"$work/base/etc/apt/sources.list"
  echo 'deb http://deb.debian.org/debian-security bookworm-security main' >>"$work/base/etc/apt/sources.list"
  # Up to date, as a machine freshly installed today would be, with no package lists left.
  chroot "$work/base" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get -y -q upgrade &&
                             apt-get clean && rm -rf /var/lib/apt/lists/*' >>"$work/debootstrap.log" 2>&1 ||
    fail "the fresh system could not be brought up to date; see $work/debootstrap.log."
  touch "$work/base/.complete"
fi

root="$work/$which"
rm -rf "$root"
cp -a "$work/base" "$root"
git clone -q . "$root/root/fern"
log="$work/$which.log"

# The chroot gets this machine's /tmp, where the X server's socket is, and its devices; the
# mounts end with the private mount namespace. Every step execs the next, so the process started
# in the background ends up as the program that run.sh starts.
Run() {
  exec unshare --mount --propagation private sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
      mount --bind /tmp "$root/tmp" && exec chroot "$root" "$@"' sh "$root" "$@"
}

start=$(date +%s.%N)
if [ "$which" = run ]; then
  trap StopXvfb EXIT
  StartXvfb || exit 1
  (Run env DISPLAY="$DISPLAY" bash -c 'cd /root/fern && exec bash scripts/run.sh') >"$log" 2>&1 </dev/null &
  runner=$!
  until xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; do
    kill -0 "$runner" 2>/dev/null || fail "scripts/run.sh ended without a window; see $log."
    sleep 0.2
  done
  end=$(date +%s.%N)
  [ "$(cat "/proc/$runner/comm")" = fern ] || fail "the window is not of the process run.sh started."
  kill "$runner"
  wait "$runner" || true
else
  status=0
  (CI=true Run bash -c 'cd /root/fern && exec bash scripts/test.sh') >"$log" 2>&1 </dev/null || status=$?
  end=$(date +%s.%N)
fi

echo "scripts/$which.sh on a fresh Debian 12, $(nproc) processors:"
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed|^Need to get|^After this operation' "$log" | sed 's/^/  /'
printf '  %.0f s from start to %s\n' "$(echo "$end - $start" | bc)" \
  "$([ "$which" = run ] && echo 'the window mapped' || echo 'the end')"
[ "${status:-0}" -eq 0 ] || fail "scripts/test.sh failed on the fresh system, with status $status; see $log."
