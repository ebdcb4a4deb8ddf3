#pragma once

#include "ui/layer/Settings.h"

namespace pagescour::ui::qt {

// The user's choices in ~/.config/pagescour/pagescour.ini (XDG_CONFIG_HOME where it is set),
// through QSettings.
class QtSettingsStore final : public SettingsStore {
 public:
  std::optional<bool> ReadFlag(const std::string& name) override;
  void WriteFlag(const std::string& name, bool value) override;
};

}  // namespace pagescour::ui::qt
