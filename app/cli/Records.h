#pragma once

#include <string>
#include <string_view>

namespace pagescour::cli {

// How a result record ends up on stdout: one line each, or NUL-terminated fields for scripts.
enum class RecordFormat { Lines, Null };

// What a backslash in a path is. Where it is a byte a name may hold, it is escaped, so that
// an escape can never be mistaken for part of a name. Where it is the separator (Windows),
// no name holds the control bytes that are escaped, so it stays as it is: paths read as the
// user writes them, and a double-byte character whose second byte is 0x5C stays whole.
enum class Backslash { InNames, Separator };

// The path with every byte that could end or garble a line made visible: tab, newline and
// carriage return as "\t", "\n", "\r", any other byte below 0x20 and 0x7F as "\xHH" (two
// lower-case hex digits), and a backslash that names may hold as "\\". Every other byte,
// invalid UTF-8 included, stays as it is, so the name's bytes can always be told back from
// the text.
std::string EscapedPath(std::string_view path, Backslash backslash);

// One infected file as a record: "PATH<TAB>outcome<LF>" with the path escaped, or
// "PATH<NUL>outcome<NUL>" with the path's bytes exactly as they are.
std::string ResultRecord(RecordFormat format, Backslash backslash, std::string_view path,
                         std::string_view outcome);

}  // namespace pagescour::cli
