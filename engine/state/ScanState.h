#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pagescour {

// The result counters of a scan. Atomic, so any thread of the scan may count and anyone may
// read whole values.
struct ScanCounts {
  std::atomic<std::int32_t> InfectedCount{0};
  std::atomic<std::int32_t> CleanedCount{0};
  std::atomic<std::int32_t> FailedCount{0};

  void ResetCounts() { InfectedCount = CleanedCount = FailedCount = 0; }
};

// Everything the window and the one scan worker share. The strings are written by the
// UI thread only before a worker starts; the counters only by the worker while it runs
// (and reset by the UI thread before it starts); the flags are polled across threads.
struct ScanState : ScanCounts {
  std::string CodeToRemove;
  // The command-line scanner's codes, in its command line's order: when there are any, they
  // are removed instead of CodeToRemove. The window leaves them empty.
  std::vector<std::string> CodesToRemove;
  // The command-line scanner's --every: every occurrence of each code is removed.
  bool EveryOccurrence = false;
  std::string ChosenFolder;
  // Threads a scan tests pages with; 0: one per core of the machine.
  std::size_t ScanThreads = 0;
  std::atomic<bool> ScanActive{false};
  std::atomic<bool> ScanDone{false};
  std::atomic<bool> CloseRequested{false};
};

// The one process-wide scan state: the window's and the command-line scanner's record. The
// engine's operations never read it; a scan is handed what it needs of it.
ScanState& TheScanState();

}  // namespace pagescour
