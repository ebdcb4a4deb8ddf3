#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "workers/DisplayThread.h"

namespace pagescour {

// Calls posted from any thread, run by whichever thread plays the display, in the order they
// were posted. The console, the headless window and the tests each drive one in their own way.
class CallQueue : public DisplayThread {
 public:
  void Post(std::function<void()> call) override;

  // Runs the oldest waiting call; false when none was waiting.
  bool RunOne();
  // Runs calls, those they post included, until none is waiting; the count run.
  std::size_t RunAll();
  // Runs the calls waiting now and not those posted meanwhile, so that a steady stream of
  // posts never keeps the caller from its other work; the count run.
  std::size_t RunBatch();
  // Waits until a call is waiting or the deadline has passed; whether one is waiting.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);
  // How many calls were ever posted.
  std::size_t Posts() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
  std::size_t posts_ = 0;
};

}  // namespace pagescour
