// Implementation here must contain only generic POSIX code: one tree hangs from "/".
#include <filesystem>
#include <system_error>

#include "ui/layer/Dialogs.h"

namespace pagescour::ui {

// The same folder as "/", however it is named ("/tmp/..", a link to it, a bind mount of it).
bool IsWholeFileSystem(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::equivalent(folder, "/", error);
}

}  // namespace pagescour::ui
