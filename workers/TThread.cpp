#include "workers/TThread.h"

namespace pagescour {

TThread::~TThread() { WaitFor(); }

void TThread::WaitFor() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Released by its own completion path: the thread ends by itself right after.
    thread_.detach();
    return;
  }
  thread_.join();
}

void TThread::Start(DisplayThread& display, CompletionHandler onTerminate) {
  // The handler is attached before the thread runs, so a body that ends at once still
  // reaches it.
  thread_ = std::thread([this, &display, onTerminate = std::move(onTerminate)]() mutable {
    try {
      Execute();
    } catch (...) {
      // A body's failure must not take the process down; the handler still runs.
    }
    if (onTerminate) display.Post(std::move(onTerminate));
  });
}

}  // namespace pagescour
