#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "engine/CodeMatcher.h"
#include "engine/Removal.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// What became of a page whose backup was found. A page equal to its backup is passed over
// and never reported.
enum class RestoreOutcome {
  Restored,      // the page is its backup again
  Restorable,    // a dry run: it would have been
  ChangedSince,  // the page is neither its backup nor its backup repaired: not touched
  PageMissing,   // no regular file where the page was
  Unreadable,    // the page or its backup could not be read, or someone is writing the page
  NotWritten,    // writing the backup's bytes over the page failed; the page is as it was
};

// One page whose backup was found, and what became of it.
struct RestoreReport {
  std::string path;    // the page
  std::string backup;  // its backup copy
  RestoreOutcome outcome = RestoreOutcome::Unreadable;
  // What the repair that is undone removed: what the backup holds of the codes.
  Findings findings;
};

// Whoever shows a restore.
class RestoreHost {
 public:
  virtual ~RestoreHost() = default;
  virtual void Report(const RestoreReport& report) = 0;
};

// What a restore works with. It undoes exactly the repair that the matcher and occurrences
// make: a page is put back when it is, byte for byte, its backup with that repair applied.
struct RestoreRequest {
  const CodeMatcher& matcher;
  Occurrences occurrences;
  fs::FileSystem& fileSystem;
  // Cleared to ask the restore to stop.
  const std::atomic<bool>& active;
  bool dryRun = false;
  // Put back pages changed since their repair too.
  bool force = false;
  std::size_t pieceSize = DefaultReadPieceSize;
};

// Puts back the backups of the pages under folder (an absolute path as a scan names it), in
// the order the backup tree lists them: the backup tree's copy of that folder is walked, each
// backup copy's page found by its path and replaced the way a repair replaces it. Backups
// stay where they are. Never throws.
void RestoreFolder(const RestoreRequest& request, RestoreHost& host, const std::string& folder);

// The same for every backup in the backup tree.
void RestoreEverything(const RestoreRequest& request, RestoreHost& host);

}  // namespace pagescour
