#include "engine/Infection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pagescour {
namespace {

constexpr std::array<std::string_view, 12> WebPageExtensions = {
    ".asp",   ".htm", ".html", ".vbs", ".js",  ".mspx",
    ".mhtml", ".php", ".aspx", ".cgi", ".jsp", ".shtml"};

}  // namespace

std::int64_t FindCodeIn(fs::ReadableFile& file, const CodeMatcher& matcher, Scratch& scratch,
                        std::size_t pieceSize) {
  const std::size_t longest = matcher.LongestCode();
  if (longest == 0) return -1;
  const std::size_t overlap = longest - 1;
  // A piece always holds at least one whole code, so a match is found in one search.
  const std::size_t piece = std::max(pieceSize, longest);
  std::vector<char>& buffer = scratch.Buffer(piece + overlap);

  std::uint64_t remaining = file.Info().identity.size;
  std::int64_t bufferOffset = 0;  // file offset of buffer[0]
  std::size_t held = 0;           // bytes carried over from the last piece
  while (remaining > 0) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, remaining));
    const std::int64_t got = ReadFully(file, buffer.data() + held, wanted);
    if (got < 0) return -1;
    held += static_cast<std::size_t>(got);
    if (const std::int64_t at = matcher.FindAny(buffer.data(), held, scratch); at >= 0) {
      return bufferOffset + at;
    }
    // A file that shrank since it was opened ends early; one that grew is searched as it
    // was: the repair notices either change before it replaces anything.
    if (static_cast<std::size_t>(got) < wanted) break;
    remaining -= static_cast<std::uint64_t>(got);
    const std::size_t keep = std::min(held, overlap);
    std::memmove(buffer.data(), buffer.data() + held - keep, keep);
    bufferOffset += static_cast<std::int64_t>(held - keep);
    held = keep;
  }
  return -1;
}

std::int64_t FindCode(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                      const std::string& name) {
  try {
    if (context.matcher.LongestCode() == 0) return -1;
    const std::unique_ptr<fs::ReadableFile> file = folder.OpenForReading(name);
    if (!file) return -1;
    return FindCodeIn(*file, context.matcher, scratch, context.pieceSize);
  } catch (...) {
    return -1;
  }
}

bool IsWebPageFile(const fs::PathRules& rules, std::string_view name) {
  const std::string extension = fs::AsciiLower(rules.Extension(name));
  return std::find(WebPageExtensions.begin(), WebPageExtensions.end(), extension) !=
         WebPageExtensions.end();
}

bool IsInfected(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                const std::string& name) {
  return IsWebPageFile(context.fileSystem.Rules(), name) &&
         FindCode(context, scratch, folder, name) != -1;
}

}  // namespace pagescour
