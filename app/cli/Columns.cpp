// How wide text is on a terminal or console: both take the scanner's texts and paths as UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/cli/System.h"

namespace pagescour::cli {
namespace {

// Columns a UTF-8 sequence takes, roughly: Chinese and other three- and four-byte characters
// are wide. Good enough to keep the progress line on one row.
std::size_t CharacterColumns(unsigned char lead) { return lead >= 0xE0 ? 2 : 1; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (unsigned char byte : text) {
    if (!IsContinuation(byte)) columns += CharacterColumns(byte);
  }
  return columns;
}

std::string Tail(const std::string& path, std::size_t columns) {
  if (Columns(path) <= columns) return path;
  if (columns < 4) return {};
  std::size_t start = path.size();
  std::size_t used = 3;  // "..."
  while (start > 0) {
    std::size_t lead = start - 1;
    while (lead > 0 && IsContinuation(static_cast<unsigned char>(path[lead]))) --lead;
    const std::size_t width = CharacterColumns(static_cast<unsigned char>(path[lead]));
    if (used + width > columns) break;
    used += width;
    start = lead;
  }
  return "..." + path.substr(start);
}

}  // namespace pagescour::cli
