#pragma once

#include <atomic>

namespace pagescour::cli {

// From now on Ctrl-C acts as the stop button (with SIGTERM and SIGHUP on POSIX, Ctrl-Break on
// Windows): it clears scanActive and the walk ends as a stop ends it. A second one ends the
// program at once. A closed pipe on stdout becomes a failed write instead of a signal.
void StopOnInterrupt(std::atomic<bool>& scanActive);

// The signal that asked for a stop (SIGINT for Ctrl-C and Ctrl-Break on Windows), or 0.
int InterruptSignal();

}  // namespace pagescour::cli
