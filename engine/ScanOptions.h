#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"
#include "engine/Removal.h"
#include "engine/Scratch.h"
#include "engine/state/WalkedFolders.h"

namespace pagescour {

// How a scan treats what it finds, settled once by whoever starts it (the command line, the
// window, a test) and handed to the worker and the engine, which read it and nothing else.
struct ScanOptions {
  // Built from the codes to remove, once for the whole scan; it keeps them (Codes()).
  std::shared_ptr<const CodeMatcher> matcher;
  // Which occurrences of each code a repair removes.
  Occurrences occurrences = Occurrences::First;
  // Infected pages are counted and reported (as found) but never changed.
  bool dryRun = false;
  // Whether each page is backed up before its repair, asked at the moment of each repair (the
  // window's check box may change while a scan runs); null: never.
  std::function<bool()> backup;
  // Whether outcomes list the byte ranges removed; otherwise only their size is counted.
  bool listRanges = false;
  // Threads that test pages, the walking one among them; 0: one per core of the machine.
  std::size_t threads = 0;
  // The folders walked so far by the run this scan is part of, so that a run given several
  // folders treats each file once; null where the scan stands alone. The run owns it and
  // lends it to one walk at a time.
  WalkedFolders* walkedFolders = nullptr;
  // Tests make it small to put a match across a piece boundary.
  std::size_t pieceSize = DefaultReadPieceSize;

  bool BackupWanted() const { return backup && backup(); }
};

// Options that remove these codes, their matcher built; the rest as the defaults say.
ScanOptions OptionsForCodes(const std::vector<std::string>& codes,
                            Occurrences occurrences = Occurrences::First);

}  // namespace pagescour
