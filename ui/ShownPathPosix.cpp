// Implementation here must contain only generic POSIX code: names are any bytes but "/" and
// NUL, and the window decodes them as UTF-8.
#include <cstddef>

#include "engine/text/PathText.h"
#include "ui/ShownPath.h"

namespace pagescour::ui {
namespace {

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The byte of the escape at the start of text ("\\", "\t", "\n", "\r" or "\xHH").
std::optional<char> EscapedByte(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  switch (text[1]) {
    case '\\':
      return '\\';
    case 't':
      return '\t';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 'x':
      break;
    default:
      return std::nullopt;
  }
  if (text.size() < 4 || HexValue(text[2]) < 0 || HexValue(text[3]) < 0) return std::nullopt;
  return static_cast<char>(HexValue(text[2]) * 16 + HexValue(text[3]));
}

}  // namespace

std::string ShownPath(std::string_view path) {
  return EscapedPath(path, Backslash::InNames, InvalidUtf8::Escaped);
}

std::optional<std::string> PathFromShown(std::string_view shown) {
  std::string path;
  while (!shown.empty()) {
    if (shown.front() != '\\') {
      path += shown.front();
      shown.remove_prefix(1);
      continue;
    }
    const std::optional<char> byte = EscapedByte(shown);
    if (!byte) return std::nullopt;
    path += *byte;
    shown.remove_prefix(shown[1] == 'x' ? 4 : 2);
  }
  return path;
}

}  // namespace pagescour::ui
