#pragma once

// A page's outcome as a scan hands it to the window or its display queue, from the few facts
// the window's tests care about.

#include <cstdint>
#include <string>

#include "engine/PageOutcome.h"

namespace pagescour::ui::testing {

template <typename Target>
void ReportTreated(Target& target, const std::string& path, bool cleaned, std::int32_t infected,
                   std::int32_t cleanedCount, std::int32_t failed) {
  PageOutcome outcome;
  outcome.path = path;
  outcome.treatment = cleaned ? Treatment::Cleaned : Treatment::NotCleaned;
  target.Treated(outcome, Tally{infected, cleanedCount, failed});
}

}  // namespace pagescour::ui::testing
