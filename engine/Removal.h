#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
  std::uint64_t removedBytes = 0;  // bytes of those ranges, listed or only counted
};

// Whether a search lists the ranges it finds or only counts their bytes: a page of one-byte
// codes holds as many ranges as bytes.
enum class RemovedRanges { Listed, Counted };

// Reads the file from its current position to its end in pieces of pieceSize (stopping once
// every code has been found, when only first occurrences are wanted) and tells what it holds
// and what a repair removes: for each code its first or every occurrence, by the offset from
// that position. Fails when the file cannot be read.
fs::Result FindRemovals(fs::ReadableFile& file, const CodeMatcher& matcher, Occurrences occurrences,
                        Scratch& scratch, std::size_t pieceSize, Findings& findings,
                        RemovedRanges ranges = RemovedRanges::Listed);

class RemovalWindow;

// The file's bytes, from the first, without those a repair removes (as FindRemovals finds
// them), found afresh as they are read: memory stays that of a piece however many occurrences
// there are. Info() is the file's but for the size, which is removedBytes less, as a
// FindRemovals of the same bytes counted them; what concerns the file itself goes to the file.
// The file outlives it.
class WithoutRemovals final : public fs::ReadableFile {
 public:
  WithoutRemovals(fs::ReadableFile& file, const CodeMatcher& matcher, Occurrences occurrences,
                  Scratch& scratch, std::size_t pieceSize, std::uint64_t removedBytes);
  ~WithoutRemovals() override;

  // nullptr, too, when the file is smaller than removedBytes.
  const fs::FileInfo* Info() const override;
  fs::ErrorNumber InfoFailure() const override;
  std::int64_t Read(char* buffer, std::size_t size) override;
  fs::Result Rewind() override;
  void Close() override { file_.Close(); }
  fs::Result WatchForWriters() override { return file_.WatchForWriters(); }
  bool WriterCameIn() const override { return file_.WriterCameIn(); }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes& attributes) override {
    return file_.ReadExtendedAttributes(attributes);
  }

 private:
  fs::ReadableFile& file_;
  const CodeMatcher& matcher_;
  const Occurrences occurrences_;
  Scratch& scratch_;
  const std::size_t pieceSize_;
  const std::uint64_t removedBytes_;
  mutable std::optional<fs::FileInfo> info_;
  // Its own: the scratch buffer is the copy's.
  ReadBuffer buffer_;
  std::unique_ptr<RemovalWindow> window_;
  std::size_t next_ = 0;  // the first settled byte of the window not handed out yet
};

// The union of the ranges: ascending, those that overlap merged into one; touching ones stay
// apart, so each removed occurrence is still told.
std::vector<ByteRange> MergeOverlapping(std::vector<ByteRange> ranges);

// Writes the file, from its first byte, to "to" without the bytes of the ranges (ascending,
// apart); fails when it cannot be read whole or written.
fs::Result CopyWithout(fs::ReadableFile& from, fs::WritableFile& to,
                       const std::vector<ByteRange>& ranges, Scratch& scratch,
                       std::size_t pieceSize);

// Whether the file's bytes, from the first, are exactly those of other without the bytes of
// the ranges (ascending, apart). Both are read from their first byte.
bool SameBytesWithout(fs::ReadableFile& file, fs::ReadableFile& other,
                      const std::vector<ByteRange>& ranges, std::size_t pieceSize);

}  // namespace pagescour
