#pragma once

#include <chrono>
#include <functional>

#include "workers/CallQueue.h"

namespace pagescour::cli {

// The console's display thread: the main thread runs the calls the worker posts, in order,
// in batches, and between them refreshes the progress a few times a second.
class ConsoleDisplay final : public CallQueue {
 public:
  // Runs posted calls until one of them calls Quit; calls tick about every interval.
  void Run(std::chrono::milliseconds interval, const std::function<void()>& tick);
  // Ends Run once the current batch is done. Only from a posted call.
  void Quit() { quit_ = true; }

 private:
  bool quit_ = false;  // touched by the display thread alone
};

}  // namespace pagescour::cli
