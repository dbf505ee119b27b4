/*
 * Keeps the first stop signal received as a flag to be polled, and can later end the process
 * through that same signal's default action.
 */
#include "tools/fern-render/interruption.hpp"

#include <csignal>
#include <cstdlib>

namespace fern_render {

namespace {
volatile std::sig_atomic_t stop_signal = 0;

void OnStopSignal(int signal_number) {
  if (stop_signal == 0) stop_signal = signal_number;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

int StopSignal() {
  return stop_signal;
}

void DieOfSignal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal_number);
  // Reached only if the raise did not end the process; SIGINT, number 2, would then give status
  // 130.
  std::_Exit(128 + signal_number);
}

}  // namespace fern_render
