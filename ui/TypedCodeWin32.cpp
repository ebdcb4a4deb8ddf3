// Implementation here must contain only Windows code: the system's 8-bit encoding is the ANSI
// code page (936 on a Chinese Windows).
#include <optional>

#include "engine/fs/WideText.h"
#include "engine/fs/win32/WindowsHeaders.h"
#include "ui/TypedCode.h"

namespace pagescour::ui {

std::string CodeFromTyped(const std::string& typed) {
  const std::optional<std::u16string> wide = fs::WideFromUtf8(typed);
  if (!wide || wide->empty()) return typed;
  const auto* units = reinterpret_cast<LPCWCH>(wide->data());
  const int count = static_cast<int>(wide->size());
  BOOL lossy = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0,
                                           nullptr, &lossy);
  if (length <= 0 || lossy) return typed;
  std::string code(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, code.data(), length, nullptr,
                        nullptr);
  return code;
}

}  // namespace pagescour::ui
