#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagescour::ui {

// A path as the window shows it, in rows and in the status bar, so that every row names one
// file and can be told back to its bytes. Control bytes and a backslash that names may hold are
// escaped as the command-line scanner does ("\t", "\\", "\xHH"). On Linux a path that is not
// UTF-8 but is GB18030 throughout is shown decoded, followed by " [GB18030]"; any other path
// that is not UTF-8 has every byte outside ASCII written "\xHH", never some bytes decoded
// and others escaped.
std::string ShownPath(std::string_view path);

// The path a shown or typed text names: ShownPath's escapes turned back into their bytes.
// nullopt for a backslash that starts no escape of ShownPath's.
std::optional<std::string> PathFromShown(std::string_view shown);

}  // namespace pagescour::ui
