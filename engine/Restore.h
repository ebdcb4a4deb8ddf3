#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "engine/CodeMatcher.h"
#include "engine/Removal.h"
#include "engine/ScanSink.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// What became of a page whose backup was found. A page equal to its backup is passed over
// and never reported.
enum class RestoreOutcome {
  Restored,       // the page is its backup again
  Restorable,     // a dry run: it would have been
  ChangedSince,   // the page is neither its backup nor its backup repaired: not touched
  PageMissing,    // no regular file where the page was
  Unreadable,     // the page or its backup could not be read, or someone is writing the page
  NotWritten,     // writing the backup's bytes over the page failed; the page is as it was
  Unreachable,    // the page's folder cannot be reached from the folder given through no link
  BackupRefused,  // the backup is no regular file of this user's with one name: not used
};

// The event that tells why a page was not put back; for Restored and Restorable, none is.
ScanEvent EventOf(RestoreOutcome outcome);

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
// the order the backup tree lists them: the backup tree's copy of that folder is walked, and
// beside it the folder itself, opened as the user named it, and beneath it one level at a time
// through no link, as a scan reaches its pages; each page is replaced the way a repair
// replaces it. Only backups that are this user's own, in folders no one else may write to, are
// used. Backups stay where they are. Each page whose backup was found and that is not already
// its backup is handed to the sink: Restored (Restorable in a dry run) or NotRestored with the
// reason, the counts after it in cleaned (put back) and failed; a folder of the backup tree
// that could not be read or is not trusted is a notice. Never throws.
void RestoreFolder(const RestoreRequest& request, ScanSink& sink, const std::string& folder);

// The same for every backup in the backup tree, each page reached from the root of its file
// system (its drive on Windows).
void RestoreEverything(const RestoreRequest& request, ScanSink& sink);

}  // namespace pagescour
