/*
 * Keeps yes-or-no choices in the registry, opening the key for each call and closing it when the
 * call ends. A flag that cannot be read comes back as nullopt, which the caller can tell from a
 * stored false.
 */
#include "ui/win32/Win32Settings.h"

#include "ui/win32/Win32Text.h"
#include "ui/win32/Win32Window.h"

namespace pagescour::ui::win32 {
namespace {

constexpr const wchar_t* SettingsKey = L"Software\\pagescour";

// An open registry key, closed when it goes.
class RegistryKey {
 public:
  // Writing creates a missing key, while reading only opens one, so asking for a flag leaves
  // nothing behind in the registry.
  explicit RegistryKey(bool forWriting) {
    const LSTATUS status =
        forWriting ? ::RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                       nullptr, &key_, nullptr)
                   : ::RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, KEY_QUERY_VALUE, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_) ::RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<bool> RegistrySettings::ReadFlag(const std::string& name) {
  const RegistryKey key(false);
  if (!key.Get()) return std::nullopt;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  // Type and size must both fit: a string stored under this name counts as no answer.
  if (::RegQueryValueExW(key.Get(), Wide(name).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return std::nullopt;
  }
  return value != 0;
}

void RegistrySettings::WriteFlag(const std::string& name, bool value) {
  const RegistryKey key(true);
  if (!key.Get()) return;
  const DWORD word = value ? 1 : 0;
  ::RegSetValueExW(key.Get(), Wide(name).c_str(), 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&word), sizeof word);
}

}  // namespace pagescour::ui::win32
