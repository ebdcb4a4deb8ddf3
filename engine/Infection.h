#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/CodeMatcher.h"
#include "engine/ScanContext.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// What the infection test found in one file.
struct PageTest {
  enum class Finding {
    Clean,       // no web page, or the code is not in it (or the file is gone)
    Infected,    // the code is in it, at offset
    Unreadable,  // it could not be read to the end: it may still be infected
  };
  Finding finding = Finding::Clean;
  std::int64_t offset = -1;
  fs::ErrorNumber error = 0;  // why it could not be read, where the system said

  // Where the code is, -1 for a page that is clean or could not be read.
  std::int64_t FoundAt() const { return finding == Finding::Infected ? offset : -1; }
};

// Whether the name has one of the web-page extensions under the rules, regardless of case.
bool IsWebPageFile(const fs::PathRules& rules, std::string_view name);

// The infection test of the folder's entry name, telling a page that cannot be read from a
// clean one. A page that vanished or became something else than a file (a folder, a link)
// since it was listed is no page any more: Clean. Never throws.
PageTest TestPage(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                  const std::string& name);

// The matcher's codes (with one code, its first) searched in a file already open, from its
// current position to its end, in pieces of pieceSize: any size in bounded memory. The file is
// asked what it is (Info) only where the finding needs it: a first piece read whole, a match, a
// failed read. What is no regular file then (a FIFO, a device, a folder that took the name) is
// Clean.
PageTest SearchPage(fs::ReadableFile& file, const CodeMatcher& matcher, Scratch& scratch,
                    std::size_t pieceSize = DefaultReadPieceSize);

}  // namespace pagescour
