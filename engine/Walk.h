#pragma once

#include <memory>
#include <string>

#include "engine/ScanContext.h"

namespace pagescour {

// Whether a walk may leave the file system of the folder it started in.
enum class StayOnFileSystem { No, Yes };

// Walks the folder tree depth first, examining, testing, repairing, counting and reporting
// every entry through the context's sink; stops level by level once the context's active flag
// is cleared. Everything beneath the folder is reached from the folder itself, one name at a
// time, through no link. Never throws.
void ScanFolder(const ScanContext& context, const std::string& folder,
                StayOnFileSystem stay = StayOnFileSystem::No);

// The same walk of a folder already open (reached beneath another through no link, say);
// the path it shows is the folder's own.
void ScanOpenFolder(const ScanContext& context, std::unique_ptr<fs::Folder> folder,
                    StayOnFileSystem stay = StayOnFileSystem::No);

}  // namespace pagescour
