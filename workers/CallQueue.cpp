/*
 * Hands calls from posting threads to the one that runs them through a deque; the lock guards the
 * deque and its post count but is never held while a call runs.
 */
#include "workers/CallQueue.h"

namespace pagescour {

void CallQueue::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    ++posts_;
  }
  posted_.notify_all();
}

bool CallQueue::RunOne() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) return false;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  // Not under the lock: the call may post, and other threads go on posting meanwhile.
  call();
  return true;
}

std::size_t CallQueue::RunAll() {
  std::size_t count = 0;
  while (RunOne()) ++count;
  return count;
}

std::size_t CallQueue::RunBatch() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // The swap leaves calls_ empty, so a call that posts adds there, not to the deque being looped
    // over.
    batch.swap(calls_);
  }
  for (auto& call : batch) call();
  return batch.size();
}

bool CallQueue::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping too, so a call already waiting gives true at once,
  // even past the deadline.
  return posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); });
}

std::size_t CallQueue::Posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

}  // namespace pagescour
