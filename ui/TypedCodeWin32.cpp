// Implementation here must contain only Windows code: the system's 8-bit encoding is the ANSI
// code page (936 on a Chinese Windows).
#include <algorithm>
#include <optional>

#include "engine/fs/WideText.h"
#include "platform/win32/WindowsHeaders.h"
#include "ui/TypedCode.h"

namespace pagescour::ui {

bool CodePageFirst() { return true; }

std::optional<std::string> InChineseCodePage(const std::string& typed) {
  if (std::all_of(typed.begin(), typed.end(), [](char c) { return (c & 0x80) == 0; })) {
    return std::nullopt;
  }
  const std::optional<std::u16string> wide = fs::WideFromUtf8(typed);
  if (!wide || wide->empty()) return std::nullopt;
  const auto* units = reinterpret_cast<LPCWCH>(wide->data());
  const int count = static_cast<int>(wide->size());
  BOOL lossy = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0,
                                           nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string code(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, code.data(), length, nullptr,
                        nullptr);
  return code;
}

}  // namespace pagescour::ui
