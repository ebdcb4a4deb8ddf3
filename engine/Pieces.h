#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// A file read piece by piece into one buffer. What was held is let go of from the front, the
// rest kept in front of the next piece: the caller keeps the last bytes that a code may still
// begin in (its length less one), so a code that spans two pieces lies whole in the buffer.
// The test of a page, the removal and the restore all read through it.
class Pieces {
 public:
  // How a piece is read: in one call, where a short read is the end (a regular file of a local
  // file system gives fewer bytes than asked only there, and no call is spent to hear it), or
  // until the piece is full or the file ends.
  enum class Reading { OneCall, Full };

  // The piece holds at least one whole code: piece is never less than the longest code.
  // buffer is grown to a piece and the overlap.
  Pieces(ReadBuffer& buffer, std::size_t pieceSize, std::size_t longestCode);

  // Lets go of the held bytes before from.
  void LetGoBefore(std::size_t from);
  // Lets go of all but the last bytes a code may begin in.
  void KeepOverlap() { LetGoBefore(held_ - std::min(held_, overlap_)); }
  // Reads up to wanted bytes (a piece at most) after the held ones: the count, 0 at the end,
  // or -1 when the read fails (its reason as a failed Read leaves it).
  std::int64_t ReadNext(fs::ReadableFile& file, std::size_t wanted, Reading reading);

  const char* Data() const { return buffer_.data(); }
  std::size_t Held() const { return held_; }
  // The file offset of the first byte held.
  std::uint64_t Offset() const { return offset_; }
  std::size_t PieceSize() const { return piece_; }
  std::size_t Overlap() const { return overlap_; }

 private:
  ReadBuffer& buffer_;
  const std::size_t piece_;
  const std::size_t overlap_;
  std::size_t held_ = 0;
  std::uint64_t offset_ = 0;
};

}  // namespace pagescour
