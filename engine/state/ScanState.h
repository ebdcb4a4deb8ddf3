#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace pagescour {

// Everything the window and the one scan worker share. The strings are written by the
// UI thread only before a worker starts; the counters only by the worker while it runs
// (and reset by the UI thread before it starts); the flags are polled across threads.
struct ScanState {
  std::string CodeToRemove;
  std::string ChosenFolder;
  std::atomic<bool> ScanActive{false};
  std::atomic<bool> ScanDone{false};
  std::atomic<bool> CloseRequested{false};
  std::int32_t InfectedCount = 0;
  std::int32_t CleanedCount = 0;
  std::int32_t FailedCount = 0;

  void ResetCounts() { InfectedCount = CleanedCount = FailedCount = 0; }
};

// The one process-wide scan state.
ScanState& TheScanState();

}  // namespace pagescour
