#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/watch/ChangeSource.h"

namespace pagescour::watch {

// One inotify watch on every folder of the trees, new folders watched as they appear: what any
// user may do, up to the per-user watch limit. A failure when inotify cannot be had.
fs::Opened<ChangeSource> OpenInotifySource(const std::vector<std::string>& folders,
                                           std::vector<Change>& changes);

}  // namespace pagescour::watch
