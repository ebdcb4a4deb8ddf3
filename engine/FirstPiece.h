#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// Buffers for first pieces, reused from page to page: a page read ahead holds one until its
// tester is done with it, so the scan allocates no memory per page and keeps only as many as
// pages wait.
class FirstPieceBuffers {
 public:
  // The first piece a reader reads: the whole of most pages. Reading it makes the system read
  // ahead in the file too (four times as much, up to its limit), so a tester finds most of the
  // rest of a longer page in the cache.
  static constexpr std::size_t PieceSize = 32 * 1024;

  std::unique_ptr<char[]> Take();
  void Give(std::unique_ptr<char[]> buffer);

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> free_;
};

// The folder's entry open for reading with its first piece read, or null when it cannot be
// opened or read: whoever tests the page then opens and reads it itself and finds out why. A
// page that ends within the piece is closed at once; a longer one stays open, its reads going
// on after the piece, and the system reading ahead of them.
std::unique_ptr<fs::ReadableFile> ReadFirstPiece(fs::Folder& folder, const std::string& name,
                                                 const std::shared_ptr<FirstPieceBuffers>& buffers);

}  // namespace pagescour
