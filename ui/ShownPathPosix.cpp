// Implementation here must contain only generic POSIX code: names are any bytes but "/" and
// NUL, and the window decodes them as UTF-8.
#include <cstddef>

#include "ui/ShownPath.h"

namespace pagescour::ui {
namespace {

// The length of the well-formed UTF-8 character at the start of text, or 0 if there is none
// (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t CharacterLength(std::string_view text) {
  const auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t index = 2; index < length; ++index) {
    if (byte(index) < 0x80 || byte(index) > 0xBF) return 0;
  }
  return length;
}

void AppendEscape(std::string& shown, unsigned char byte) {
  static constexpr char Hex[] = "0123456789abcdef";
  switch (byte) {
    case '\\':
      shown += "\\\\";  // a name may hold it; unescaped it would look like an escape
      return;
    case '\t':
      shown += "\\t";
      return;
    case '\n':
      shown += "\\n";
      return;
    case '\r':
      shown += "\\r";
      return;
    default:
      shown += "\\x";
      shown += Hex[byte >> 4];
      shown += Hex[byte & 0x0F];
  }
}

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
  std::string shown;
  shown.reserve(path.size());
  while (!path.empty()) {
    const auto byte = static_cast<unsigned char>(path.front());
    const std::size_t length = CharacterLength(path);
    if (length == 0 || byte < 0x20 || byte == 0x7F || byte == '\\') {
      AppendEscape(shown, byte);
      path.remove_prefix(1);
    } else {
      shown.append(path.substr(0, length));
      path.remove_prefix(length);
    }
  }
  return shown;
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
