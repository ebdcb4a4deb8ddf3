/*
 * Slides a window over a file: held bytes move to the buffer's front and the next piece lands
 * behind them.
 */
#include "engine/Pieces.h"

#include <algorithm>
#include <cstring>

#include "engine/Scratch.h"

namespace pagescour {

Pieces::Pieces(ReadBuffer& buffer, std::size_t pieceSize, std::size_t longestCode)
    : buffer_(buffer),
      piece_(std::max(pieceSize, longestCode)),
      overlap_(longestCode == 0 ? 0 : longestCode - 1) {
  GrowTo(buffer_, piece_ + overlap_);
}

void Pieces::LetGoBefore(std::size_t from) {
  // from must not exceed held_, or this unsigned subtraction wraps.
  const std::size_t keep = held_ - from;
  std::memmove(buffer_.data(), buffer_.data() + from, keep);
  offset_ += from;
  held_ = keep;
}

std::int64_t Pieces::ReadNext(fs::ReadableFile& file, std::size_t wanted, Reading reading) {
  wanted = std::min(wanted, piece_);
  char* at = buffer_.data() + held_;
  const std::int64_t got =
      reading == Reading::Full ? ReadFully(file, at, wanted) : file.Read(at, wanted);
  if (got > 0) held_ += static_cast<std::size_t>(got);
  return got;
}

}  // namespace pagescour
