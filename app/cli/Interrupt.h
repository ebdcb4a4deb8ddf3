#pragma once

#include <atomic>

namespace pagescour::cli {

// From now on Ctrl-C (SIGINT) and SIGTERM act as the stop button: they clear scanActive and
// the walk ends as a stop ends it. A second one ends the program at once. A closed pipe on
// stdout becomes a failed write instead of a signal.
void StopOnInterrupt(std::atomic<bool>& scanActive);

// The signal that asked for a stop, or 0.
int InterruptSignal();

}  // namespace pagescour::cli
