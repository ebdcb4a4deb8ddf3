#include "workers/ScanWorkers.h"

#include "engine/Restore.h"
#include "engine/ScanContext.h"
#include "engine/Walk.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {
namespace {

bool IsScannedKind(fs::DriveKind kind) {
  return kind == fs::DriveKind::Removable || kind == fs::DriveKind::Fixed ||
         kind == fs::DriveKind::Remote;
}

ScanContext ContextOf(const ScanJob& job) {
  return {job.options, fs::CurrentFileSystem(), job.run.active, job.run.counts, job.sink};
}

}  // namespace

// The worker's last act in every case: the run goes back to idle.
void ScanThread::EndScan() {
  job_.run.done = true;
  job_.run.active = false;
}

void FullDiskScanThread::Execute() {
  try {
    const ScanContext context = ContextOf(Job());
    for (const fs::Drive& drive : context.fileSystem.Drives()) {
      if (!IsScannedKind(drive.kind)) continue;
      if (!context.active) break;
      ScanFolder(context, drive.root, StayOnFileSystem::Yes);
    }
  } catch (...) {
    // No memory for the drive list: the scan ends like any other.
  }
  EndScan();
}

void ChosenFolderScanThread::Execute() {
  try {
    const ScanContext context = ContextOf(Job());
    if (context.active) ScanFolder(context, Job().folder);
  } catch (...) {
    // ScanFolder throws nothing; the scan ends like any other.
  }
  EndScan();
}

void RestoreThread::Execute() {
  try {
    const ScanOptions& options = Job().options;
    if (options.matcher && Job().run.active) {
      RestoreRequest request{*options.matcher, options.occurrences, fs::CurrentFileSystem(),
                             Job().run.active};
      request.dryRun = options.dryRun;
      request.pieceSize = options.pieceSize;
      RestoreFolder(request, Job().sink, Job().folder);
    }
  } catch (...) {
    // RestoreFolder throws nothing; the restore ends like any scan.
  }
  EndScan();
}

}  // namespace pagescour
