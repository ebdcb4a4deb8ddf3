#pragma once

#include <atomic>

namespace pagescour::cli {

// From now on Ctrl-C asks for a stop (with SIGTERM and SIGHUP on POSIX, Ctrl-Break on
// Windows), and a second one ends the program at once; a closed pipe on stdout becomes a
// failed write instead of a signal. Called first thing, so that a stop asked for while the
// command line is read is kept rather than ending the program without its counts.
void CatchInterrupts();

// The flag a stop clears from now on, as the stop button does: cleared at once when a stop
// was asked for already.
void StopOnInterrupt(std::atomic<bool>& scanActive);

// The signal that asked for a stop (SIGINT for Ctrl-C and Ctrl-Break on Windows), or 0.
int InterruptSignal();

}  // namespace pagescour::cli
