// Implementation here must contain only Windows code: paths come from the engine in UTF-8 (a
// lone surrogate of a name as its own three bytes), the window's texts are UTF-8 too, and the
// backslash is the separator.
#include <cstddef>

#include "engine/fs/WideText.h"
#include "ui/ShownPath.h"

namespace pagescour::ui {
namespace {

// The length of the character at the start of text that the window can show as it is: a
// well-formed UTF-8 character other than a control character or a lone surrogate, which no
// font draws and which UTF-16 text cannot hold on its own. 0 for anything else.
std::size_t ShowableLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x20 || lead == 0x7F) return 0;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  const std::optional<std::u16string> units = fs::WideFromUtf8(text.substr(0, length));
  if (!units || units->empty()) return 0;
  const char16_t first = units->front();
  if (units->size() == 1 && first >= 0xD800 && first <= 0xDFFF) return 0;
  return length;
}

}  // namespace

// Any other byte is shown as the "\xHH" escape the command-line scanner writes, so the row
// still names one file.
std::string ShownPath(std::string_view path) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(path.size());
  while (!path.empty()) {
    const std::size_t length = ShowableLength(path);
    if (length > 0) {
      shown.append(path.substr(0, length));
      path.remove_prefix(length);
      continue;
    }
    const auto byte = static_cast<unsigned char>(path.front());
    shown += "\\x";
    shown += Digits[byte >> 4];
    shown += Digits[byte & 0x0F];
    path.remove_prefix(1);
  }
  return shown;
}

// A typed path is the layer's UTF-8, as the engine's paths are. The backslash separates
// folders here, so a "\x" in it is no escape: it is returned as typed.
std::optional<std::string> PathFromShown(std::string_view shown) { return std::string(shown); }

}  // namespace pagescour::ui
