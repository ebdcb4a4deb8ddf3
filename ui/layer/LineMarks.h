#pragma once

#include <string>
#include <string_view>

namespace pagescour::ui {

// A one-line box shows a text of several lines with this mark where each line break is, so
// that a pasted block keeps every line and the user sees where they end.
inline constexpr std::string_view LineMark = "\xE2\x86\xB5";  // U+21B5 ↵

// The text as one line: each line break ("\r\n", "\n" or a lone "\r") becomes a LineMark.
std::string WithLineMarks(std::string_view text);

// The text a one-line box's shown text stands for: each LineMark becomes lineBreak.
std::string WithoutLineMarks(std::string_view shown, std::string_view lineBreak);

// The line break a text uses: "\r\n" where it has one, else "\n".
std::string_view LineBreakOf(std::string_view text);

// Whether the text holds a line break.
bool HasLineBreak(std::string_view text);

}  // namespace pagescour::ui
