#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/CodeMatcher.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// Which occurrences of each code a repair removes.
enum class Occurrences {
  First,  // each code's first occurrence
  Every,  // every occurrence that overlaps none before it, leftmost first
};

// Bytes of a file: where they start and how many.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t End() const { return offset + length; }
  bool operator==(const ByteRange&) const = default;
};

// What a file holds of a scan's codes, and what a repair takes out of it.
struct Findings {
  std::vector<std::size_t> codes;  // the numbers (from 0) of the codes it holds, ascending
  std::vector<ByteRange> removed;  // ascending; ranges that overlap are merged into one
  std::uint64_t RemovedBytes() const;
};

// Reads the file from its current position to its end in pieces of pieceSize (stopping once
// every code has been found, when only first occurrences are wanted) and tells what it holds
// and what a repair removes: for each code its first or every occurrence, by the offset from
// that position. False when the file cannot be read.
bool FindRemovals(fs::ReadableFile& file, const CodeMatcher& matcher, Occurrences occurrences,
                  Scratch& scratch, std::size_t pieceSize, Findings& findings);

// The union of the ranges: ascending, those that overlap merged into one; touching ones stay
// apart, so each removed occurrence is still told.
std::vector<ByteRange> MergeOverlapping(std::vector<ByteRange> ranges);

// Writes the file, from its first byte, to "to" without the bytes of the ranges (ascending,
// apart); false when it cannot be read whole or written.
bool CopyWithout(fs::ReadableFile& from, fs::WritableFile& to, const std::vector<ByteRange>& ranges,
                 Scratch& scratch, std::size_t pieceSize);

// Whether the file's bytes, from the first, are exactly those of other without the bytes of
// the ranges (ascending, apart). Both are read from their first byte.
bool SameBytesWithout(fs::ReadableFile& file, fs::ReadableFile& other,
                      const std::vector<ByteRange>& ranges, std::size_t pieceSize);

}  // namespace pagescour
