#pragma once

#include <string>
#include <vector>

#include "engine/ScanContext.h"
#include "engine/Walk.h"
#include "engine/fs/SystemError.h"
#include "engine/watch/ChangeSource.h"

namespace pagescour {

// How a watch ended.
struct WatchEnd {
  enum class Reason {
    Stopped,       // the context's active flag was cleared
    NoFolderLeft,  // every watched folder was removed or replaced, or none could be opened
    NotWatched,    // the system let nothing be watched (error says why); the scan was made
  };
  Reason reason = Reason::Stopped;
  fs::ErrorNumber error = 0;
};

// Scans the folders as a scan does, then keeps them clean: every page written, moved, created
// or linked beneath them is tested the moment its writer closes it and treated exactly as the
// scan treats it, its outcome handed to the context's sink with the counts. A folder created
// or moved in is scanned whole; when the system dropped events, every folder is scanned again.
// Once the scan has ended and the changes are awaited, the sink is told (WatchStarted).
// The watch's own repairs do not bring their pages back. A write still going on when a page is
// treated (the page busy or changed under the repair) is not told: that writer's close brings
// the page back. Everything is reached from the watched folders' handles, one name at a time,
// through no link. Returns once the active flag is cleared or no watched folder is left.
WatchEnd ScanAndWatch(const ScanContext& context, const std::vector<std::string>& folders,
                      watch::SourceChoice choice = watch::SourceChoice::Best,
                      StayOnFileSystem stay = StayOnFileSystem::No);

}  // namespace pagescour
