#pragma once

#include "engine/fs/SystemError.h"

namespace pagescour {

// What a step of a repair, a backup or a restore came to: done, or failed with the system's
// reason (0 where no system call gave one). The reason travels with the failure, so nothing
// needs to keep the system's last error intact across the clean-ups that follow it.
struct [[nodiscard]] StepResult {
  bool done = true;
  fs::ErrorNumber error = 0;

  static StepResult Done() { return {}; }
  static StepResult Failed(fs::ErrorNumber error) { return {false, error}; }
  // The failure of the file-system call that just returned, with the reason it gave: read
  // before any other call can overwrite it.
  static StepResult FailedNow() { return Failed(fs::LastSystemError()); }

  explicit operator bool() const { return done; }
};

}  // namespace pagescour
