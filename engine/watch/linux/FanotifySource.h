#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/watch/ChangeSource.h"

namespace pagescour::watch {

// One fanotify mark on each file system that holds a watched folder, its events placed by the
// handle of their folder: no watch per folder, no limit. Needs the privilege to watch a whole
// file system; null when it is missing or a file system cannot report folder handles.
std::unique_ptr<ChangeSource> OpenFanotifySource(const std::vector<std::string>& folders);

}  // namespace pagescour::watch
