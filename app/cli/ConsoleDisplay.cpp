#include "app/cli/ConsoleDisplay.h"

namespace pagescour::cli {

void ConsoleDisplay::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  posted_.notify_one();
}

void ConsoleDisplay::Run(std::chrono::milliseconds interval, const std::function<void()>& tick) {
  using Clock = std::chrono::steady_clock;
  quit_ = false;
  Clock::time_point nextTick = Clock::now() + interval;
  while (!quit_) {
    std::deque<std::function<void()>> batch;
    {
      std::unique_lock lock(mutex_);
      posted_.wait_until(lock, nextTick, [this] { return !calls_.empty(); });
      batch.swap(calls_);
    }
    // The lock is not held while the calls run: the worker goes on posting meanwhile.
    for (auto& call : batch) call();
    if (Clock::now() >= nextTick) {
      tick();
      nextTick = Clock::now() + interval;
    }
  }
}

}  // namespace pagescour::cli
