#include "ui/layer/Dialogs.h"

#include <filesystem>
#include <system_error>

namespace pagescour::ui {
namespace {

// The engine's paths are UTF-8 on Windows, which a plain string there is not taken for.
std::filesystem::path SystemPath(const std::string& folder) {
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    return std::filesystem::path(std::u8string(folder.begin(), folder.end()));
  } else {
    return std::filesystem::path(folder);
  }
}

}  // namespace

bool SelectDirectory(Dialogs& dialogs, const std::string& prompt, std::string& folder) {
  std::error_code error;
  if (!folder.empty() && !std::filesystem::is_directory(SystemPath(folder), error)) folder.clear();
  std::optional<std::string> chosen = dialogs.ChooseFolder(prompt, folder);
  if (!chosen) return false;
  folder = *chosen;
  return true;
}

}  // namespace pagescour::ui
