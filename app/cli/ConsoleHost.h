#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/cli/ConsoleOutput.h"
#include "engine/state/ScanHost.h"
#include "workers/TThread.h"

namespace pagescour::cli {

// The console's ScanHost. Results travel to the display thread in order; the entry being
// examined is only counted, and its path handed over when the display asks for one, so the
// walk's hot path pays an atomic increment and nothing more.
class ConsoleHost final : public ScanHost {
 public:
  // findings: records tell which codes each file held, what was removed, where the backup is.
  ConsoleHost(DisplayThread& display, ConsoleOutput& output, bool backup, bool dryRun,
              bool findings = false)
      : display_(display), output_(output), backup_(backup), dryRun_(dryRun), findings_(findings) {}

  void ShowScanning(const std::string& path) override;
  void ReportResult(const std::string& path, bool cleaned, std::int32_t infected,
                    std::int32_t cleanedCount, std::int32_t failed) override;
  bool BackupWanted() override { return backup_; }
  bool RepairWanted() override { return !dryRun_; }
  void ReportScanEvent(ScanEvent event, const std::string& path, fs::ErrorNumber error) override;
  // One run of the scanner treats each file once, whatever folders it is given.
  WalkedFolders* RunWalkedFolders() override { return &walkedFolders_; }
  bool FindingsWanted() override { return findings_; }
  void ReportFindings(const RepairReport& report) override;

  // From the display thread: the entries examined so far.
  std::uint64_t Examined() const { return examined_.load(std::memory_order_relaxed); }
  // From the display thread: a path examined since the last call, or the last one handed over.
  std::string RecentPath();

 private:
  DisplayThread& display_;
  ConsoleOutput& output_;
  const bool backup_;
  const bool dryRun_;
  const bool findings_;
  // What ReportFindings told of the file ReportResult tells of next; the worker's alone.
  FileRecord pending_;
  std::atomic<std::uint64_t> examined_{0};
  std::atomic<bool> pathWanted_{true};
  std::mutex pathMutex_;
  std::string recentPath_;
  WalkedFolders walkedFolders_;
};

}  // namespace pagescour::cli
