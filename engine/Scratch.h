#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// Size of the pieces files are read in. Files up to this size are read in one go.
inline constexpr std::size_t DefaultReadPieceSize = 1 << 20;

// Gives its elements no value when a vector grows: bytes about to be read over need none.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Arguments>
  void construct(U* at, Arguments&&... arguments) {
    ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
  }
};

// Bytes read from files. Growing it writes nothing, so the memory of a buffer sized for the
// largest piece is taken only as far as the pieces read fill it: a thread that reads small
// pages keeps little.
using ReadBuffer = std::vector<char, UninitializedAllocator<char>>;

// Grows the buffer to size bytes exactly, not doubled: each thread of a scan keeps its buffer
// for good. A buffer as large already is left as it is.
inline void GrowTo(ReadBuffer& buffer, std::size_t size) {
  if (buffer.size() >= size) return;
  buffer.reserve(size);
  buffer.resize(size);
}

// What a matcher keeps for one thread besides the read buffer (Hyperscan's scratch space).
class MatcherScratch {
 public:
  virtual ~MatcherScratch() = default;
};

// One thread's reusable read buffer. Whoever runs a scan thread owns one and hands it to every
// operation the thread runs, so a scan's memory stays flat however many files it reads.
class Scratch {
 public:
  // The buffer, grown to at least size bytes.
  ReadBuffer& Buffer(std::size_t size) {
    GrowTo(buffer_, size);
    return buffer_;
  }
  // The matcher's own part, which the matcher makes on first use.
  std::unique_ptr<MatcherScratch>& ForMatcher() { return matcher_; }

 private:
  ReadBuffer buffer_;
  std::unique_ptr<MatcherScratch> matcher_;
};

// Reads until size bytes are in or the file ends: the count read, or -1 on failure.
std::int64_t ReadFully(fs::ReadableFile& file, char* buffer, std::size_t size);

}  // namespace pagescour
