/*
 * Fills in scan options from codes and supplies the default thread count.
 */
#include "engine/ScanOptions.h"

#include <algorithm>
#include <thread>

#include "engine/ScanContext.h"

namespace pagescour {

ScanOptions OptionsForCodes(const std::vector<std::string>& codes, Occurrences occurrences) {
  ScanOptions options;
  options.matcher = MakeMatcher(codes);
  options.occurrences = occurrences;
  return options;
}

// The library returns 0 when it cannot tell; that becomes 1.
std::size_t MachineThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace pagescour
