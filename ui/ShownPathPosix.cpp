// Implementation here must contain only generic POSIX code: names are any bytes but "/" and
// NUL, and the window decodes them as UTF-8, or as GB18030 where a whole path is that instead
// (the Chinese sites this tool cleans often keep names written by GBK systems).
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "engine/text/PathText.h"
#include "ui/ShownPath.h"

namespace pagescour::ui {
namespace {

// After a path decoded from GB18030. A UTF-8 path that ends in the same text has its "[" escaped,
// so a shown text ending in it always tells of a decoded path.
constexpr std::string_view Gb18030Mark = " [GB18030]";
constexpr std::string_view EscapedMark = " \\x5bGB18030]";

// One conversion descriptor of glibc's iconv, closed when it goes.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  ~Conversion() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(handle_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // The bytes converted whole; none where any of them does not convert.
  std::optional<std::string> Convert(std::string_view bytes) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(bytes);
    std::string out(bytes.size() * 4 + 8, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    if (::iconv(handle_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
        ::iconv(handle_, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t handle_;
};

// The path in UTF-8 when all of it is GB18030 that converts there and back unchanged.
std::optional<std::string> DecodedGb18030(std::string_view path) {
  std::optional<std::string> text = Conversion("UTF-8", "GB18030").Convert(path);
  if (!text || !IsValidUtf8(*text)) return std::nullopt;
  const std::optional<std::string> back = Conversion("GB18030", "UTF-8").Convert(*text);
  if (!back || *back != path) return std::nullopt;
  return text;
}

// Every byte outside ASCII as "\xHH", the rest as EscapedPath has them.
std::string AllHighBytesEscaped(std::string_view path) {
  std::string shown;
  for (const char byte : path) {
    if (static_cast<unsigned char>(byte) < 0x80) {
      shown += EscapedPath(std::string_view(&byte, 1), Backslash::InNames);
      continue;
    }
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(byte));
    shown += escape;
  }
  return shown;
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

std::optional<std::string> Unescaped(std::string_view shown) {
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

}  // namespace

std::string ShownPath(std::string_view path) {
  if (IsValidUtf8(path)) {
    std::string shown = EscapedPath(path, Backslash::InNames, InvalidUtf8::Escaped);
    if (shown.ends_with(Gb18030Mark)) {
      shown.replace(shown.size() - Gb18030Mark.size(), Gb18030Mark.size(), EscapedMark);
    }
    return shown;
  }
  if (const std::optional<std::string> text = DecodedGb18030(path)) {
    return EscapedPath(*text, Backslash::InNames) + std::string(Gb18030Mark);
  }
  return AllHighBytesEscaped(path);
}

std::optional<std::string> PathFromShown(std::string_view shown) {
  if (!shown.ends_with(Gb18030Mark)) return Unescaped(shown);
  const std::optional<std::string> text =
      Unescaped(shown.substr(0, shown.size() - Gb18030Mark.size()));
  if (!text) return std::nullopt;
  return Conversion("GB18030", "UTF-8").Convert(*text);
}

}  // namespace pagescour::ui
