/*
 * Gives each instance its own empty directory under the system's temporary path, lets tests write
 * files into it, and removes the whole tree when the instance is destroyed.
 */
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "tests/ui/support/HeadlessWindow.h"

namespace pagescour::ui::testing {

TemporaryFolder::TemporaryFolder() {
  static std::atomic<int> serial{0};
  path_ = std::filesystem::temp_directory_path() /
          ("pagescour-ui-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // Process ids get reused, so a folder left by an earlier process could bear this name; clearing
  // it guarantees an empty start.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
  // With an error_code the removal reports failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

}  // namespace pagescour::ui::testing
