#include "app/cli/Interrupt.h"

#include <signal.h>

namespace pagescour::cli {
namespace {

// A signal handler may touch only lock-free atomics and sig_atomic_t.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<std::atomic<bool>*> stopFlag{nullptr};
volatile sig_atomic_t stopSignal = 0;

void AskForStop(int signal) {
  stopSignal = signal;
  if (std::atomic<bool>* flag = stopFlag.load()) flag->store(false);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = &AskForStop;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: a second Ctrl-C is not caught and ends the program. SA_RESTART: a read in
  // the middle of a file goes on rather than failing that file.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  // SIGHUP: a closed terminal (an ssh session that ends) stops the scan the same way.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : StopSignals) {
    sigaction(signal, &action, nullptr);
    sigaddset(&stops, signal);
  }
  signal(SIGPIPE, SIG_IGN);
  // A parent may have started us with them blocked: a stop asked for then is taken now, and
  // any later one as it comes.
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

void StopOnInterrupt(std::atomic<bool>& scanActive) {
  stopFlag.store(&scanActive);
  // A stop that came before the flag was known reached no flag.
  if (stopSignal != 0) scanActive.store(false);
}

int InterruptSignal() { return stopSignal; }

}  // namespace pagescour::cli
