#pragma once

#include <string>

#include "engine/state/ScanHost.h"

namespace pagescour {

// Whether a walk may leave the file system of the folder it started in.
enum class StayOnFileSystem { No, Yes };

// Walks the folder tree depth first, examining, testing, repairing, counting and
// reporting every entry through host; stops level by level once ScanActive is cleared.
// Never throws.
void ScanFolder(ScanHost& host, const std::string& folder,
                StayOnFileSystem stay = StayOnFileSystem::No);

}  // namespace pagescour
