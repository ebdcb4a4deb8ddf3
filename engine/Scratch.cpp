/*
 * Fills a caller's buffer from a file, however short each read falls.
 */
#include "engine/Scratch.h"

namespace pagescour {

std::int64_t ReadFully(fs::ReadableFile& file, char* buffer, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const std::int64_t got = file.Read(buffer + total, size - total);
    if (got < 0) return -1;
    // The file ended early: 10 bytes against size 16 return 10, not -1.
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(total);
}

}  // namespace pagescour
