#pragma once

#include <string>

#include "engine/fs/SystemError.h"

namespace pagescour {

// What a scan or a restore could not do, or did with a consequence its user should know of.
// Each comes with the path it concerns and the system's error number where a system call
// failed.
enum class ScanEvent {
  FolderNotListed,      // the folder to scan could not be opened or listed: nothing in it was
  SubfolderNotEntered,  // a folder inside could not be opened or listed: nothing in it was
  ListingCut,           // a folder's listing failed part way: the entries after were not seen
  PseudoFileSystem,     // the folder to scan is a kernel view (proc, sysfs...): not walked
  PageNotRead,          // a web page could not be read: it may still be infected
  BackupFailed,         // no backup copy could be made; the page was repaired all the same
  RepairFailed,         // a system call of the repair failed; the page is as it was
  PageBusy,             // someone holds the page open for writing: left as it is
  PageChanged,          // the page changed while it was repaired: left as the other writer made it
  OtherLinksInfected,   // the repaired page had other hard links, which keep the infection
  NameUnreachable,      // the system cannot spell a folder's or page's name in our calls
  LeftoverRemoved,      // an earlier run, killed while repairing, left a private copy: removed
  LeftoverKept,         // such a leftover holds what a run set aside, or resists removal: left
  // A restore's: why a page whose backup was found was not put back.
  ChangedSinceRepair,   // neither its backup nor its backup repaired: not touched
  PageMissing,          // no regular file where the page was
  PageOrBackupNotRead,  // the page or its backup could not be read, or the page is being written
  BackupNotWritten,     // writing the backup's bytes over the page failed; the page is as it was
  PageUnreachable,      // its folder cannot be reached from the folder given through no link
  BackupRefused,        // the backup is no regular file of this user's with one name: not used
  // A restore's: what it could not look at.
  BackupFolderRefused,  // a folder of the backup tree is not this user's alone: nothing used
  BackupFolderNotRead,  // a folder of the backup tree could not be opened or listed
  // A watch's: what it could not see, and what it did about it.
  WatchOverflow,      // the system dropped events: the watched folder is scanned again
  WatchLimitReached,  // the system allows no more watches: this folder and those after go unseen
  WatchedFolderGone,  // the watched folder was removed or replaced: it is no longer watched
};

// Whether the event leaves a folder or a page unexamined, so the scan or the restore is
// incomplete: what every display tells as not read.
inline bool LeavesScanIncomplete(ScanEvent event) {
  switch (event) {
    case ScanEvent::FolderNotListed:
    case ScanEvent::SubfolderNotEntered:
    case ScanEvent::ListingCut:
    case ScanEvent::PseudoFileSystem:
    case ScanEvent::PageNotRead:
    case ScanEvent::NameUnreachable:
    case ScanEvent::BackupFolderRefused:
    case ScanEvent::BackupFolderNotRead:
      return true;
    default:
      return false;
  }
}

// One event, where it happened and the system's reason (0 where no system call gave one).
struct PageNotice {
  ScanEvent event = ScanEvent::RepairFailed;
  std::string path;
  fs::ErrorNumber error = 0;
};

// Why a page was not treated: the event its user is told, and the system's error number where a
// system call failed (0 where none did).
struct PageProblem {
  ScanEvent event = ScanEvent::RepairFailed;
  fs::ErrorNumber error = 0;
};

}  // namespace pagescour
