#include "workers/WatchThread.h"

#include "engine/ScanContext.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

void WatchThread::Execute() {
  try {
    const ScanJob& job = Job();
    const ScanContext context{job.options, fs::CurrentFileSystem(), job.run.active, job.run.counts,
                              job.sink};
    StayOnFileSystem stay = StayOnFileSystem::No;
    if (folders_.empty()) {
      // The drives a full-disk scan walks, each on its own file system.
      stay = StayOnFileSystem::Yes;
      for (const fs::Drive& drive : context.fileSystem.Drives()) {
        if (drive.kind == fs::DriveKind::Removable || drive.kind == fs::DriveKind::Fixed ||
            drive.kind == fs::DriveKind::Remote) {
          folders_.push_back(drive.root);
        }
      }
    }
    if (context.active) end_ = ScanAndWatch(context, folders_, choice_, stay);
  } catch (...) {
    // No memory for the drive list: the watch ends like a stopped one.
  }
  EndScan();
}

}  // namespace pagescour
