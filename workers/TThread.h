#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "workers/DisplayThread.h"

namespace pagescour {

// A thread running a virtual body. Create starts it at once; when the body has ended the
// completion handler is posted to the display thread, after every display call the body
// posted there. Every class that overrides Execute waits in its own destructor (WaitFor), so
// the body never runs on a half-destroyed object.
class TThread {
 public:
  using CompletionHandler = std::function<void()>;

  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Builds a worker and starts its thread. Throws std::system_error when no thread can be
  // had; the caller decides what that means.
  template <typename Worker, typename... Arguments>
  static std::unique_ptr<Worker> Create(DisplayThread& display, CompletionHandler onTerminate,
                                        Arguments&&... arguments) {
    std::unique_ptr<Worker> worker(new Worker(std::forward<Arguments>(arguments)...));
    worker->Start(display, std::move(onTerminate));
    return worker;
  }

  // Waits until the body has ended. From the worker's own thread it returns at once.
  void WaitFor();

 protected:
  TThread() = default;
  virtual void Execute() = 0;

 private:
  void Start(DisplayThread& display, CompletionHandler onTerminate);
  std::thread thread_;
};

}  // namespace pagescour
