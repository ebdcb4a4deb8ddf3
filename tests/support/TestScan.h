#pragma once

// What the engine's tests share with the scans they run: one record per test process, as a
// starter of scans keeps one, and a sink that answers a scan's wishes as a test sets them and
// hears the page's notices and result apart.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/ScanCounts.h"
#include "engine/ScanOptions.h"
#include "engine/ScanSink.h"

namespace pagescour::testing {

struct TestScanState : ScanCounts {
  std::string CodeToRemove;
  // Several codes: when there are any, they are removed instead of CodeToRemove.
  std::vector<std::string> CodesToRemove;
  bool EveryOccurrence = false;
  std::string ChosenFolder;
  std::size_t ScanThreads = 0;  // 0: one per core
  std::atomic<bool> ScanActive{false};
  std::atomic<bool> ScanDone{false};
};

inline TestScanState& TheTestScan() {
  static TestScanState state;
  return state;
}

// A sink whose wishes become a scan's options (OptionsOf): backups are asked for at each
// repair, as the window's check box is.
class TestSink : public ScanSink {
 public:
  virtual bool BackupWanted() { return false; }
  // False for a dry run.
  virtual bool RepairWanted() { return true; }
  // Whether outcomes list the ranges removed.
  virtual bool FindingsWanted() { return false; }

  // The page's notices, each as the walk's own, then its result.
  void Treated(const PageOutcome& outcome, const Tally& counts) override {
    for (const PageNotice& notice : outcome.notices) Notice(notice);
    Result(outcome, counts);
  }
  void Notice(const PageNotice& notice) override {
    ReportScanEvent(notice.event, notice.path, notice.error);
  }
  virtual void Result(const PageOutcome& /*outcome*/, const Tally& /*counts*/) {}
  virtual void ReportScanEvent(ScanEvent /*event*/, const std::string& /*path*/,
                               fs::ErrorNumber /*error*/) {}
};

// The options of a scan of the state's codes for this sink.
inline ScanOptions OptionsOf(TestSink& sink, const std::vector<std::string>& codes,
                             Occurrences occurrences = Occurrences::First,
                             std::size_t pieceSize = DefaultReadPieceSize,
                             WalkedFolders* walkedFolders = nullptr) {
  ScanOptions options = OptionsForCodes(codes, occurrences);
  options.backup = [&sink] { return sink.BackupWanted(); };
  options.dryRun = !sink.RepairWanted();
  options.listRanges = sink.FindingsWanted();
  options.threads = TheTestScan().ScanThreads;
  options.pieceSize = pieceSize;
  options.walkedFolders = walkedFolders;
  return options;
}

// The codes of the state: its list, or its one code.
inline std::vector<std::string> CodesOf(const TestScanState& state) {
  if (!state.CodesToRemove.empty()) return state.CodesToRemove;
  return {state.CodeToRemove};
}

}  // namespace pagescour::testing
