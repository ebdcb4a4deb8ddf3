/*
 * Converts texts between UTF-8 and UTF-16, with the system's own conversion as the fallback when
 * fs::WideFromUtf8 gives no result.
 */
#include "ui/win32/Win32Text.h"

#include <optional>

#include "engine/fs/WideText.h"
#include "platform/win32/WindowsHeaders.h"

namespace pagescour::ui::win32 {

std::wstring Wide(std::string_view text) {
  if (const std::optional<std::u16string> units = fs::WideFromUtf8(text)) {
    return std::wstring(units->begin(), units->end());
  }
  const int size = static_cast<int>(text.size());
  // The first call only counts the units and the second writes them; a length of 0 gives an empty
  // string.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  return fs::Utf8FromWide(std::u16string(wide.begin(), wide.end()));
}

}  // namespace pagescour::ui::win32
