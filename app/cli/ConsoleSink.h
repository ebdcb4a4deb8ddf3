#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/cli/ConsoleOutput.h"
#include "engine/ScanSink.h"
#include "workers/TThread.h"

namespace pagescour::cli {

// The console's ScanSink. Outcomes and notices travel to the display thread in order; the
// entry being examined is only counted, and its path handed over when the display asks for
// one, so the walk's hot path pays an atomic increment and nothing more.
class ConsoleSink final : public ScanSink {
 public:
  ConsoleSink(DisplayThread& display, ConsoleOutput& output) : display_(display), output_(output) {}

  void ShowScanning(const std::string& path) override;
  void Treated(const PageOutcome& outcome, const Tally& counts) override;
  void Notice(const PageNotice& notice) override;

  // From the display thread: the entries examined so far.
  std::uint64_t Examined() const { return examined_.load(std::memory_order_relaxed); }
  // From the display thread: a path examined since the last call, or the last one handed over.
  std::string RecentPath();

 private:
  DisplayThread& display_;
  ConsoleOutput& output_;
  std::atomic<std::uint64_t> examined_{0};
  std::atomic<bool> pathWanted_{true};
  std::mutex pathMutex_;
  std::string recentPath_;
};

}  // namespace pagescour::cli
