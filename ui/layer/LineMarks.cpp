/*
 * Converts a text to its one-line form and back. A mark does not tell which break it replaced, so
 * the way back needs the break supplied.
 */
#include "ui/layer/LineMarks.h"

namespace pagescour::ui {

std::string WithLineMarks(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // The '\r' of a pair is skipped and its '\n' makes the mark: "a\r\nb" gets one mark, "a\r\rb"
    // two.
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      shown += LineMark;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string WithoutLineMarks(std::string_view shown, std::string_view lineBreak) {
  std::string text;
  text.reserve(shown.size());
  for (std::size_t at = 0; at < shown.size();) {
    if (shown.substr(at, LineMark.size()) == LineMark) {
      text += lineBreak;
      at += LineMark.size();
    } else {
      text += shown[at++];
    }
  }
  return text;
}

std::string_view LineBreakOf(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace pagescour::ui
