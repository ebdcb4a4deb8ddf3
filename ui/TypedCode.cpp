#include "ui/TypedCode.h"

#include <algorithm>

namespace pagescour::ui {
namespace {

// The text with its line breaks in the other convention: CRLF for LF, LF for CRLF; none when
// it has no line break of either.
std::optional<std::string> OtherLineBreaks(const std::string& text) {
  std::string other;
  const bool crlf = text.find("\r\n") != std::string::npos;
  if (!crlf && text.find('\n') == std::string::npos) return std::nullopt;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (crlf && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (!crlf && text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) other += '\r';
    other += text[at];
  }
  return other;
}

void AddOnce(std::vector<std::string>& codes, const std::string& code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

}  // namespace

std::vector<std::string> CodesFromTyped(const std::string& typed) {
  std::vector<std::string> encodings{typed};
  if (const std::optional<std::string> legacy = InChineseCodePage(typed)) {
    encodings.insert(CodePageFirst() ? encodings.begin() : encodings.end(), *legacy);
  }
  std::vector<std::string> codes;
  for (const std::string& code : encodings) {
    AddOnce(codes, code);
    if (const std::optional<std::string> other = OtherLineBreaks(code)) AddOnce(codes, *other);
  }
  return codes;
}

}  // namespace pagescour::ui
