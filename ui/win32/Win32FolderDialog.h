#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace pagescour::ui::win32 {

// The shell's browse-for-folder dialog with a path box, rooted at the desktop, file-system
// folders only. initial (UTF-8, may be empty) is selected when it opens. The box always
// holds the full path of the folder selected in the tree, and a full path typed or pasted
// into it becomes the selection when OK is pressed, so the folder returned is the one the
// box shows; OK on a path that names no folder keeps the dialog open. nullopt on cancel.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& prompt,
                                           const std::string& initial);

}  // namespace pagescour::ui::win32
