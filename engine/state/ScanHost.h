#pragma once

#include <cstdint>
#include <string>

#include "engine/fs/SystemError.h"
#include "engine/state/WalkedFolders.h"

namespace pagescour {

// What a scan could not do, or did with a consequence its user should know of. Each comes
// with the path it concerns and the system's error number where a system call failed.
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
};
struct RepairReport;

// The engine's and the workers' view of whoever shows a scan: the window or the console.
// Called from the worker thread; implementations hand display work to their own thread.
class ScanHost {
 public:
  virtual ~ScanHost() = default;

  // This entry is being examined.
  virtual void ShowScanning(const std::string& path) = 0;

  // An infected file was treated; the counters are the values after counting it.
  virtual void ReportResult(const std::string& path, bool cleaned, std::int32_t infected,
                            std::int32_t cleanedCount, std::int32_t failed) = 0;

  // Whether a backup copy is wanted, asked at the moment of each repair.
  virtual bool BackupWanted() = 0;

  // False for a dry run: infected files are counted and reported (as not cleaned) but
  // never changed, and only the infected counter moves.
  virtual bool RepairWanted() { return true; }

  // Something the user should know of (see ScanEvent); error is 0 where no system call gave a
  // reason. The window shows none of these. (Not "ReportEvent": windows.h takes that name.)
  virtual void ReportScanEvent(ScanEvent /*event*/, const std::string& /*path*/,
                               fs::ErrorNumber /*error*/) {}

  // The folders walked so far by this host's run of folder scans, so that a run given several
  // folders treats each file once; null where every scan stands alone.
  virtual WalkedFolders* RunWalkedFolders() { return nullptr; }
  // Whether ReportFindings is wanted for each infected file.
  virtual bool FindingsWanted() { return false; }

  // What an infected file held (which codes, what a repair removes) and where its backup is;
  // just before ReportResult for that file, from the same thread.
  virtual void ReportFindings(const RepairReport&) {}
};

// Tells the host of an event; a host that fails to take it changes nothing of the scan.
inline void Tell(ScanHost& host, ScanEvent event, const std::string& path,
                 fs::ErrorNumber error = 0) noexcept {
  try {
    host.ReportScanEvent(event, path, error);
  } catch (...) {
  }
}

}  // namespace pagescour
