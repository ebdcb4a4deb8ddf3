#include "engine/fs/win32/SystemPaths.h"

#include "engine/fs/WideText.h"
#include "platform/win32/WindowsHeaders.h"

namespace pagescour::fs::win32 {

// wchar_t is the system's 16-bit unit under mingw-w64, as char16_t is.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::optional<std::wstring> Wide(std::string_view text) {
  const std::optional<std::u16string> units = WideFromUtf8(text);
  if (!units) return std::nullopt;
  return std::wstring(units->begin(), units->end());
}

std::string Utf8(std::wstring_view units) {
  return Utf8FromWide(
      std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

std::optional<std::wstring> LongPath(const std::string& path) {
  std::optional<std::wstring> wide = Wide(path);
  if (!wide || wide->empty() || wide->find(L'\0') != std::wstring::npos) return std::nullopt;
  // Spelled so already: the system takes it as it is, and so does this.
  if (wide->starts_with(L"\\\\?\\")) return wide;
  const bool endsInSeparator = wide->back() == L'\\' || wide->back() == L'/';
  // The plain form resolves relative paths and "..", and knows no MAX_PATH limit in its wide
  // version.
  const DWORD size = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide->c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  if (endsInSeparator && full.back() != L'\\') full += L'\\';
  if (!endsInSeparator && full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.starts_with(L"\\\\.\\")) return std::nullopt;  // a device, never a page's place
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring WithoutFinalSeparator(const std::wstring& folder) {
  if (folder.empty() || folder.back() != L'\\') return folder;
  // "\\?\C:\" is the root; "\\?\C:" would be the volume itself.
  if (folder.size() >= 3 && folder[folder.size() - 2] == L':') return folder;
  // "\\?\UNC\server\share\": a share's root keeps its separator too.
  if (folder.starts_with(L"\\\\?\\UNC\\")) {
    const std::size_t server = folder.find(L'\\', 8);
    if (server != std::wstring::npos && folder.find(L'\\', server + 1) == folder.size() - 1) {
      return folder;
    }
  }
  return folder.substr(0, folder.size() - 1);
}

}  // namespace pagescour::fs::win32
