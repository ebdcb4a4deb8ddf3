#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "workers/DisplayThread.h"

namespace pagescour::cli {

// The console's display thread: the main thread runs the calls the worker posts, in order,
// in batches, and between them refreshes the progress a few times a second.
class ConsoleDisplay final : public DisplayThread {
 public:
  void Post(std::function<void()> call) override;

  // Runs posted calls until one of them calls Quit; calls tick about every interval.
  void Run(std::chrono::milliseconds interval, const std::function<void()>& tick);
  // Ends Run once the current batch is done. Only from a posted call.
  void Quit() { quit_ = true; }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
  bool quit_ = false;  // touched by the display thread alone
};

}  // namespace pagescour::cli
