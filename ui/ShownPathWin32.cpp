// Implementation here must contain only Windows code: paths come from the system's ANSI
// entry points, in the code page the window shows, and the backslash is the separator.
#include "ui/ShownPath.h"

namespace pagescour::ui {

// A Windows name holds no control byte, and every byte sequence the system hands out is
// text of its own code page: the path is shown as it is, as the user writes it.
std::string ShownPath(std::string_view path) { return std::string(path); }

std::optional<std::string> PathFromShown(std::string_view shown) { return std::string(shown); }

}  // namespace pagescour::ui
