#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagescour::fs {

// Windows names are sequences of 16-bit units that need not be valid UTF-16: a lone surrogate
// is a legal name character there. The engine holds them as UTF-8 extended to such surrogates
// (each one as the three bytes its code point would take), so every name the system lists
// reaches the engine and goes back to the system unit for unit. Pure functions, tested on every
// system.

// The units of the UTF-8 text, lone surrogates included; none for bytes that are no such text
// (a cut sequence, an overlong one, a code point past U+10FFFF).
std::optional<std::u16string> WideFromUtf8(std::string_view text);

// The text of the units; a surrogate without its partner takes its own three bytes.
std::string Utf8FromWide(std::u16string_view units);

}  // namespace pagescour::fs
