// Implementation here must contain only Windows code: paths come from the engine in UTF-8, the
// window shows text in the ANSI code page it was built for, and the backslash is the separator.
#include "engine/fs/WideText.h"
#include "engine/fs/win32/WindowsHeaders.h"
#include "ui/ShownPath.h"

namespace pagescour::ui {
namespace {

// The code page's bytes of one character, none where the code page cannot spell it exactly.
std::optional<std::string> InCodePage(std::u16string_view character) {
  BOOL lossy = FALSE;
  char bytes[8] = {};
  const int length = ::WideCharToMultiByte(
      CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(character.data()),
      static_cast<int>(character.size()), bytes, sizeof bytes, nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace

// A character the code page lacks is shown as the "\xHH" escapes of its UTF-8 bytes, so that the
// row still names one file.
std::string ShownPath(std::string_view path) {
  std::string shown;
  for (std::size_t at = 0; at < path.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(path[at]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    length = std::min(length, path.size() - at);
    const std::string_view bytes = path.substr(at, length);
    const std::optional<std::u16string> character = fs::WideFromUtf8(bytes);
    std::optional<std::string> spelled;
    if (character) spelled = InCodePage(*character);
    if (spelled) {
      shown += *spelled;
    } else {
      static const char Digits[] = "0123456789abcdef";
      for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        shown += "\\x";
        shown += Digits[value >> 4];
        shown += Digits[value & 0x0F];
      }
    }
    at += length;
  }
  return shown;
}

// A typed text is in the code page; it names the path of its UTF-8 spelling.
std::optional<std::string> PathFromShown(std::string_view shown) {
  if (shown.empty()) return std::string();
  const int size = static_cast<int>(shown.size());
  const int units =
      ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, shown.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, shown.data(), size,
                        reinterpret_cast<LPWSTR>(wide.data()), units);
  return fs::Utf8FromWide(wide);
}

}  // namespace pagescour::ui
