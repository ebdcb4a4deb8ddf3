#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "workers/DisplayThread.h"

namespace pagescour::ui {

// The display calls a worker makes, with the values they carry.
struct ScanningShown {
  std::string path;
};
struct ResultReported {
  std::string path;
  bool cleaned = false;
  std::int32_t infected = 0;
  std::int32_t cleanedCount = 0;
  std::int32_t failed = 0;
};
// Any other call a worker posts, its completion handler above all.
struct PostedCall {
  std::function<void()> call;
};
using DisplayCall = std::variant<ScanningShown, ResultReported, PostedCall>;

// One ordered queue from the worker threads to the UI thread. Display calls and posted
// calls come out in the order they went in, in batches, so the UI thread neither falls
// behind by one event per file nor blocks for long. A scanning entry that is followed
// only by another scanning entry is replaced by it: it would be overwritten unseen.
// Everything that reports a result is kept.
class DisplayQueue final : public DisplayThread {
 public:
  using BatchHandler = std::function<void(std::vector<DisplayCall>& batch)>;
  static constexpr std::size_t DefaultBatchLimit = 2048;

  // uiThread runs the drains; applyBatch gets the calls of each drain, oldest first. A
  // batch ends after a posted call, so a call that runs a nested message loop finds no
  // earlier entry still waiting.
  DisplayQueue(DisplayThread& uiThread, BatchHandler applyBatch,
               std::size_t batchLimit = DefaultBatchLimit);
  ~DisplayQueue() override;
  DisplayQueue(const DisplayQueue&) = delete;
  DisplayQueue& operator=(const DisplayQueue&) = delete;

  // Any thread.
  void ShowScanning(const std::string& path);
  void ReportResult(const std::string& path, bool cleaned, std::int32_t infected,
                    std::int32_t cleanedCount, std::int32_t failed);
  void Post(std::function<void()> call) override;

  // Entries waiting now; for tests and measurements.
  std::size_t Waiting() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace pagescour::ui
