#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pagescour::ui {

// The codes a scan looks for when this code was typed or pasted into the window, whose text
// is UTF-8: the code in UTF-8 and in the system's 8-bit Chinese encoding (the pages of one
// site come in both), each with its line breaks as they are and in the other convention (LF
// and CRLF). The system's encoding comes first on Windows, where it is the pages' own; no
// code twice.
std::vector<std::string> CodesFromTyped(const std::string& typed);

// The typed text in the system's 8-bit encoding for Chinese (GBK; the ANSI code page on
// Windows); none when it is ASCII or that encoding cannot spell it exactly.
std::optional<std::string> InChineseCodePage(const std::string& typed);

// Whether the pages of this system are written in that encoding rather than in UTF-8 first.
bool CodePageFirst();

}  // namespace pagescour::ui
