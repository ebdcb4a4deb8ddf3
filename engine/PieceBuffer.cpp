/*
 * Provides the process-wide piece size, a per-thread buffer and a read loop that continues after
 * short reads.
 */
#include "engine/PieceBuffer.h"

#include <atomic>

#include "engine/Infection.h"

namespace pagescour {
namespace {

std::atomic<std::size_t> pieceSize{DefaultReadPieceSize};

}  // namespace

std::size_t ReadPieceSize() { return pieceSize.load(std::memory_order_relaxed); }

void SetReadPieceSize(std::size_t bytes) {
  pieceSize.store(bytes == 0 ? DefaultReadPieceSize : bytes, std::memory_order_relaxed);
}

std::vector<char>& PieceBuffer(std::size_t size) {
  thread_local std::vector<char> buffer;
  // Never shrinks; growing may move the storage, so pointers taken from an earlier call on this
  // thread become invalid.
  if (buffer.size() < size) buffer.resize(size);
  return buffer;
}

std::int64_t ReadFully(fs::ReadableFile& file, char* buffer, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const std::int64_t got = file.Read(buffer + total, size - total);
    // A failure discards the count, even when earlier reads succeeded.
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(total);
}

}  // namespace pagescour
