#pragma once

// Helpers for the tests of what only POSIX has: permission bits, a HOME of the test's own for
// the command-line scanner's backups, and a lowered open-file limit.

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/Fixture.h"

namespace pagescour::testing {

inline mode_t ModeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Points HOME at a folder for the life of the object, so backups land in a fixture.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) {
    if (const char* old = std::getenv("HOME")) previous_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~ScopedHome() { ::setenv("HOME", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

// Restores the open-file limit on the way out.
class ScopedOpenFileLimit {
 public:
  explicit ScopedOpenFileLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = std::min(limit, previous_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~ScopedOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }

 private:
  rlimit previous_{};
};

}  // namespace pagescour::testing
