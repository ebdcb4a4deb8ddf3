#pragma once

#include <functional>

namespace pagescour {

// Runs calls on the thread that owns the display (the window's loop, or the console's), one
// after another in the order they were posted. Safe to call from any thread.
class DisplayThread {
 public:
  virtual ~DisplayThread() = default;
  virtual void Post(std::function<void()> call) = 0;
};

}  // namespace pagescour
