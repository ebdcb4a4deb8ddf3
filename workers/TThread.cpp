#include "workers/TThread.h"

namespace pagescour {

TThread::~TThread() { WaitFor(); }

void TThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TThread::Start(DisplayThread& display, CompletionHandler onTerminate) {
  // The handler is attached before the thread runs, so a body that ends at once still
  // reaches it.
  thread_ = std::thread([this, &display, onTerminate = std::move(onTerminate)]() mutable {
    Execute();
    if (onTerminate) display.Post(std::move(onTerminate));
  });
}

}  // namespace pagescour
