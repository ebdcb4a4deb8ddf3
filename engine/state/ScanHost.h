#pragma once

#include <cstdint>
#include <string>

namespace pagescour {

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

  // Whether ReportFindings is wanted for each infected file.
  virtual bool FindingsWanted() { return false; }

  // What an infected file held (which codes, what a repair removes) and where its backup is;
  // just before ReportResult for that file, from the same thread.
  virtual void ReportFindings(const RepairReport&) {}
};

}  // namespace pagescour
