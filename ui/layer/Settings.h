#pragma once

#include <map>
#include <optional>
#include <string>

namespace pagescour::ui {

// The user's choices that outlast the program, kept where the system keeps such things for
// each user (a file under ~/.config, the registry). Reads and writes never fail loudly: a
// choice that cannot be kept is only not remembered.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The flag's stored value; none when it was never stored or cannot be read.
  virtual std::optional<bool> ReadFlag(const std::string& name) = 0;
  virtual void WriteFlag(const std::string& name, bool value) = 0;
};

// Settings that live as long as the object: for tests, and where nothing can be kept.
class MemorySettings final : public SettingsStore {
 public:
  std::optional<bool> ReadFlag(const std::string& name) override {
    const auto found = flags_.find(name);
    if (found == flags_.end()) return std::nullopt;
    return found->second;
  }
  void WriteFlag(const std::string& name, bool value) override { flags_[name] = value; }

 private:
  std::map<std::string, bool> flags_;
};

}  // namespace pagescour::ui
