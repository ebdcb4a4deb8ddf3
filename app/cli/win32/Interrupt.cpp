// Ctrl-C and Ctrl-Break through the console's control handler, which the system runs on a
// thread of its own.
#include "app/cli/Interrupt.h"

#include <csignal>

#include "platform/win32/WindowsHeaders.h"

namespace pagescour::cli {
namespace {

std::atomic<std::atomic<bool>*> stopFlag{nullptr};
std::atomic<int> stopSignal{0};

BOOL WINAPI AskForStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // A second one is left to the system's handler, which ends the program at once.
  int none = 0;
  if (!stopSignal.compare_exchange_strong(none, SIGINT)) return FALSE;
  if (std::atomic<bool>* flag = stopFlag.load()) flag->store(false);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { ::SetConsoleCtrlHandler(&AskForStop, TRUE); }

void StopOnInterrupt(std::atomic<bool>& scanActive) {
  stopFlag.store(&scanActive);
  // A stop that came before the flag was known reached no flag.
  if (stopSignal.load() != 0) scanActive.store(false);
}

int InterruptSignal() { return stopSignal.load(); }

}  // namespace pagescour::cli
