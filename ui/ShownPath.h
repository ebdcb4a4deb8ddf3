#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagescour::ui {

// A path as the window shows it, in rows and in the status bar: each byte the display's
// encoding cannot show is written as the command-line scanner writes it, "\xHH" (two
// lower-case hex digits), so that every row names one file and can be told back to its bytes.
std::string ShownPath(std::string_view path);

// The path a shown or typed text names: ShownPath's escapes turned back into their bytes.
// nullopt for a backslash that starts no escape of ShownPath's.
std::optional<std::string> PathFromShown(std::string_view shown);

}  // namespace pagescour::ui
