#include "workers/ScanWorkers.h"

#include "engine/CodeMatcher.h"
#include "engine/OrderedScan.h"
#include "engine/ScanContext.h"
#include "engine/Walk.h"
#include "engine/fs/FileSystem.h"
#include "engine/state/ScanState.h"

namespace pagescour {
namespace {

bool IsScannedKind(fs::DriveKind kind) {
  return kind == fs::DriveKind::Removable || kind == fs::DriveKind::Fixed ||
         kind == fs::DriveKind::Remote;
}

// The codes of the scan state: the command-line scanner's list, or the window's one code.
std::vector<std::string> CodesOf(const ScanState& state) {
  if (!state.CodesToRemove.empty()) return state.CodesToRemove;
  return {state.CodeToRemove};
}

// One scan as the window and the command-line scanner run it: the codes, the stop flag and
// the counters are those of their record, the scan state; the matcher is built once for all
// of it.
class StateScan {
 public:
  StateScan(ScanState& state, ScanHost& host, WalkedFolders* walkedFolders = nullptr)
      : matcher_(MakeMatcher(CodesOf(state))),
        context_{*matcher_,
                 fs::CurrentFileSystem(),
                 state.ScanActive,
                 state,
                 host,
                 DefaultReadPieceSize,
                 walkedFolders,
                 state.EveryOccurrence ? Occurrences::Every : Occurrences::First,
                 state.ScanThreads == 0 ? MachineThreads() : state.ScanThreads} {}
  const ScanContext& Context() const { return context_; }

 private:
  const std::unique_ptr<CodeMatcher> matcher_;
  const ScanContext context_;
};

// The worker's last act in every case: the scan state goes back to idle.
void EndScan(ScanState& state) {
  state.ScanDone = true;
  state.ScanActive = false;
}

}  // namespace

void TMyThread::FullDiskScan() {
  ScanState& state = TheScanState();
  try {
    const StateScan scan(state, Host());
    for (const fs::Drive& drive : scan.Context().fileSystem.Drives()) {
      if (!IsScannedKind(drive.kind)) continue;
      if (!state.ScanActive) break;
      ScanFolder(scan.Context(), drive.root, StayOnFileSystem::Yes);
    }
  } catch (...) {
    // No memory for the drive list: the scan ends like any other.
  }
  EndScan(state);
}

void TMyThread2::ChosenFolderScan() {
  ScanState& state = TheScanState();
  try {
    // A run of several folders (the command-line scanner's) treats each file once.
    const StateScan scan(state, Host(), Host().RunWalkedFolders());
    if (state.ScanActive) ScanFolder(scan.Context(), state.ChosenFolder);
  } catch (...) {
    // No memory for the code's matcher: the scan ends like any other.
  }
  EndScan(state);
}

}  // namespace pagescour
