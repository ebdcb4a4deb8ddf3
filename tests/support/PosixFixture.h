#pragma once

// Helpers for the tests of what only POSIX has: permission bits, and a HOME of the test's own
// for the command-line scanner's backups.

#include <sys/stat.h>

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

}  // namespace pagescour::testing
