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
  Restored,       // the page is its backup again
  Restorable,     // a dry run: it would have been
  ChangedSince,   // the page is neither its backup nor its backup repaired: not touched
  PageMissing,    // no regular file where the page was
  Unreadable,     // the page or its backup could not be read, or someone is writing the page
  NotWritten,     // writing the backup's bytes over the page failed; the page is as it was
  Unreachable,    // the page's folder cannot be reached from the folder given through no link
  BackupRefused,  // the backup is no regular file of this user's with one name: not used
};

// What a restore could not look at.
enum class RestoreNotice {
  FolderRefused,  // a folder of the backup tree is not this user's alone: nothing in it used
  FolderNotRead,  // a folder of the backup tree could not be opened or listed
};

// One page whose backup was found, and what became of it.
struct RestoreReport {
  std::string path;    // the page
  std::string backup;  // its backup copy
  RestoreOutcome outcome = RestoreOutcome::Unreadable;
  // What the repair that is undone removed: what the backup holds of the codes.
  Findings findings;
  // The system's reason where a system call failed, else 0.
  fs::ErrorNumber error = 0;
};

// Whoever shows a restore.
class RestoreHost {
 public:
  virtual ~RestoreHost() = default;
  virtual void Report(const RestoreReport& report) = 0;
  // error: the system's reason, or 0.
  virtual void Notice(RestoreNotice notice, const std::string& path, fs::ErrorNumber error) = 0;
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
// the order the backup tree lists them: the backup tree's copy of that folder is walked, and
// beside it the folder itself, opened as the user named it, and beneath it one level at a time
// through no link, as a scan reaches its pages; each page is replaced the way a repair
// replaces it. Only backups that are this user's own, in folders no one else may write to, are
// used. Backups stay where they are. Never throws.
void RestoreFolder(const RestoreRequest& request, RestoreHost& host, const std::string& folder);

// The same for every backup in the backup tree, each page reached from the root of its file
// system (its drive on Windows).
void RestoreEverything(const RestoreRequest& request, RestoreHost& host);

}  // namespace pagescour
