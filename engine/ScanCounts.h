#pragma once

#include <atomic>
#include <cstdint>

#include "engine/PageOutcome.h"

namespace pagescour {

// The result counters of a scan. Atomic, so any thread of the scan may count and anyone may
// read whole values.
struct ScanCounts {
  std::atomic<std::int32_t> InfectedCount{0};
  std::atomic<std::int32_t> CleanedCount{0};
  std::atomic<std::int32_t> FailedCount{0};

  void ResetCounts() { InfectedCount = CleanedCount = FailedCount = 0; }
  Tally Now() const { return {InfectedCount, CleanedCount, FailedCount}; }
};

}  // namespace pagescour
