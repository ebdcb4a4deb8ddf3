#pragma once

// The read loop behind FindRemovals and WithoutRemovals: the file read in pieces, and the bytes
// of the piece at hand marked where an occurrence a repair takes covers them. What it holds is
// bounded by the piece size, whatever the number of occurrences.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"
#include "engine/Pieces.h"
#include "engine/Removal.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// One bit per byte of a buffer: whether a repair removes the byte. Bits past the bytes in use
// stay clear.
class ByteMask {
 public:
  // Room for bits bits, all clear.
  void Reset(std::size_t bits);
  void Mark(std::size_t from, std::size_t to);
  bool Marked(std::size_t bit) const { return (words_[bit / 64] >> (bit % 64)) & 1; }
  // The first bit in [from, to) that is marked (or clear, for marked false); to if none is.
  std::size_t Next(std::size_t from, std::size_t to, bool marked) const;
  std::uint64_t Count(std::size_t from, std::size_t to) const;
  // Moves the bits [from, from + count) to the front, as the buffer's bytes move, and clears
  // every other bit below used.
  void Drop(std::size_t from, std::size_t count, std::size_t used);

 private:
  std::vector<std::uint64_t> words_;
};

class RemovalWindow {
 public:
  // ranges, when given, receives every occurrence taken, in the order found, not merged.
  // buffer is grown to a piece and the overlap that carries a code across pieces.
  RemovalWindow(fs::ReadableFile& file, const CodeMatcher& matcher, Occurrences occurrences,
                std::size_t pieceSize, ReadBuffer& buffer, std::vector<ByteRange>* ranges);

  // Takes the file's size, to read from its current position to there; false when the system
  // cannot tell it.
  bool Start();
  // Lets go of the settled bytes, reads the next piece and finds the codes in it while some
  // may still be taken; false when the file cannot be read.
  bool Advance(Scratch& scratch);
  // The whole file is in: every byte held is settled. A file that shrank ends early.
  bool Ended() const { return ended_; }
  // Whether a later piece may still add an occurrence: not once each first one is taken.
  bool Searching() const;

  // The bytes held, from the first not let go of; those before Settled() no occurrence found
  // later reaches, and Removed() tells which of them go.
  const char* Data() const { return pieces_.Data(); }
  std::size_t Settled() const { return settled_; }
  const ByteMask& Removed() const { return removed_; }

  // The numbers of the codes taken so far, ascending.
  std::vector<std::size_t> Codes() const;
  // Bytes removed so far, let go of or held.
  std::uint64_t RemovedBytes() const { return removedBefore_ + removed_.Count(0, pieces_.Held()); }

 private:
  bool Take(std::size_t code, std::size_t start);
  class Sink;

  fs::ReadableFile& file_;
  const CodeMatcher& matcher_;
  const std::vector<std::string>& codes_;
  const Occurrences occurrences_;
  Pieces pieces_;
  std::vector<ByteRange>* const ranges_;
  ByteMask removed_;
  std::vector<std::optional<std::uint64_t>> takenEnd_;  // per code: end of the last one taken
  std::size_t codesTaken_ = 0;
  std::uint64_t remaining_ = 0;  // bytes of the file not read yet
  std::size_t settled_ = 0;
  std::uint64_t removedBefore_ = 0;
  bool ended_ = false;
};

}  // namespace pagescour
