#pragma once

#include <atomic>
#include <string>

#include "engine/ScanCounts.h"
#include "engine/ScanOptions.h"
#include "engine/ScanSink.h"
#include "workers/TThread.h"

namespace pagescour {

// What a running scan shares with whoever started it: the flag that asks it to stop, the flag
// it sets when it has ended, and its counters. They belong to the starter and outlive the
// worker.
struct ScanRun {
  std::atomic<bool>& active;
  std::atomic<bool>& done;
  ScanCounts& counts;
};

// Everything a scan worker is handed: how to scan, where the outcomes go, what it shares.
struct ScanJob {
  ScanOptions options;
  ScanSink& sink;
  ScanRun run;
  std::string folder;  // the folder to scan; unused by the full-disk scan
};

// A scan on a thread of its own; it ends by setting the run's done flag and clearing its
// active one, whatever happened.
class ScanThread : public TThread {
 public:
  explicit ScanThread(ScanJob job) : job_(std::move(job)) {}

 protected:
  const ScanJob& Job() const { return job_; }
  void EndScan();

 private:
  ScanJob job_;
};

// Walks every removable, fixed and network drive.
class FullDiskScanThread final : public ScanThread {
 public:
  using ScanThread::ScanThread;
  // The body must end before any part of the worker goes away.
  ~FullDiskScanThread() override { WaitFor(); }

 protected:
  void Execute() override;
};

// Walks the job's folder.
class ChosenFolderScanThread final : public ScanThread {
 public:
  using ScanThread::ScanThread;
  ~ChosenFolderScanThread() override { WaitFor(); }

 protected:
  void Execute() override;
};

// Puts back the backups of the pages under the job's folder (RestoreFolder), undoing the
// repair its options make; a dry run of the options only lists what would be put back.
class RestoreThread final : public ScanThread {
 public:
  using ScanThread::ScanThread;
  ~RestoreThread() override { WaitFor(); }

 protected:
  void Execute() override;
};

}  // namespace pagescour
