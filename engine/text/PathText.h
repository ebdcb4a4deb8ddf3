#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Paths as text: the one place that decides what of a path's bytes is UTF-8, how a byte that
// would garble a line or a row is made visible, and how bytes that are no text travel in JSON.
// The command-line scanner's records and notices, its JSON and the window's rows all use it.
namespace pagescour {

// The length of the well-formed UTF-8 character at the start of text (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0 if there is none.
std::size_t Utf8CharacterLength(std::string_view text);

// Whether the bytes are UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// What a backslash in a path is. Where it is a byte a name may hold, it is escaped, so that
// an escape can never be mistaken for part of a name. Where it is the separator (Windows),
// no name holds the control bytes that are escaped, so it stays as it is: paths read as the
// user writes them, and a double-byte character whose second byte is 0x5C stays whole.
enum class Backslash { InNames, Separator };

// What becomes of the bytes of a path that are not UTF-8: kept as they are (a terminal in the
// system's 8-bit encoding may show them), or escaped like the control bytes (the window,
// which shows UTF-8 only).
enum class InvalidUtf8 { Kept, Escaped };

// The path with every byte that could end or garble a line made visible: tab, newline and
// carriage return as "\t", "\n", "\r", any other byte below 0x20 and 0x7F as "\xHH" (two
// lower-case hex digits), and a backslash that names may hold as "\\". Every other byte stays
// as it is, but for those that are no UTF-8 where they are to be escaped, so the name's bytes
// can always be told back from the text.
std::string EscapedPath(std::string_view path, Backslash backslash,
                        InvalidUtf8 invalid = InvalidUtf8::Kept);

// The bytes in base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

}  // namespace pagescour
