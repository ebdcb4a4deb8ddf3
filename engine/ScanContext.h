#pragma once

#include <atomic>
#include <cstddef>

#include "engine/CodeMatcher.h"
#include "engine/Removal.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"
#include "engine/state/ScanHost.h"
#include "engine/state/ScanState.h"
#include "engine/state/WalkedFolders.h"

namespace pagescour {

// What one scan works with, handed to every operation that needs part of it. Everything in it
// may be shared by the scan's threads; each thread brings its own Scratch.
struct ScanContext {
  // Built once per scan from the codes to remove.
  const CodeMatcher& matcher;
  fs::FileSystem& fileSystem;
  // Cleared to ask the walk to stop.
  const std::atomic<bool>& active;
  ScanCounts& counts;
  ScanHost& host;
  // Tests make it small to put a match across a piece boundary.
  std::size_t pieceSize = DefaultReadPieceSize;
  // Shared by the walks of one run that must treat each file once; null: the walk stands
  // alone.
  WalkedFolders* walkedFolders = nullptr;
  // Which occurrences of each code a repair removes.
  Occurrences occurrences = Occurrences::First;
  // Threads that test pages, the walking one among them; 1: the walk alone does everything.
  std::size_t threads = 1;
};

}  // namespace pagescour
