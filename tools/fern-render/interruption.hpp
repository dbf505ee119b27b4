#pragma once
// Turns a request to stop (SIGINT, SIGTERM, SIGHUP, SIGPIPE) into a flag that the render checks
// between pieces of work, so that it can remove what it has begun before the program ends.

namespace fern_render {

void CatchStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// Ends the program as the signal would have, once the clean-up is done.
[[noreturn]] void DieOfSignal(int signal_number);

}  // namespace fern_render
