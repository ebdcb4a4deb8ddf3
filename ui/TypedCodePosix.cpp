// Implementation here must contain only generic POSIX code: the window's UTF-8 is the
// locale's encoding, and iconv gives the Chinese 8-bit one.
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "ui/TypedCode.h"

namespace pagescour::ui {

bool CodePageFirst() { return false; }

std::optional<std::string> InChineseCodePage(const std::string& typed) {
  if (std::all_of(typed.begin(), typed.end(), [](char c) { return (c & 0x80) == 0; })) {
    return std::nullopt;
  }
  const iconv_t converter = ::iconv_open("GBK", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // GBK takes at most two bytes for a character UTF-8 spells in two to four.
  std::string converted(typed.size() * 2, '\0');
  char* in = const_cast<char*>(typed.data());
  std::size_t inLeft = typed.size();
  char* out = converted.data();
  std::size_t outLeft = converted.size();
  const std::size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
  ::iconv_close(converter);
  // A character GBK has no bytes for, or bytes that are no UTF-8: no such code in GBK pages.
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  converted.resize(converted.size() - outLeft);
  return converted;
}

}  // namespace pagescour::ui
