/*
 * Turns the raw bytes of paths into text that fits on one line or travels in JSON.
 * Utf8CharacterLength is the base: IsValidUtf8 steps through a string by its result, and
 * EscapedPath uses it to tell whole characters from stray bytes. Base64 takes bytes as they come
 * and checks no encoding. No state is kept between calls.
 */
#include "engine/text/PathText.h"

#include <algorithm>
#include <cstdint>

namespace pagescour {
namespace {

// The letter of a byte with a short escape, or 0.
char ShortEscape(char byte, Backslash backslash) {
  switch (byte) {
    case '\\':
      return backslash == Backslash::InNames ? '\\' : 0;
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

// The byte is unsigned because a negative char would index outside Hex; 0x1B becomes "\x1b".
void AppendHexEscape(std::string& text, unsigned char byte) {
  static constexpr char Hex[] = "0123456789abcdef";
  text += "\\x";
  text += Hex[byte >> 4];
  text += Hex[byte & 0x0F];
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF only continue a character, so
  // as leads they end at 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The size is tested first, so a character cut off by the end of text gives 0 before byte(1) is
  // read.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t index = 2; index < length; ++index) {
    if (byte(index) < 0x80 || byte(index) > 0xBF) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8CharacterLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string EscapedPath(std::string_view path, Backslash backslash, InvalidUtf8 invalid) {
  std::string escaped;
  escaped.reserve(path.size());
  while (!path.empty()) {
    const char c = path.front();
    const auto byte = static_cast<unsigned char>(c);
    std::size_t length = 1;
    if (const char letter = ShortEscape(c, backslash)) {
      escaped += '\\';
      escaped += letter;
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHexEscape(escaped, byte);
    } else if (invalid == InvalidUtf8::Kept || byte < 0x80) {
      // With Kept, a longer character is copied one byte per round, unchecked.
      escaped += c;
    } else if ((length = Utf8CharacterLength(path)) == 0) {
      AppendHexEscape(escaped, byte);
      // The failed test left length at 0, which would loop forever; stepping one byte lets a good
      // character after the bad byte survive.
      length = 1;
    } else {
      escaped.append(path.substr(0, length));
    }
    path.remove_prefix(length);
  }
  return escaped;
}

std::string Base64(std::string_view bytes) {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      // count bytes fill count + 1 letters: the lone byte 0x41 gives "QQ==".
      encoded += i <= count ? Alphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return encoded;
}

}  // namespace pagescour
