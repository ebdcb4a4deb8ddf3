#pragma once

#include <string>

namespace pagescour::ui::qt {

// Lives while the application object starts. Qt, finding no platform to show windows on
// (no display, or one it cannot reach), would abort with a core dump and advice that does not
// apply; under this guard the process instead prints `explanation` alone on stderr and ends
// with status 1. Qt's other start-up messages are held back and let through once the guard
// ends. One guard at a time.
class PlatformStartGuard {
 public:
  explicit PlatformStartGuard(std::string explanation);
  ~PlatformStartGuard();

  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

}  // namespace pagescour::ui::qt
