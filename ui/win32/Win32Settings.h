#pragma once

#include "ui/layer/Settings.h"

namespace pagescour::ui::win32 {

// The user's choices as DWORD values under HKEY_CURRENT_USER\Software\pagescour.
class RegistrySettings final : public SettingsStore {
 public:
  std::optional<bool> ReadFlag(const std::string& name) override;
  void WriteFlag(const std::string& name, bool value) override;
};

}  // namespace pagescour::ui::win32
