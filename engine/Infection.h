#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// The first offset of code in the file, or -1 when it is not there, the code is empty or
// the file cannot be read. Reads the file in pieces, so any size is searched in bounded
// memory.
std::int64_t FindCode(const std::string& code, const std::string& path);

// Whether the path has one of the web-page extensions, under the current file system's
// path rules, regardless of case.
bool IsWebPageFile(const std::string& path);
// The same test under given rules.
bool IsWebPageFile(const fs::PathRules& rules, std::string_view path);

// A web-page file that holds the scan's code to remove.
bool IsInfected(const std::string& path);

// The first offset of code in a file already open, read from its current position to its
// end: what FindCode does after opening.
std::int64_t FindCodeIn(fs::ReadableFile& file, std::string_view code);

// Size of the pieces large files are read in. Files up to this size are read in one go.
std::size_t ReadPieceSize();
// Tests make the piece small to put a match across a piece boundary; 0 restores the default.
void SetReadPieceSize(std::size_t bytes);

}  // namespace pagescour
