#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// Size of the pieces files are read in. Files up to this size are read in one go.
inline constexpr std::size_t DefaultReadPieceSize = 1 << 20;

// This thread's reusable read buffer, grown to at least size bytes. One per thread keeps a
// scan's memory flat however many files it reads.
std::vector<char>& PieceBuffer(std::size_t size);

// Reads until size bytes are in or the file ends: the count read, or -1 on failure.
std::int64_t ReadFully(fs::ReadableFile& file, char* buffer, std::size_t size);

}  // namespace pagescour
