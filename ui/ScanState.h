#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "engine/ScanCounts.h"

namespace pagescour::ui {

// The window's record of its scan. The strings are written by the UI thread only before a
// worker starts; the counters only by the worker while it runs (and reset by the UI thread
// before it starts); the flags are polled across threads.
struct ScanState : ScanCounts {
  std::string CodeToRemove;
  std::string ChosenFolder;
  // Threads a scan tests pages with; 0: one per core of the machine.
  std::size_t ScanThreads = 0;
  std::atomic<bool> ScanActive{false};
  std::atomic<bool> ScanDone{false};
  std::atomic<bool> CloseRequested{false};
};

// The window's one scan state.
ScanState& TheScanState();

}  // namespace pagescour::ui
