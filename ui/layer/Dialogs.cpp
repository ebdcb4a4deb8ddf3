#include "ui/layer/Dialogs.h"

#include <filesystem>
#include <system_error>

namespace pagescour::ui {

bool SelectDirectory(Dialogs& dialogs, const std::string& prompt, std::string& folder) {
  std::error_code error;
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder.clear();
  std::optional<std::string> chosen = dialogs.ChooseFolder(prompt, folder);
  if (!chosen) return false;
  folder = *chosen;
  return true;
}

}  // namespace pagescour::ui
