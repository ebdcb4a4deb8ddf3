// Paths at the edge of the win32 backend: UTF-8 in the engine, UTF-16 to the system, and the
// "\\?\" form that lifts MAX_PATH and takes every name as it is spelled (a trailing dot or
// space, a reserved device name). Only the win32 backend includes this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagescour::fs::win32 {

// The system's units of a UTF-8 text; none for bytes that are no text (see WideText.h).
std::optional<std::wstring> Wide(std::string_view text);
std::string Utf8(std::wstring_view units);

// The full "\\?\" path of what the UTF-8 path names, resolved against the working folder the
// way the system resolves a plain path ("/" read as "\", "." and ".." removed by name), ending
// in a separator exactly when the path does; none when it cannot be made.
std::optional<std::wstring> LongPath(const std::string& path);

// The path without its final separator, except for a drive's or share's root, which opens as
// that root only with it.
std::wstring WithoutFinalSeparator(const std::wstring& folder);

}  // namespace pagescour::fs::win32
