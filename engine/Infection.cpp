#include "engine/Infection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/Pieces.h"

namespace pagescour {
namespace {

constexpr std::array<std::string_view, 12> WebPageExtensions = {
    ".asp",   ".htm", ".html", ".vbs", ".js",  ".mspx",
    ".mhtml", ".php", ".aspx", ".cgi", ".jsp", ".shtml"};

// A finding from bytes that came from the file is only the file's when the file is a page:
// whatever took the name since the listing (a FIFO, a device, a folder) is passed over.
PageTest IfStillAPage(const fs::ReadableFile& file, PageTest test) {
  const fs::ErrorNumber error = test.error;
  const fs::FileInfo* info = file.Info();
  if (info == nullptr) {
    return {PageTest::Finding::Unreadable, -1, error != 0 ? error : file.InfoFailure()};
  }
  if (!info->IsRegularFile()) return {};
  return test;
}

}  // namespace

PageTest SearchPage(fs::ReadableFile& file, const CodeMatcher& matcher, Scratch& scratch,
                    std::size_t pieceSize) {
  using Finding = PageTest::Finding;
  if (matcher.LongestCode() == 0) return {};
  // A piece always holds at least one whole code, so a match is found in one search.
  Pieces pieces(scratch.Buffer(0), pieceSize, matcher.LongestCode());
  const std::size_t piece = pieces.PieceSize();

  // Unknown until the first piece comes back whole: a page that ends within it, as nearly all
  // do, is searched without asking what it is or how long.
  std::optional<std::uint64_t> remaining;
  for (;;) {
    const std::size_t wanted =
        remaining ? static_cast<std::size_t>(std::min<std::uint64_t>(piece, *remaining)) : piece;
    if (wanted == 0) break;
    fs::ClearSystemError();
    const std::int64_t got = pieces.ReadNext(file, wanted, Pieces::Reading::OneCall);
    if (got < 0) return IfStillAPage(file, {Finding::Unreadable, -1, fs::LastSystemError()});
    if (const std::int64_t at = matcher.FindAny(pieces.Data(), pieces.Held(), scratch); at >= 0) {
      return IfStillAPage(file,
                          {Finding::Infected, static_cast<std::int64_t>(pieces.Offset()) + at});
    }
    // A regular file of a local file system fills every read but the one that reaches its end,
    // so a short read is the end, and no further read is spent to hear it. A file that shrank
    // since it was opened ends early; one that grows while it is read is searched as it was
    // when its size was asked (a page that ends within the first piece: as that read found
    // it). The repair notices either change before it replaces anything.
    if (static_cast<std::size_t>(got) < wanted) break;
    if (!remaining) {
      // A page of a piece or more, or something that never ends (a device that took the name
      // since the listing): its size bounds the search, and only a page is searched on.
      const fs::FileInfo* info = file.Info();
      if (info == nullptr) return {Finding::Unreadable, -1, file.InfoFailure()};
      if (!info->IsRegularFile()) return {};
      const std::uint64_t size = info->identity.size;
      remaining =
          size > static_cast<std::uint64_t>(got) ? size - static_cast<std::uint64_t>(got) : 0;
    } else {
      *remaining -= static_cast<std::uint64_t>(got);
    }
    pieces.KeepOverlap();
  }
  return {};
}

namespace {

// The entry could not be opened for the reason given: is it still a page that may be infected?
bool StillAPage(fs::Folder& folder, const std::string& name, fs::ErrorNumber error) {
  if (fs::IsNoSuchEntry(error)) return false;
  // Replaced by a folder, a link or a device since the listing: never opened as a page. Asked
  // only now, so the reason above is the open's own.
  const std::optional<fs::FileInfo> now = folder.Query(name);
  return !now || now->IsRegularFile();
}

// The page is searched wherever it is: the caller checked that its name is a web page's.
PageTest SearchEntry(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                     const std::string& name) {
  using Finding = PageTest::Finding;
  try {
    if (context.matcher.LongestCode() == 0) return {};
    const fs::Opened<fs::ReadableFile> file = folder.OpenForReading(name);
    if (!file) {
      if (!StillAPage(folder, name, file.Error())) return {};
      return {Finding::Unreadable, -1, file.Error()};
    }
    return SearchPage(*file, context.matcher, scratch, context.options.pieceSize);
  } catch (...) {
    // No memory for the buffer, say: the page was not searched.
    return {Finding::Unreadable};
  }
}

}  // namespace

bool IsWebPageFile(const fs::PathRules& rules, std::string_view name) {
  const std::string extension = fs::AsciiLower(rules.Extension(name));
  return std::find(WebPageExtensions.begin(), WebPageExtensions.end(), extension) !=
         WebPageExtensions.end();
}

PageTest TestPage(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                  const std::string& name) {
  try {
    if (!IsWebPageFile(context.fileSystem.Rules(), name)) return {};
  } catch (...) {
    return {PageTest::Finding::Unreadable};
  }
  return SearchEntry(context, scratch, folder, name);
}

}  // namespace pagescour
