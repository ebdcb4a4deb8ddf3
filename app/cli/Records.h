#pragma once

#include <string>
#include <string_view>

namespace pagescour::cli {

// How a result record ends up on stdout: one line each, or NUL-terminated fields for scripts.
enum class RecordFormat { Lines, Null };

// The path with every byte that could end or garble a line made visible: backslash as "\\",
// tab, newline and carriage return as "\t", "\n", "\r", any other byte below 0x20 and 0x7F as
// "\xHH" (two lower-case hex digits). Every other byte, invalid UTF-8 included, stays as it
// is, so the name's bytes can always be told back from the text.
std::string EscapedPath(std::string_view path);

// One infected file as a record: "PATH<TAB>outcome<LF>" with the path escaped, or
// "PATH<NUL>outcome<NUL>" with the path's bytes exactly as they are.
std::string ResultRecord(RecordFormat format, std::string_view path, std::string_view outcome);

}  // namespace pagescour::cli
