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
};

// Whether the name has one of the web-page extensions under the rules, regardless of case.
bool IsWebPageFile(const fs::PathRules& rules, std::string_view name);

// The offset of an occurrence of the scan's codes in the folder's entry name (with one code,
// its first), or -1 when none is there, the code is empty or the file cannot be read. Reads the
// file in pieces, so any size is searched in bounded memory.
std::int64_t FindCode(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                      const std::string& name);

// A web-page file that holds one of the scan's codes.
bool IsInfected(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                const std::string& name);

// The infection test of the folder's entry name, telling a page that cannot be read from a
// clean one. A page that vanished or became something else than a file (a folder, a link)
// since it was listed is no page any more: Clean. Never throws.
PageTest TestPage(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                  const std::string& name);

// What FindCodeIn does, telling a failed read from a clean file. The file is asked what it is
// (Info) only where the finding needs it: a first piece read whole, a match, a failed read.
// What is no regular file then (a FIFO, a device, a folder that took the name) is Clean.
PageTest SearchPage(fs::ReadableFile& file, const CodeMatcher& matcher, Scratch& scratch,
                    std::size_t pieceSize = DefaultReadPieceSize);

// The offset of an occurrence of the matcher's codes (with one code, its first) in a file
// already open, read from its current position to its end in pieces of pieceSize: what
// FindCode does after opening.
std::int64_t FindCodeIn(fs::ReadableFile& file, const CodeMatcher& matcher, Scratch& scratch,
                        std::size_t pieceSize = DefaultReadPieceSize);

}  // namespace pagescour
