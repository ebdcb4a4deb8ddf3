#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/PageOutcome.h"
#include "workers/DisplayThread.h"

namespace pagescour::ui {

// The display calls a worker makes, with the values they carry.
struct ScanningShown {
  std::string path;
};
struct PageTreated {
  PageOutcome outcome;
  Tally counts;  // after the page
};
struct NoticeTold {
  PageNotice notice;
};
// Any other call a worker posts, its completion handler above all.
struct PostedCall {
  std::function<void()> call;
};
using DisplayCall = std::variant<ScanningShown, PageTreated, NoticeTold, PostedCall>;

// One ordered queue from the worker threads to the UI thread. Display calls and posted
// calls come out in the order they went in, in batches, so the UI thread neither falls
// behind by one event per file nor blocks for long. A scanning entry that is followed
// only by another scanning entry is replaced by it: it would be overwritten unseen.
// Everything that reports a result is kept.
//
// Given a timer, the queue also paces itself: after a drain that showed something, the
// display calls that follow wait for the next drain until the pace has passed, so a walk
// that names a file every few microseconds costs the UI thread a few wake-ups and repaints
// a second, not one per file; nobody reads a path that stands for less than that anyway. A
// posted call (a worker's end above all) is never held back, and the first entry after a
// quiet spell is shown at once.
class DisplayQueue final : public DisplayThread {
 public:
  using BatchHandler = std::function<void(std::vector<DisplayCall>& batch)>;
  // Runs call on the UI thread once delay has passed; called on the UI thread. False when
  // there is no timer to be had: the queue then drains as soon as anything arrives.
  using Later = std::function<bool(std::chrono::milliseconds delay, std::function<void()> call)>;
  static constexpr std::size_t DefaultBatchLimit = 2048;
  // About the frame rate of a film: a path shown for less goes by unread.
  static constexpr std::chrono::milliseconds DefaultPace{40};

  // uiThread runs the drains; applyBatch gets the calls of each drain, oldest first. A
  // batch ends after a posted call, so a call that runs a nested message loop finds no
  // earlier entry still waiting. Without later, the queue is not paced.
  DisplayQueue(DisplayThread& uiThread, BatchHandler applyBatch,
               std::size_t batchLimit = DefaultBatchLimit, Later later = {},
               std::chrono::milliseconds pace = DefaultPace);
  ~DisplayQueue() override;
  DisplayQueue(const DisplayQueue&) = delete;
  DisplayQueue& operator=(const DisplayQueue&) = delete;

  // Any thread.
  void ShowScanning(const std::string& path);
  void Treated(const PageOutcome& outcome, const Tally& counts);
  void Notice(const PageNotice& notice);
  void Post(std::function<void()> call) override;

  // Entries waiting now; for tests and measurements.
  std::size_t Waiting() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace pagescour::ui
