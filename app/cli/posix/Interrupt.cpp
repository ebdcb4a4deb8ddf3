#include "app/cli/Interrupt.h"

#include <signal.h>

namespace pagescour::cli {
namespace {

// A signal handler may touch only lock-free atomics and sig_atomic_t.
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool>* stopFlag = nullptr;
volatile sig_atomic_t stopSignal = 0;

void AskForStop(int signal) {
  stopSignal = signal;
  if (stopFlag) stopFlag->store(false);
}

}  // namespace

void StopOnInterrupt(std::atomic<bool>& scanActive) {
  stopFlag = &scanActive;
  struct sigaction action {};
  action.sa_handler = &AskForStop;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: a second Ctrl-C is not caught and ends the program. SA_RESTART: a read in
  // the middle of a file goes on rather than failing that file.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal (an ssh session that ends) stops the scan the same way.
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int InterruptSignal() { return stopSignal; }

}  // namespace pagescour::cli
