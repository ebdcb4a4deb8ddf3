/*
 * Alternates draining posted calls with a timed tick, counting each new interval from the tick's
 * end so that slow ticks never pile up.
 */
#include "app/cli/ConsoleDisplay.h"

namespace pagescour::cli {

void ConsoleDisplay::Run(std::chrono::milliseconds interval, const std::function<void()>& tick) {
  using Clock = std::chrono::steady_clock;
  quit_ = false;
  Clock::time_point nextTick = Clock::now() + interval;
  while (!quit_) {
    WaitUntil(nextTick);
    RunBatch();
    if (Clock::now() >= nextTick) {
      tick();
      nextTick = Clock::now() + interval;
    }
  }
}

}  // namespace pagescour::cli
