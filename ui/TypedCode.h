#pragma once

#include <string>

namespace pagescour::ui {

// The bytes searched for a code typed or pasted into the window, whose text is UTF-8: the
// system's 8-bit encoding of it, which is what the pages of that system are written in and
// what the command-line scanner's -c takes. A code that encoding cannot spell exactly keeps
// its UTF-8 bytes, the only ones a page can hold it in.
std::string CodeFromTyped(const std::string& typed);

}  // namespace pagescour::ui
