#include "ui/DisplayQueue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace pagescour::ui {

struct DisplayQueue::Shared {
  DisplayThread& uiThread;
  BatchHandler applyBatch;
  std::size_t batchLimit;
  Later later;
  std::chrono::milliseconds pace;

  mutable std::mutex mutex;
  std::deque<DisplayCall> waiting;
  bool drainPosted = false;
  // A paced drain is due: display calls wait for it instead of asking for one.
  bool paced = false;

  Shared(DisplayThread& thread, BatchHandler apply, std::size_t limit, Later whenLater,
         std::chrono::milliseconds every)
      : uiThread(thread),
        applyBatch(std::move(apply)),
        batchLimit(limit ? limit : 1),
        later(std::move(whenLater)),
        pace(every) {}

  // The drain holds only a weak reference: once the queue is gone, a drain still waiting
  // in the UI thread's own queue does nothing.
  static void PostDrain(const std::shared_ptr<Shared>& shared) {
    std::weak_ptr<Shared> weak = shared;
    shared->uiThread.Post([weak] {
      if (std::shared_ptr<Shared> alive = weak.lock()) alive->Drain(alive);
    });
  }

  // Runs add on the waiting entries under the lock, and asks for a drain if none is due.
  // An entry that is not urgent waits for the paced drain when one is due.
  template <typename Add>
  void Push(const std::shared_ptr<Shared>& self, bool urgent, Add&& add) {
    bool postDrain = false;
    {
      std::lock_guard lock(mutex);
      add(waiting);
      postDrain = !drainPosted && (urgent || !paced);
      if (postDrain) drainPosted = true;
    }
    // Only the first entry after a drain asks for one, so a fast worker costs the event
    // loop one event per batch, not one per file.
    if (postDrain) PostDrain(self);
  }

  std::vector<DisplayCall> TakeBatch(bool& more) {
    std::vector<DisplayCall> batch;
    std::lock_guard lock(mutex);
    while (!waiting.empty() && batch.size() < batchLimit) {
      batch.push_back(std::move(waiting.front()));
      waiting.pop_front();
      if (std::holds_alternative<PostedCall>(batch.back())) break;
    }
    more = !waiting.empty();
    drainPosted = more;
    return batch;
  }

  void Drain(const std::shared_ptr<Shared>& self) {
    bool more = false;
    std::vector<DisplayCall> batch = TakeBatch(more);
    // The rest goes behind whatever the UI thread has waiting (input, painting), which
    // keeps the window responsive during a flood of results.
    if (more) PostDrain(self);
    if (batch.empty()) return;
    applyBatch(batch);
    Pace(self);
  }

  // Something was just shown: what comes next waits until the pace has passed. Once a
  // paced drain finds nothing waiting, pacing ends until something is shown again.
  void Pace(const std::shared_ptr<Shared>& self) {
    if (!later) return;
    {
      std::lock_guard lock(mutex);
      if (paced) return;
      paced = true;
    }
    std::weak_ptr<Shared> weak = self;
    bool timed = false;
    try {
      timed = later(pace, [weak] {
        if (std::shared_ptr<Shared> alive = weak.lock()) alive->PacedDrain(alive);
      });
    } catch (...) {
      // No memory for a timer: the queue goes on unpaced rather than stall.
    }
    if (!timed) EndPace(self);
  }

  void PacedDrain(const std::shared_ptr<Shared>& self) {
    {
      std::lock_guard lock(mutex);
      paced = false;
      // A drain already on its way takes the entries, and paces again after them.
      if (drainPosted || waiting.empty()) return;
      drainPosted = true;
    }
    Drain(self);
  }

  // No paced drain will come: whatever waits for one asks for a drain now.
  void EndPace(const std::shared_ptr<Shared>& self) {
    bool postDrain = false;
    {
      std::lock_guard lock(mutex);
      paced = false;
      postDrain = !drainPosted && !waiting.empty();
      if (postDrain) drainPosted = true;
    }
    if (postDrain) PostDrain(self);
  }
};

DisplayQueue::DisplayQueue(DisplayThread& uiThread, BatchHandler applyBatch, std::size_t batchLimit,
                           Later later, std::chrono::milliseconds pace)
    : shared_(std::make_shared<Shared>(uiThread, std::move(applyBatch), batchLimit,
                                       std::move(later), pace)) {}

DisplayQueue::~DisplayQueue() = default;

void DisplayQueue::ShowScanning(const std::string& path) {
  shared_->Push(shared_, false, [&path](std::deque<DisplayCall>& waiting) {
    // Reuses the tail's buffer, so a walk through many files allocates nothing here.
    if (!waiting.empty()) {
      if (auto* tail = std::get_if<ScanningShown>(&waiting.back())) {
        tail->path.assign(path);
        return;
      }
    }
    waiting.push_back(ScanningShown{path});
  });
}

void DisplayQueue::Treated(const PageOutcome& outcome, const Tally& counts) {
  shared_->Push(shared_, false, [&](std::deque<DisplayCall>& waiting) {
    waiting.push_back(PageTreated{outcome, counts});
  });
}

void DisplayQueue::Notice(const PageNotice& notice) {
  shared_->Push(shared_, false,
                [&](std::deque<DisplayCall>& waiting) { waiting.push_back(NoticeTold{notice}); });
}

// A posted call is a worker's end or something else that must not wait for the pace.
void DisplayQueue::Post(std::function<void()> call) {
  shared_->Push(shared_, true, [&call](std::deque<DisplayCall>& waiting) {
    waiting.push_back(PostedCall{std::move(call)});
  });
}

std::size_t DisplayQueue::Waiting() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->waiting.size();
}

}  // namespace pagescour::ui
