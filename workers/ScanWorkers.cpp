#include "workers/ScanWorkers.h"

#include "engine/Walk.h"
#include "engine/fs/FileSystem.h"
#include "engine/state/ScanState.h"

namespace pagescour {
namespace {

bool IsScannedKind(fs::DriveKind kind) {
  return kind == fs::DriveKind::Removable || kind == fs::DriveKind::Fixed ||
         kind == fs::DriveKind::Remote;
}

// The worker's last act in every case: the scan state goes back to idle.
void EndScan(ScanState& state) {
  state.ScanDone = true;
  state.ScanActive = false;
}

}  // namespace

void TMyThread::FullDiskScan() {
  ScanState& state = TheScanState();
  try {
    for (const fs::Drive& drive : fs::CurrentFileSystem().Drives()) {
      if (!IsScannedKind(drive.kind)) continue;
      if (!state.ScanActive) break;
      ScanFolder(Host(), drive.root, StayOnFileSystem::Yes);
    }
  } catch (...) {
    // No memory for the drive list: the scan ends like any other.
  }
  EndScan(state);
}

void TMyThread2::ChosenFolderScan() {
  ScanState& state = TheScanState();
  if (state.ScanActive) ScanFolder(Host(), state.ChosenFolder);
  EndScan(state);
}

}  // namespace pagescour
