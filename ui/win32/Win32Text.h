#pragma once

// The layer's texts are UTF-8 on every system; the Win32 controls take UTF-16. Every text goes
// to and comes from the "W" entry points through these two, so a name in any script is shown
// as it is, whatever the ANSI code page.

#include <string>
#include <string_view>

namespace pagescour::ui::win32 {

// The UTF-16 of a layer text. A byte that is no UTF-8 becomes U+FFFD, which the layer never
// hands over: paths reach it through ShownPath, which escapes such bytes.
std::wstring Wide(std::string_view text);

// The layer text of a control's UTF-16; a lone surrogate keeps its three bytes.
std::string Narrow(std::wstring_view wide);

}  // namespace pagescour::ui::win32
